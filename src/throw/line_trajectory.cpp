#include "throw/line_trajectory.h"

#include "platform/physics/physics.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace p2d::throwing {

namespace {

// Fraction of the hit distance at which a point stops short of the surface it hits.
constexpr float kStopShort = 0.92f;
// unit(v) is zero at or below this speed, as the engine's normalisation has it.
constexpr float kZeroSpeed = 1e-5f;

}  // namespace

void _2D_Line_Trajectory::on_create() {
  pathLine.reset(object().get_component<LineRenderer>());
  linePoints.clear();
  // Hidden until Show: the line appears only while someone aims.
  if (is_live(pathLine)) {
    pathLine->set_enabled(false);
    if (!pathLine->use_world_space()) {
      warn_once(object().path() +
                ": the LineRenderer of _2D_Line_Trajectory draws in local space; the path is "
                "made of world points, so set use_world_space");
    }
  }
}

void _2D_Line_Trajectory::warn_once(const std::string& text) {
  scene().log().once(LogLevel::Warning, this, text);
}

void _2D_Line_Trajectory::Set_Throw_Object(_2D_Throw_Object* new_throw_obj) {
  if (is_live(new_throw_obj)) Throw_Object.reset(new_throw_obj);
}

void _2D_Line_Trajectory::Show() {
  if (is_live(pathLine)) pathLine->set_enabled(true);
  calculate = true;
}

void _2D_Line_Trajectory::Hide() {
  if (is_live(pathLine)) pathLine->set_enabled(false);
  calculate = false;
}

void _2D_Line_Trajectory::Update_Values() {
  if (!is_live(Throw_Object)) return;
  force = Throw_Object->GetForce();
  direction = Throw_Object->GetDircetion();
  first_point = Throw_Object->GetPoint();
}

void _2D_Line_Trajectory::on_fixed_step() {
  if (calculate) visualizePath();
}

void _2D_Line_Trajectory::visualizePath() {
  Physics& physics = scene().physics();
  linePoints.clear();
  hit_points_.clear();
  hitCollider.reset();

  int count = pointCount;
  if (count < 2) {
    warn_once(object().path() + ": _2D_Line_Trajectory pointCount " + std::to_string(count) +
              " draws no line; it needs 2 or more");
  } else if (count > kMaxPointCount) {
    warn_once(object().path() + ": _2D_Line_Trajectory pointCount " + std::to_string(count) +
              " is cut to " + std::to_string(kMaxPointCount));
    count = kMaxPointCount;
  }
  if (!(point_distance > 0) || !std::isfinite(point_distance)) {
    // A step of no length (or a negative one) would leave every point where it starts or send
    // it backwards in time; say so and draw nothing.
    warn_once(object().path() + ": _2D_Line_Trajectory point_distance must be above 0 and finite");
    count = 0;
  }
  if (!is_finite(first_point) || !is_finite(direction) || !std::isfinite(force)) {
    warn_once(object().path() + ": _2D_Line_Trajectory has non-finite launch values; no path");
    count = 0;
  }
  if (count < 1) {
    draw();
    return;
  }

  // The point array is made anew at each simulation; linePoints keeps its storage.
  std::vector<Vec3> P(static_cast<std::size_t>(count));
  const Vec3 g(physics.gravity(), 0);
  P[0] = Vec3(first_point, 0);
  Vec3 v(direction * (force * physics.step_duration()), 0);

  for (std::size_t i = 1; i < P.size(); ++i) {
    const float speed = v.length();
    const float s = speed == 0 ? 0.0f : point_distance / speed;
    v += g * s;
    // The ray reaches point_distance, or the whole step when gravity has made the step longer
    // (a falling body; above all the step after a slow apex, which lasts long). A ray shorter
    // than the step would let the point land inside or beyond a floor it never saw, and the path
    // would run on through it, since a ray does not see the collider it starts in.
    const float len = v.length();
    const float reach = std::max(point_distance, len * s);
    if (!is_finite(v) || !std::isfinite(reach)) {
      // Only absurd launch values get here (a speed near float's limit); the path ends at the
      // last finite point rather than hand NaN to the line or a ray.
      warn_once(object().path() + ": _2D_Line_Trajectory path left the finite range; cut short");
      break;
    }
    const RayHit2D hit = physics.raycast(P[i - 1].xy(), v.xy(), reach, collision_layers);
    if (hit) {
      hitCollider = hit.collider;
      hit_points_.push_back(Vec3(hit.point, 0));
      P[i] = P[i - 1] + v.normalized() * (hit.distance * kStopShort);
      // Takes back the gravity of the part of the step not travelled: (point_distance - d) /
      // |v|, or, for a hit that only the longer ray of a falling step sees, the rest of that
      // step. A hit while v is (about) zero means the launch point lies inside an obstacle and
      // the body has no speed: the correction would divide by zero, and a body at rest goes
      // nowhere, so v stays as it is (the reflection of zero is zero) and the point stays put.
      const float step_end = hit.distance <= point_distance ? point_distance : reach;
      if (len > kZeroSpeed) v -= g * ((step_end - hit.distance) / len);
      v = reflect(v, Vec3(hit.normal, 0));
    } else {
      P[i] = P[i - 1] + v * s;
    }
    if (!is_finite(P[i]) || !is_finite(v)) {
      warn_once(object().path() + ": _2D_Line_Trajectory path left the finite range; cut short");
      break;
    }
    linePoints.push_back(P[i]);
  }
  draw();
}

void _2D_Line_Trajectory::on_draw_gizmos(Gizmos& gizmos) {
  if (!calculate) return;
  gizmos.set_color({1.0f, 0.8f, 0.3f, 1});
  for (const Vec3& p : hit_points_) gizmos.wire_circle(p, 0.12f);
}

void _2D_Line_Trajectory::draw() {
  if (!is_live(pathLine)) {
    warn_once(object().path() + ": _2D_Line_Trajectory has no LineRenderer to draw the path on");
    return;
  }
  pathLine->set_vertex_count(static_cast<int>(linePoints.size()));
  for (std::size_t j = 0; j < linePoints.size(); ++j) {
    pathLine->set_position(static_cast<int>(j), linePoints[j]);
  }
}

}  // namespace p2d::throwing
