// What the physics' own files share: conversions to and from Box2D, the fixture data the layer
// keeps in Box2D's own records, and the small tests that more than one job needs. Internal to
// src/platform/physics/*.cpp (it brings Box2D with it).
#pragma once

#include "platform/physics/box2d_access.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/physics/static_tree.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>

namespace p2d::physics_detail {

inline b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 from_b2(b2Vec2 v) { return {v.x, v.y}; }

inline Collider2D* collider_of(const b2Fixture* f) { return Box2DAccess::collider(*f); }

// The layer of a fixture's object. It rides in the fixture's collision group so that queries
// test it without leaving Box2D's own data: a collider's object lies elsewhere in memory, and
// reading it for every fixture a ray passes costs more than the ray. Two fixtures that share a
// positive group always collide, which with the default category and mask bits (the layer sets
// no others) every pair does anyway.
// The group also carries whether a ray that starts inside the collider needs the layer's own
// test (see ray_starts_in, physics_queries.cpp).
inline constexpr int kCheckInside = 32;
inline int fixture_layer(const b2Fixture* f) { return f->GetFilterData().groupIndex & 31; }
inline int16 fixture_group(int layer, bool check_inside) {
  return static_cast<int16>(layer | (check_inside ? kCheckInside : 0));
}

// The pose of an object as Box2D sees it: world x, y and the rotation about z. False when it is
// not finite (a position or scale of its ancestors too large to compose), which Box2D must
// never see: a body created there aborts the process.
inline bool object_pose(const SceneObject& o, b2Vec2& pos, float& angle) {
  const Vec3 p = o.transform().position();
  pos = {p.x, p.y};
  angle = o.transform().rotation().angle_z();
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(angle);
}

}  // namespace p2d::physics_detail

namespace p2d {

template <class E>
E* Physics::effector_for(const Collider2D& c) const {
  if (!c.used_by_effector()) return nullptr;
  for (Effector2D* e : effectors_) {
    if (&e->object() != &c.effector_object()) continue;
    if (auto* typed = dynamic_cast<E*>(e)) return typed;
  }
  return nullptr;
}

}  // namespace p2d
