// The physics' Box2D internals: the world, the bodies, fixtures and joints behind the physics
// components. For the physics' own files, and for the benchmarks and tests that compare the
// layer with Box2D called directly. Nothing else includes this header (a build check refuses it
// elsewhere, see cmake/box2d_confinement.cmake): game code, the painter and the player see the
// physics through the layer's own types only.
#pragma once

#include "platform/physics/collider_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

namespace p2d {

struct Box2DAccess {
  static b2World& world(Physics& p) { return *p.world_; }
  // The static body that joints without a connected body hold on to.
  static b2Body* ground_body(const Physics& p) { return p.ground_; }
  // nullptr while the rigid body is disabled.
  static b2Body* body(const RigidBody2D& rb) { return rb.body_; }
  // The collider's fixtures, one per piece of its shape; empty while it has no shape.
  static const std::vector<b2Fixture*>& fixtures(const Collider2D& c) { return c.fixtures_; }
  // The collider a fixture belongs to (every fixture of the layer's has one).
  static Collider2D* collider(const b2Fixture& f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture&>(f).GetUserData().pointer);
  }
  // nullptr while the joint holds nothing.
  static b2Joint* joint(const HingeJoint2D& j) { return j.joint_; }
  // Box2D destroyed the joint with one of its bodies.
  static void forget_joint(HingeJoint2D& j) { j.joint_ = nullptr; }
};

}  // namespace p2d
