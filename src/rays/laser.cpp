#include "rays/laser.h"

#include "platform/core/log.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace p2d::rays {

namespace {

// How far a new leg starts past the point it leaves, along its direction.
constexpr float kLegOffset = 0.01f;
// How far beyond the entry point the splitter's backward query starts.
constexpr float kExitSearch = 1.0f;

}  // namespace

void Laser::warn_once(const std::string& text) {
  scene().log().once(LogLevel::Warning, this, object().path() + ": Laser " + text);
}

bool Laser::check_fields() {
  if (maxReflectionCount < 0) {
    warn_once("maxReflectionCount " + std::to_string(maxReflectionCount) +
              " is below 0; 0 is used");
  }
  if (maxSplitCount < 0) {
    warn_once("maxSplitCount " + std::to_string(maxSplitCount) + " is below 0; 0 is used");
  }
  if (!(maxStepDistance > 0)) {
    // A length of 0 would make the queries report the colliders around the laser instead.
    warn_once("maxStepDistance must be above 0; nothing is drawn");
    return false;
  }
  return true;
}

void Laser::on_validate() { check_fields(); }

void Laser::on_draw_gizmos(Gizmos& gizmos) {
  legs_ = 0;
  if (!scene().is_playing()) return;
  if (!check_fields()) return;
  const int reflections = std::max(maxReflectionCount, 0);
  const int splits = std::max(maxSplitCount, 0);
  const Vec2 position = transform().position().xy();
  const Vec2 direction = transform().up().xy().normalized();
  if (!is_finite(position) || direction.length_squared() == 0) {
    warn_once("has no position or up direction in the x-y plane; nothing is drawn");
    return;
  }

  gizmos_ = &gizmos;
  reflection_scale_ = reflections;
  step_distance_ = maxStepDistance;
  DrawPredictedReflection(position, direction, reflections, splits);
  gizmos_ = nullptr;
}

void Laser::DrawPredictedReflection(Vec2 position, Vec2 direction, int reflectionsRemaining,
                                    int splitsRemaining) {
  if (legs_ >= kMaxLegs) {
    warn_once("path cut at " + std::to_string(kMaxLegs) + " legs");
    return;
  }
  Gizmos& gizmos = *gizmos_;
  Log& log = scene().log();
  Physics& physics = scene().physics();

  // Float division in double, so that an extreme count cannot overflow the + 1.
  const double hue =
      static_cast<double>(reflectionsRemaining) / (static_cast<double>(reflection_scale_) + 1.0);
  gizmos.set_color(Color::from_hsv(static_cast<float>(hue), 1, 1));

  const RayHit2D hit = physics.raycast(position, direction, step_distance_);
  if (!hit) return;  // a leg that hits nothing is not drawn
  ++legs_;
  gizmos.line(Vec3(position, 0), Vec3(hit.point, 0));
  gizmos.wire_circle(Vec3(hit.point, 0), kHitRadius);

  const SceneObject* reported = hit.object.get();
  if (reported == nullptr) return;
  if (reported->compare_tag("Receiver")) {
    log.info("Receiver hit", this);
    return;
  }
  if (reported->compare_tag("Mirror")) {
    log.info("Mirror Hit", this);
    direction = reflect(direction, hit.normal);
    if (reflectionsRemaining > 0) {
      DrawPredictedReflection(hit.point + direction * kLegOffset, direction,
                              reflectionsRemaining - 1, splitsRemaining);
    }
    return;
  }
  if (reported->compare_tag("Splitter")) {
    log.info("Splitter hit", this);
    if (splitsRemaining > 0) {
      log.info("Splitting", this);
      // Back from beyond the entry point towards it: the splitter's first hit is its far side,
      // where the beam leaves it.
      physics.raycast_all(hit.point + direction * kExitSearch, -direction, kInfinity,
                          LayerMask::default_raycast(), -kInfinity, kInfinity, back_hits_);
      Vec2 exit = hit.point;
      bool found = false;
      for (const RayHit2D& b : back_hits_) {
        if (b.object.get() == reported) {
          exit = b.point;
          found = true;
          break;
        }
      }
      if (!found) {
        warn_once("splitter '" + reported->path() + "' is thicker than " +
                  std::to_string(static_cast<int>(kExitSearch)) +
                  " unit along the beam; its pass-through starts where the beam enters it");
      }
      --splitsRemaining;
      // back_hits_ is reused by the legs below: nothing of it is read after this call.
      DrawPredictedReflection(exit + direction * kLegOffset, direction, reflectionsRemaining,
                              splitsRemaining);
    }
    const Vec2 reflected = reflect(direction, hit.normal);
    if (reflectionsRemaining > 0) {
      DrawPredictedReflection(hit.point + reflected * kLegOffset, reflected,
                              reflectionsRemaining - 1, splitsRemaining);
    }
  }
}

}  // namespace p2d::rays
