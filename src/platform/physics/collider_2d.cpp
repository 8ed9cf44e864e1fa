#include "platform/physics/collider_2d.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace p2d {

bool ShapePart::operator==(const ShapePart& o) const {
  if (kind != o.kind || count != o.count || radius != o.radius) return false;
  for (int i = 0; i < count; ++i) {
    if (!(v[i] == o.v[i])) return false;
  }
  return true;
}

Collider2D::~Collider2D() = default;

void Collider2D::on_enable() { scene().physics().attach_collider(*this); }
void Collider2D::on_disable() { scene().physics().detach_collider(*this); }

void Collider2D::shape_changed() {
  if (object_alive_and_attached()) scene().physics().mark_collider_dirty(*this);
}

bool Collider2D::object_alive_and_attached() const { return attached_ && is_alive(); }

void Collider2D::set_trigger(bool trigger) {
  if (trigger == is_trigger_) return;
  is_trigger_ = trigger;
  if (object_alive_and_attached()) scene().physics().collider_trigger_changed(*this);
}

void Collider2D::set_used_by_effector(bool used) { used_by_effector_ = used; }

SceneObject& Collider2D::effector_object() const {
  SceneObject* o = effector_object_.get();
  return o != nullptr ? *o : object();
}

void Collider2D::set_effector_object(SceneObject* o) {
  effector_object_.reset(o == &object() ? nullptr : o);
  if (effector_object_ && is_alive()) scene().physics().lend_collider(*this);
}

void Collider2D::set_material(std::shared_ptr<SurfaceMaterial> material) {
  material_ = std::move(material);
  const float friction = material_ ? material_->friction : 0.4f;
  const float bounciness = material_ ? material_->bounciness : 0.0f;
  for (b2Fixture* f : fixtures_) {
    f->SetFriction(friction);
    f->SetRestitution(bounciness);
    // Box2D mixes the values into each contact when the contact is made; remix the live ones.
    for (b2ContactEdge* e = f->GetBody()->GetContactList(); e != nullptr; e = e->next) {
      if (e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f) {
        e->contact->ResetFriction();
        e->contact->ResetRestitution();
      }
    }
  }
}

void Collider2D::set_offset(Vec2 offset) {
  if (!is_finite(offset) || offset == offset_) return;
  offset_ = offset;
  shape_changed();
}

bool Collider2D::usable_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                              std::string& problem) const {
  if (!is_finite(frame.translation) || !is_finite(frame.axis_x) || !is_finite(frame.axis_y)) {
    problem = "stands where its position or scale is not a finite number";
    return false;
  }
  if (build_parts(frame, out, problem) && !out.empty()) {
    float reach = 0;
    for (const ShapePart& part : out) {
      for (int i = 0; i < part.count; ++i) {
        reach = std::max({reach, std::fabs(part.v[i].x), std::fabs(part.v[i].y)});
      }
      reach = std::max(reach, std::fabs(part.v[0].x) + part.radius);
      reach = std::max(reach, std::fabs(part.v[0].y) + part.radius);
    }
    if (reach <= kMaxShapeReach) return true;  // `problem` may hold a note
    problem = shapes::reach_problem(reach);
  }
  out.clear();
  if (problem.empty()) problem = "has no usable shape";
  return false;
}

void Collider2D::on_validate() {
  // The shape as the physics would build it, in world units around the object's own position:
  // a collider's body is not known while the scene is edited, and a body's frame is where its
  // shapes are built, so a shape far from the world's origin keeps its corners apart there.
  const Transform& t = transform();
  const Vec2 origin = t.position().xy();
  const ShapeFrame frame =
      ShapeFrame::of([&](Vec2 p) { return t.transform_point(Vec3(p, 0)).xy() - origin; });
  std::vector<ShapePart> parts;
  std::string problem;
  if (usable_parts(frame, parts, problem)) {
    if (!problem.empty()) {
      scene().log().warning(object().path() + ": " + std::string(type_name()) + " " + problem,
                            this);
    }
    return;
  }
  scene().log().warning(object().path() + ": " + std::string(type_name()) + " " + problem +
                            "; it collides with nothing",
                        this);
}

bool Collider2D::is_touching_layers(LayerMask mask) const {
  // No test of the fixtures here: a shape fixed since the last step is built by the query.
  if (!attached_) return false;
  return scene().physics().collider_touches(*this, mask);
}

Rect Collider2D::world_bounds() const {
  if (fixtures_.empty()) return {};
  b2AABB box;
  bool first = true;
  for (const b2Fixture* f : fixtures_) {
    b2AABB a;
    f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), 0);
    // Box2D adds the skin of polygons and edges; the collider's own outline is without it.
    if (f->GetType() != b2Shape::e_circle) {
      const b2Vec2 skin(f->GetShape()->m_radius, f->GetShape()->m_radius);
      a.lowerBound += skin;
      a.upperBound -= skin;
    }
    if (first) {
      box = a;
      first = false;
    } else {
      box.Combine(a);
    }
  }
  return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
          box.upperBound.y - box.lowerBound.y};
}

namespace shapes {

std::string reach_problem(float reach) {
  std::ostringstream s;
  s << "reaches " << reach << " units from its body's origin, beyond the " << kMaxShapeReach
    << " that a shape may";
  return s.str();
}

bool within_reach(const std::vector<Vec2>& points, std::string& problem) {
  float reach = 0;
  for (const Vec2& p : points) reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
  if (reach <= kMaxShapeReach) return true;
  problem = reach_problem(reach);
  return false;
}

bool convex_polygon(const std::vector<Vec2>& points, ShapePart& out, std::string& problem) {
  // Weld close points first (Box2D aborts on points closer than its slop).
  std::vector<Vec2> pts;
  std::size_t welded = 0;
  for (const Vec2& p : points) {
    if (!is_finite(p)) {
      problem = "has a point that is not a finite number";
      return false;
    }
    const bool close = std::any_of(pts.begin(), pts.end(), [&](const Vec2& q) {
      return (p - q).length_squared() < kWeldDistance * kWeldDistance;
    });
    if (close) {
      ++welded;
    } else {
      pts.push_back(p);
    }
  }
  if (!within_reach(pts, problem)) return false;
  if (pts.size() < 3) {
    problem = "is too small (fewer than 3 distinct corners)";
    return false;
  }
  // Andrew's monotone chain, counter-clockwise, dropping collinear points.
  std::sort(pts.begin(), pts.end(),
            [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vec2> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 1] - hull[k - 2], pts[i] - hull[k - 2]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 1] - hull[k - 2], pts[i - 1] - hull[k - 2]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) {
    problem = "has no area (its corners lie on one line)";
    return false;
  }
  if (hull.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) {
    problem = "has more than 8 corners";
    return false;
  }
  // Box2D needs a clearly positive area and aborts otherwise. It computes the area in floats,
  // in fans from a corner of its own choice, which far from the origin can come out as nothing
  // where a sum from the origin does not: the area is taken here as Box2D does, from every
  // corner, and the smallest must pass.
  const std::size_t n = hull.size();
  float smallest = std::numeric_limits<float>::max();
  for (std::size_t start = 0; start < n; ++start) {
    const Vec2 s = hull[start];
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 p2 = hull[(start + i) % n] - s, p3 = hull[(start + i + 1) % n] - s;
      area += 0.5f * cross(p2, p3);
    }
    smallest = std::min(smallest, area);
  }
  if (!(smallest >= 1e-5f)) {
    problem = "is too small (area below 0.00001)";
    return false;
  }
  out.kind = ShapePart::Kind::Polygon;
  out.count = static_cast<int>(hull.size());
  for (std::size_t i = 0; i < hull.size(); ++i) out.v[i] = hull[i];
  if (welded > 0) {
    problem = "has " + std::to_string(welded) + (welded == 1 ? " corner" : " corners") +
              " closer than 0.005 to another; the physics merges them and keeps " +
              std::to_string(hull.size()) + " corners";
  }
  return true;
}

}  // namespace shapes

// [SECTION] Box

void BoxCollider2D::set_size(Vec2 size) {
  if (!is_finite(size) || size == size_) return;
  size_ = size;
  shape_changed();
}

namespace {

std::string number_text(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// A shape of a fair size whose corners still meet: it stands where floats are too coarse.
std::string far_out_text(const Collider2D& c) {
  const Vec3 p = c.transform().position();
  return "is at (" + number_text(p.x) + ", " + number_text(p.y) +
         "), too far from the origin for floats to keep its corners apart";
}

}  // namespace

bool BoxCollider2D::build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                                std::string& problem) const {
  std::string size_text = "of size (" + number_text(size_.x) + ", " + number_text(size_.y) + ") ";
  // A negative size is a mistake, not a mirror (the object's scale mirrors).
  if (!(size_.x > 0 && size_.y > 0)) {
    problem = size_text + "is not positive";
    return false;
  }
  // The size that the physics is asked to build: the object's scale (and its parents') applied.
  const Vec3 scale = transform().lossy_scale();
  const float w = size_.x * std::fabs(scale.x), h = size_.y * std::fabs(scale.y);
  if (w != size_.x || h != size_.y) {
    size_text += "(" + number_text(w) + " x " + number_text(h) + " as scaled) ";
  }
  const float hx = size_.x * 0.5f, hy = size_.y * 0.5f;
  const Vec2 o = offset();
  const std::vector<Vec2> corners = {frame.map(o + Vec2{-hx, -hy}), frame.map(o + Vec2{hx, -hy}),
                                     frame.map(o + Vec2{hx, hy}), frame.map(o + Vec2{-hx, hy})};
  ShapePart part;
  if (!shapes::convex_polygon(corners, part, problem)) {
    problem = size_text + (w > 0.01f && h > 0.01f ? far_out_text(*this) : problem);
    return false;
  }
  out.push_back(part);
  return true;
}

// [SECTION] Circle

void CircleCollider2D::set_radius(float radius) {
  if (!std::isfinite(radius) || radius == radius_) return;
  radius_ = radius;
  shape_changed();
}

bool CircleCollider2D::build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                                   std::string& problem) const {
  // Like a box size, a negative radius is a mistake.
  const float r = radius_ * frame.radius_scale();
  if (!(r >= 0.0025f)) {
    const Vec3 scale = transform().lossy_scale();
    const float scaled = radius_ * std::max(std::fabs(scale.x), std::fabs(scale.y));
    problem = "of radius " + number_text(radius_) +
              (scaled != radius_ ? " (" + number_text(scaled) + " as scaled)" : std::string()) +
              (scaled >= 0.0025f ? " " + far_out_text(*this) : " is too small");
    return false;
  }
  ShapePart part;
  part.kind = ShapePart::Kind::Circle;
  part.count = 1;
  part.v[0] = frame.map(offset());
  part.radius = r;
  out.push_back(part);
  return true;
}

// [SECTION] Edge

void EdgeCollider2D::set_points(std::span<const Vec2> points) {
  // Compared before anything is copied, and copied into the storage it has: a collider given
  // its outline every step (a camera's frame) allocates nothing. Its own points (NaN ones
  // included) change nothing.
  if (points.data() == points_.data() && points.size() == points_.size()) return;
  if (std::equal(points.begin(), points.end(), points_.begin(), points_.end())) return;
  points_.assign(points.begin(), points.end());
  shape_changed();
}

bool EdgeCollider2D::build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                                 std::string& problem) const {
  if (points_.size() < 2) {
    problem = "has fewer than 2 points";
    return false;
  }
  const Vec2 o = offset();
  Vec2 prev = frame.map(points_[0] + o);
  if (!is_finite(prev)) {
    problem = "has a point that is not a finite number";
    return false;
  }
  std::size_t merged = 0;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    const Vec2 p = frame.map(points_[i] + o);
    if (!is_finite(p)) {
      problem = "has a point that is not a finite number";
      return false;
    }
    // Box2D aborts on segments at or below its slop; such a segment is skipped and the chain
    // goes on from its start.
    if ((p - prev).length() <= shapes::kWeldDistance) {
      ++merged;
      continue;
    }
    ShapePart part;
    part.kind = ShapePart::Kind::Edge;
    part.count = 2;
    part.v[0] = prev;
    part.v[1] = p;
    out.push_back(part);
    prev = p;
  }
  if (out.empty()) {
    problem = "has no segment longer than 0.005";
    return false;
  }
  if (merged > 0) {
    problem = "has " + std::to_string(merged) + (merged == 1 ? " point" : " points") +
              " within 0.005 of the point before; the physics merges them into " +
              std::to_string(out.size()) + (out.size() == 1 ? " segment" : " segments");
  }
  return true;
}

// [SECTION] Polygon

void PolygonCollider2D::set_points(std::span<const Vec2> points) {
  if (points.data() == points_.data() && points.size() == points_.size()) return;
  if (std::equal(points.begin(), points.end(), points_.begin(), points_.end())) return;
  points_.assign(points.begin(), points.end());
  shape_changed();
}

namespace {

bool is_convex(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float c = cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
    if (c == 0) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

// Whether two edges of the closed outline that share no corner cross each other. Ear clipping
// alone would cut such an outline (a bow tie) into triangles that cover the wrong area.
bool crosses_itself(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  const auto side = [](Vec2 a, Vec2 b, Vec2 c) {
    const float v = cross(b - a, c - a);
    return (v > 0) - (v < 0);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // the two edges at corner 0
      const Vec2 c = p[j], d = p[(j + 1) % n];
      if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return true;
    }
  }
  return false;
}

// Ear clipping of a simple outline into triangles.
bool triangulate(std::vector<Vec2> p, std::vector<std::vector<Vec2>>& tris) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    area += static_cast<double>(cross(p[i], p[(i + 1) % p.size()]));
  }
  if (area < 0) std::reverse(p.begin(), p.end());
  std::size_t guard = 0;
  while (p.size() > 3) {
    if (++guard > 10000) return false;
    bool clipped = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
      if (cross(b - a, c - b) <= 0) continue;  // reflex corner
      bool inside = false;
      for (const Vec2& q : p) {
        if (q == a || q == b || q == c) continue;
        if (cross(b - a, q - a) >= 0 && cross(c - b, q - b) >= 0 && cross(a - c, q - c) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      tris.push_back({a, b, c});
      p.erase(p.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;  // self-intersecting outline
  }
  tris.push_back(p);
  return true;
}

}  // namespace

bool PolygonCollider2D::build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                                    std::string& problem) const {
  if (points_.size() > kMaxPoints) {
    problem = "has " + std::to_string(points_.size()) + " points, more than the " +
              std::to_string(kMaxPoints) + " that an outline may have";
    return false;
  }
  std::vector<Vec2> mapped;
  mapped.reserve(points_.size());
  const Vec2 o = offset();
  for (const Vec2& p : points_) {
    mapped.push_back(frame.map(p + o));
    // Checked before the split into triangles, which would otherwise keep the finite ones.
    if (!is_finite(mapped.back())) {
      problem = "has a point that is not a finite number";
      return false;
    }
  }
  ShapePart part;
  if (mapped.size() >= 3 && mapped.size() <= 8 && is_convex(mapped)) {
    if (!shapes::convex_polygon(mapped, part, problem)) return false;
    out.push_back(part);
    return true;
  }
  if (mapped.size() < 3) {
    problem = "has fewer than 3 points";
    return false;
  }
  std::vector<std::vector<Vec2>> tris;
  if (crosses_itself(mapped) || !triangulate(mapped, tris)) {
    problem = "outline crosses itself";
    return false;
  }
  for (const auto& t : tris) {
    std::string ignored;
    if (shapes::convex_polygon(t, part, ignored)) out.push_back(part);  // slivers are skipped
  }
  if (out.empty()) {
    problem = "has no area";
    return false;
  }
  return true;
}

}  // namespace p2d
