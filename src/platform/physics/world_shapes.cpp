// The physics' shapes and contact points for drawing, read from Box2D's fixtures and contacts.
// See world_shapes.h.
#include "platform/physics/world_shapes.h"

#include "platform/core/float_math.h"
#include "platform/physics/box2d_access.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>

namespace p2d {

namespace {

Vec2 from_b2(b2Vec2 v) { return {v.x, v.y}; }

BodyType body_type_of(const b2Body& b) {
  switch (b.GetType()) {
    case b2_dynamicBody:
      return BodyType::Dynamic;
    case b2_kinematicBody:
      return BodyType::Kinematic;
    case b2_staticBody:
      break;
  }
  return BodyType::Static;
}

}  // namespace

void collider_shapes_from_data(const Collider2D& c, std::vector<ColliderShape>& out) {
  out.clear();
  if (!c.is_alive() || !c.enabled() || !c.object().active_in_hierarchy()) return;
  // The body the physics would attach the collider to: the rigid body on its object or nearest
  // ancestor, else a static body of its own at the object's pose.
  const SceneObject* body_object = &c.object();
  BodyType body_type = BodyType::Static;
  for (const SceneObject* o = &c.object(); o != nullptr; o = o->parent()) {
    if (const auto* rb = o->get_component<RigidBody2D>(); rb != nullptr && rb->enabled()) {
      body_object = o;
      body_type = rb->body_type();
      break;
    }
  }
  const Vec3 body_position = body_object->transform().position();
  const float angle = body_object->transform().rotation().angle_z();
  if (!std::isfinite(body_position.x) || !std::isfinite(body_position.y) || !std::isfinite(angle)) {
    return;
  }
  const Vec2 origin{body_position.x, body_position.y};
  float sin_a, cos_a;
  sincos(angle, sin_a, cos_a);
  const Vec2 axis{cos_a, sin_a};
  const auto to_world = [&](Vec2 p) {
    return origin + Vec2{axis.x * p.x - axis.y * p.y, axis.y * p.x + axis.x * p.y};
  };
  // As the physics builds the shape: the object's local points in the body's frame.
  const Transform& t = c.transform();
  const ShapeFrame frame = ShapeFrame::of([&](Vec2 local) {
    const Vec3 w = t.transform_point(Vec3(local, 0));
    const Vec2 d{w.x - origin.x, w.y - origin.y};
    return Vec2{axis.x * d.x + axis.y * d.y, -axis.y * d.x + axis.x * d.y};
  });
  std::vector<ShapePart> parts;
  std::string problem;
  if (!c.usable_parts(frame, parts, problem)) return;
  for (const ShapePart& part : parts) {
    ColliderShape s;
    s.collider = &c;
    s.depth = t.position().z;
    s.trigger = c.is_trigger();
    s.body_type = body_type;
    s.awake = body_type != BodyType::Static;
    switch (part.kind) {
      case ShapePart::Kind::Circle:
        s.kind = ColliderShape::Kind::Circle;
        s.points[0] = to_world(part.v[0]);
        s.count = 1;
        s.radius = part.radius;
        s.axis = axis;
        break;
      case ShapePart::Kind::Polygon: {
        s.kind = ColliderShape::Kind::Polygon;
        s.count = part.count;
        // Box2D's hull starts at the corner rightmost in the body's frame (the lowest of a tie):
        // start there too, so that an outline reads the same before and after the scene plays.
        int start = 0;
        for (int i = 1; i < part.count; ++i) {
          const Vec2 a = part.v[i], b = part.v[start];
          if (a.x > b.x || (a.x == b.x && a.y < b.y)) start = i;
        }
        for (int i = 0; i < part.count; ++i) {
          s.points[i] = to_world(part.v[(start + i) % part.count]);
        }
        break;
      }
      case ShapePart::Kind::Edge:
        s.kind = ColliderShape::Kind::Segment;
        s.count = 2;
        s.points[0] = to_world(part.v[0]);
        s.points[1] = to_world(part.v[1]);
        break;
    }
    out.push_back(s);
  }
}

void Physics::append_shapes(const Collider2D& c, std::vector<ColliderShape>& out) const {
  // No fixtures while the collider is detached (disabled, on an inactive object, destroyed) or
  // has no usable shape; its object is alive whenever it has some.
  if (c.fixtures_.empty()) return;
  const float depth = c.transform().position().z;
  for (const b2Fixture* f : c.fixtures_) {
    const b2Body& body = *f->GetBody();
    const b2Transform& xf = body.GetTransform();
    ColliderShape s;
    s.collider = &c;
    s.depth = depth;
    s.trigger = f->IsSensor();
    s.body_type = body_type_of(body);
    s.awake = body.IsAwake();
    const b2Shape* shape = f->GetShape();
    switch (shape->GetType()) {
      case b2Shape::e_circle: {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        s.kind = ColliderShape::Kind::Circle;
        s.points[0] = from_b2(b2Mul(xf, circle->m_p));
        s.count = 1;
        s.radius = circle->m_radius;
        s.axis = {xf.q.c, xf.q.s};
        break;
      }
      case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        s.kind = ColliderShape::Kind::Polygon;
        s.count = polygon->m_count;
        for (int i = 0; i < polygon->m_count; ++i) {
          s.points[i] = from_b2(b2Mul(xf, polygon->m_vertices[i]));
        }
        break;
      }
      case b2Shape::e_edge: {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        s.kind = ColliderShape::Kind::Segment;
        s.points[0] = from_b2(b2Mul(xf, edge->m_vertex1));
        s.points[1] = from_b2(b2Mul(xf, edge->m_vertex2));
        s.count = 2;
        break;
      }
      default:
        // The layer makes circles, polygons and two-sided edges only (see rebuild_collider).
        continue;
    }
    out.push_back(s);
  }
}

void Physics::collider_shapes(std::vector<ColliderShape>& out) const {
  out.clear();
  for (const Component* comp : scene_->components()) {
    const auto* c = dynamic_cast<const Collider2D*>(comp);
    if (c != nullptr && c->is_alive()) append_shapes(*c, out);
  }
}

void Physics::collider_shapes(const Collider2D& c, std::vector<ColliderShape>& out) const {
  out.clear();
  append_shapes(c, out);
}

void Physics::contact_marks(std::vector<ContactMark>& out) const {
  out.clear();
  for (const b2Contact* k = world_->GetContactList(); k != nullptr; k = k->GetNext()) {
    // The contact list also holds pairs whose boxes overlap but whose shapes do not touch;
    // sensor contacts have no points.
    if (!k->IsTouching() || !k->IsEnabled()) continue;
    const int count = k->GetManifold()->pointCount;
    if (count == 0) continue;
    b2WorldManifold wm;
    k->GetWorldManifold(&wm);
    const Collider2D* a = Box2DAccess::collider(*k->GetFixtureA());
    const Collider2D* b = Box2DAccess::collider(*k->GetFixtureB());
    for (int i = 0; i < count; ++i) {
      out.push_back({from_b2(wm.points[i]), from_b2(wm.normal), wm.separations[i], a, b});
    }
  }
}

}  // namespace p2d
