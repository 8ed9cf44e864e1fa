// Queries: rays (first hit, all hits) and points, with layer masks, depth ranges and the layer's
// rule for rays that start inside a collider.
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

namespace {

SceneObject* reported_object(Collider2D& c) {
  if (RigidBody2D* b = c.attached_body()) return &b->object();
  return &c.object();
}

bool depth_ok(const Collider2D& c, float min_depth, float max_depth) {
  if (min_depth == -kInfinity && max_depth == kInfinity) return true;
  const float z = c.object().transform().position().z;
  return z >= min_depth && z <= max_depth;
}

// Whether the collider contains `p` or its surface passes through it: such a collider is not
// reported by a ray from `p`. Box2D alone skips only the one shape the origin is inside, so a
// collider of several shapes (a concave polygon, an edge chain) would be reported where the ray
// crosses into another of its shapes, and a ray from a point just off an edge (a ray reflected
// there) would hit that edge again at distance ~0 depending on rounding.
bool holds_point(const Collider2D& c, b2Vec2 p) {
  // Distance within which a point counts as on an edge: rounding of coordinates of this size.
  const float on_surface = 1e-5f * std::max(1.0f, std::max(std::fabs(p.x), std::fabs(p.y)));
  for (const b2Fixture* f : Box2DAccess::fixtures(c)) {
    if (f->GetType() != b2Shape::e_edge) {
      if (f->TestPoint(p)) return true;
      continue;
    }
    const auto* e = static_cast<const b2EdgeShape*>(f->GetShape());
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Vec2 a = b2Mul(xf, e->m_vertex1);
    const b2Vec2 ab = b2Mul(xf, e->m_vertex2) - a;
    const float t = b2Clamp(b2Dot(p - a, ab) / b2Dot(ab, ab), 0.0f, 1.0f);
    if (b2DistanceSquared(p, a + t * ab) <= on_surface * on_surface) return true;
  }
  return false;
}

// holds_point for the collider of a fixture that a ray reports. A collider of one polygon or
// circle Box2D has already skipped if it holds the origin; only edges and colliders of several
// shapes are marked for the test, in the fixture's own data, which the ray has just read.
bool ray_starts_in(const b2Fixture* f, b2Vec2 origin) {
  if ((f->GetFilterData().groupIndex & kCheckInside) == 0) return false;
  return holds_point(*collider_of(f), origin);
}

// Box2D's own report of a shape a ray meets (its world's ray-cast wrapper): the shape's test,
// then the point from the fraction, to the callback.
float report_shape(b2RayCastCallback& cb, b2Fixture* f, int child, const b2RayCastInput& input) {
  b2RayCastOutput output;
  if (!f->RayCast(&output, input, child)) return input.maxFraction;
  const float fraction = output.fraction;
  const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
  return cb.ReportFixture(f, point, output.normal, fraction);
}

// Bodies that are not static up to this many have their shapes tested one by one rather than
// through Box2D's tree, which holds the static shapes as well.
constexpr std::size_t kFewBodies = 16;

}  // namespace

// [SECTION] Rays

// What b2World::RayCast does, with the static shapes in a tree of their own (static_tree.h):
// the callback hears of the same shapes with the same points and fractions, the static ones
// first, then the others with the segment cut where the static ones left it. Its answers
// depend on no order (the nearest hit, ties by creation; or every hit, sorted), so they are the
// same as Box2D's.
void Physics::cast_ray(b2RayCastCallback& cb, b2Vec2 from, b2Vec2 to) {
  static_tree_->refresh(*world_);
  b2RayCastInput input;
  input.p1 = from;
  input.p2 = to;
  input.maxFraction = 1;
  input.maxFraction =
      static_tree_->ray_cast(input, [&](b2Fixture* f, int child, const b2RayCastInput& in) {
        return report_shape(cb, f, child, in);
      });
  if (input.maxFraction == 0 || body_handles_.empty()) return;
  if (body_handles_.size() <= kFewBodies) {
    for (b2Body* b : body_handles_) {
      if (!b->IsEnabled() || b->GetType() == b2_staticBody) continue;
      for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
          const float value = report_shape(cb, f, child, input);
          if (value == 0) return;
          if (value > 0) input.maxFraction = value;
        }
      }
    }
    return;
  }
  struct Others {
    const b2BroadPhase* broad_phase;
    b2RayCastCallback* cb;
    float RayCastCallback(const b2RayCastInput& in, int32 proxy_id) {
      const auto* proxy = static_cast<const b2FixtureProxy*>(broad_phase->GetUserData(proxy_id));
      if (proxy->fixture->GetBody()->GetType() == b2_staticBody) return in.maxFraction;
      return report_shape(*cb, proxy->fixture, proxy->childIndex, in);
    }
  } others{&world_->GetContactManager().m_broadPhase, &cb};
  others.broad_phase->RayCast(&others, input);
}

// [SECTION] Queries

bool Physics::ray_ok(Vec2 origin, Vec2 direction, float distance) {
  if (is_finite(origin) && is_finite(direction) && !std::isnan(distance)) return true;
  scene_->log().once(LogLevel::Error, nullptr,
                     "ray query with a non-finite origin, direction or distance: ignored");
  return false;
}

void Physics::overlap_point(Vec2 point, LayerMask mask, std::vector<Collider2D*>& out) {
  out.clear();
  if (!is_finite(point)) return;
  sync();
  struct Query final : b2QueryCallback {
    b2Vec2 p;
    LayerMask mask;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return true;
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      if (f->TestPoint(p)) out->push_back(c);
      return true;
    }
  } q;
  q.p = to_b2(point);
  q.mask = mask;
  q.out = &out;
  b2AABB box;
  box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
  world_->QueryAABB(&q, box);
  std::sort(out.begin(), out.end(),
            [](const Collider2D* x, const Collider2D* y) { return x->id() < y->id(); });
}

RayHit2D Physics::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                          float min_depth, float max_depth) {
  RayHit2D hit;
  if (!ray_ok(origin, direction, distance)) return hit;
  const Vec2 d = direction.normalized();
  const float len = std::min(distance, kMaxRayLength);
  const Vec2 end = origin + d * len;
  if (d.length_squared() == 0 || !(len > 0) || end == origin) {
    // A point-shaped query: the colliders that contain the origin.
    overlap_point(origin, mask, point_scratch_);
    for (Collider2D* c : point_scratch_) {
      if (!depth_ok(*c, min_depth, max_depth)) continue;
      hit.point = origin;
      hit.collider.reset(c);
      hit.object.reset(reported_object(*c));
      break;
    }
    return hit;
  }
  sync();
  struct Closest final : b2RayCastCallback {
    LayerMask mask;
    float min_depth, max_depth;
    Collider2D* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    b2Vec2 origin;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return -1;
      if (!(fr > 0)) return -1;
      // Box2D reports in the order of its tree; a tie goes to the collider made first.
      if (best != nullptr && fr == fraction && best->id() < c->id()) return fraction;
      if (!depth_ok(*c, min_depth, max_depth) || ray_starts_in(f, origin)) return -1;
      best = c;
      point = p;
      normal = n;
      fraction = fr;
      return fr;
    }
  } cb;
  cb.mask = mask;
  cb.min_depth = min_depth;
  cb.max_depth = max_depth;
  cb.origin = to_b2(origin);
  cast_ray(cb, to_b2(origin), to_b2(end));
  if (cb.best == nullptr) return hit;
  hit.point = from_b2(cb.point);
  hit.normal = from_b2(cb.normal);
  if (dot(hit.normal, d) > 0) hit.normal = -hit.normal;  // an edge hit from its back side
  hit.fraction = cb.fraction;
  hit.distance = cb.fraction * len;
  hit.collider.reset(cb.best);
  hit.object.reset(reported_object(*cb.best));
  return hit;
}

void Physics::raycast_all(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                          float min_depth, float max_depth, std::vector<RayHit2D>& out) {
  out.clear();
  if (!ray_ok(origin, direction, distance)) return;
  const Vec2 d = direction.normalized();
  const float len = std::min(distance, kMaxRayLength);
  const Vec2 end = origin + d * len;
  if (d.length_squared() == 0 || !(len > 0) || end == origin) {
    overlap_point(origin, mask, point_scratch_);
    for (Collider2D* c : point_scratch_) {
      if (!depth_ok(*c, min_depth, max_depth)) continue;
      RayHit2D h;
      h.point = origin;
      h.collider.reset(c);
      h.object.reset(reported_object(*c));
      out.push_back(std::move(h));
    }
    return;
  }
  sync();
  struct All final : b2RayCastCallback {
    LayerMask mask;
    float min_depth, max_depth;
    std::vector<RayScratch>* hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return -1;
      if (!(fr > 0)) return -1;
      if (!depth_ok(*c, min_depth, max_depth)) return -1;
      hits->push_back({c, fr, from_b2(p), from_b2(n)});
      return 1;
    }
  } cb;
  cb.mask = mask;
  cb.min_depth = min_depth;
  cb.max_depth = max_depth;
  ray_scratch_.clear();
  cb.hits = &ray_scratch_;
  cast_ray(cb, to_b2(origin), to_b2(end));
  // Box2D reports in tree order: sort nearest first, then keep each collider's nearest hit.
  std::sort(ray_scratch_.begin(), ray_scratch_.end(), [](const RayScratch& x, const RayScratch& y) {
    if (x.fraction != y.fraction) return x.fraction < y.fraction;
    return x.collider->id() < y.collider->id();
  });
  const b2Vec2 from = to_b2(origin);
  for (const RayScratch& s : ray_scratch_) {
    const bool seen = std::any_of(
        out.begin(), out.end(), [&](const RayHit2D& h) { return h.collider.get() == s.collider; });
    if (seen || holds_point(*s.collider, from)) continue;
    RayHit2D h;
    h.point = s.point;
    h.normal = dot(s.normal, d) > 0 ? -s.normal : s.normal;
    h.fraction = s.fraction;
    h.distance = s.fraction * len;
    h.collider.reset(s.collider);
    h.object.reset(reported_object(*s.collider));
    out.push_back(std::move(h));
  }
}

std::vector<RayHit2D> Physics::raycast_all(Vec2 origin, Vec2 direction, float distance,
                                           LayerMask mask, float min_depth, float max_depth) {
  std::vector<RayHit2D> out;
  raycast_all(origin, direction, distance, mask, min_depth, max_depth, out);
  return out;
}

}  // namespace p2d
