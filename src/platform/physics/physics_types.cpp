// The physics part's component types (bodies, colliders, effectors, contact hooks, the 3D box
// collider's data, the hinge joint), registered in one explicit list.
#include "platform/physics/physics_types.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/contact_hooks_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/registry.h"

namespace p2d {

// Describes the thirteen component types of the 2D physics and its neighbours to the registry the
// caller passes in, one statement per type. A statement starts with the type and its name, and the
// calls chained after it build its description; range, finite, tooltip and describe qualify the
// property or field named just before them, so their order matters. Properties go through a getter
// and a setter, fields point straight at a data member. Collider2D and Effector2D come ahead of
// the types that name them as base, which then list only what they add. Nothing is kept here
// between calls.
void register_physics_types(Registry& r) {
  // Every value here goes through the body's setters. The enum names carry no numbers, so their
  // order has to follow the values of body_type. The "about a third" of the damping texts fits
  // Box2D's rule, which divides the speed by 1 + step * damping: with damping 1 and steps of 1/60
  // s, a second leaves (1 / (1 + 1/60))^60, about 0.37. Angular velocity is in degrees here while
  // Box2D counts in radians, so 180 here is about 3.14 there.
  r.add<RigidBody2D>("RigidBody2D")
      .menu("Physics 2D/Rigid Body 2D")
      .summary("Moves the object under physics (dynamic) or by its own velocity (kinematic)")
      .property("body_type", &RigidBody2D::body_type, &RigidBody2D::set_body_type)
      .enum_names({"Dynamic", "Kinematic", "Static"})
      .describe(
          "Dynamic moves under gravity, forces and contacts; Kinematic moves only by the velocity "
          "set on it; Static does not move")
      .property("mass", &RigidBody2D::mass, &RigidBody2D::set_mass)
      .range(0.0001f, 1000000, false)
      .tooltip("Mass in kg, whatever the colliders' sizes")
      .describe(
          "mass of the body in kg, kept whatever the colliders' areas; 0 or less becomes 0.0001")
      .property("gravity_scale", &RigidBody2D::gravity_scale, &RigidBody2D::set_gravity_scale)
      .finite()
      .describe(
          "multiplier of the world's gravity for this body: 1 falls normally, 0 floats, a negative "
          "value falls upward")
      .property("linear_damping", &RigidBody2D::linear_damping, &RigidBody2D::set_linear_damping)
      .finite()
      .range(0, 1000, false)
      .describe(
          "damping of the body's speed, per second, 0 or more; 0 keeps the speed, 1 leaves about a "
          "third of it after a second")
      .property("angular_damping", &RigidBody2D::angular_damping, &RigidBody2D::set_angular_damping)
      .finite()
      .range(0, 1000, false)
      .describe(
          "damping of the body's spin, per second, 0 or more; 0 keeps the spin, 1 leaves about a "
          "third of it after a second")
      .property("freeze_rotation", &RigidBody2D::freeze_rotation, &RigidBody2D::set_freeze_rotation)
      .describe("true: the body keeps its angle; contacts and torques do not turn it")
      .property("continuous", &RigidBody2D::continuous, &RigidBody2D::set_continuous)
      .tooltip("Continuous collision against other moving bodies")
      .describe(
          "true: fast bodies are swept against other moving bodies too, so they do not pass "
          "through them; always on against static colliders")
      .property("velocity", &RigidBody2D::velocity, &RigidBody2D::set_velocity)
      .tooltip("Starting velocity in units per second")
      .describe("velocity [x, y] the body starts with, in world units per second")
      .property("angular_velocity", &RigidBody2D::angular_velocity,
                &RigidBody2D::set_angular_velocity)
      .finite()
      .tooltip("Starting angular velocity in degrees per second")
      .describe(
          "rotation speed the body starts with, in degrees per second, counter-clockwise positive");

  // No menu entry, unlike the four shapes that build on it. used_by_effector is what Physics tests
  // first: effector_for gives null and apply_force_zones skips the collider when it is off. The
  // force zones do not look at is_trigger, because they search for overlaps themselves instead of
  // waiting for contacts, so a solid collider can serve as a zone too.
  r.add<Collider2D>("Collider2D")
      .summary("Any 2D collider")
      .property("is_trigger", &Collider2D::is_trigger, &Collider2D::set_trigger)
      .tooltip("Reports contacts without pushing bodies apart")
      .describe(
          "true: other bodies pass through and the contacts are reported as trigger begin, stay "
          "and end; false: solid")
      .property("used_by_effector", &Collider2D::used_by_effector,
                &Collider2D::set_used_by_effector)
      .describe(
          "true: an effector on this object (a force zone, a conveyor, a one-way platform) acts "
          "on the bodies touching this collider; without an effector the flag changes nothing")
      .property("material", &Collider2D::material, &Collider2D::set_material)
      .tooltip("Shared physics material (friction, bounciness); none uses 0.4 and 0")
      .describe(
          "name of a physics material from the scene's materials, giving friction and bounciness; "
          "none: friction 0.4, bounciness 0")
      .property("offset", &Collider2D::offset, &Collider2D::set_offset)
      .describe("shift [x, y] of the shape from the object's origin, in the object's local units");

  // Sizes are full extents, not the half extents that Box2D takes for its boxes. At scale 1, size
  // [2, 1] with offset [0.5, 0] covers x from -0.5 to 1.5 and y from -0.5 to 0.5.
  r.add<BoxCollider2D>("BoxCollider2D")
      .menu("Physics 2D/Box Collider 2D")
      .base<Collider2D>()
      .property("size", &BoxCollider2D::size, &BoxCollider2D::set_size)
      .describe(
          "full width and height of the box in the object's local units, centred on the offset");
  // Box2D's circle has a single radius, so an unevenly scaled object cannot give an ellipse:
  // radius 0.5 under scale [2, 3] becomes 1.5 in both directions.
  r.add<CircleCollider2D>("CircleCollider2D")
      .menu("Physics 2D/Circle Collider 2D")
      .base<Collider2D>()
      .property("radius", &CircleCollider2D::radius, &CircleCollider2D::set_radius)
      .finite()
      .describe(
          "radius in the object's local units, scaled by the larger of the object's x and y scale, "
          "centred on the offset");
  // The cast names the one set_points signature that takes a whole vector, so that the member
  // pointer has a definite type for the template. Four points give three segments; repeating the
  // first as a fifth adds the closing one. Even a closed chain has no inside: holds_point in the
  // queries measures the distance to each segment instead of testing for containment.
  r.add<EdgeCollider2D>("EdgeCollider2D")
      .menu("Physics 2D/Edge Collider 2D")
      .base<Collider2D>()
      .property("points", &EdgeCollider2D::points,
                static_cast<void (EdgeCollider2D::*)(const std::vector<Vec2>&)>(
                    &EdgeCollider2D::set_points))
      .tooltip("An open chain through these points; repeat the first point to close it")
      .describe(
          "points [x, y] of the chain of segments in the object's local units, offset added; fewer "
          "than 2 give no shape");
  // Box2D's polygons are convex and have at most 8 corners, hence the split: a simple outline of
  // 10 corners makes 8 triangles. The collider then owns several fixtures, which is why the pair
  // records count colliders and not Box2D contacts, and why rays need holds_point. The describe
  // text spells out the limit that the check reads from kMaxPoints, so the two have to change
  // together.
  r.add<PolygonCollider2D>("PolygonCollider2D")
      .menu("Physics 2D/Polygon Collider 2D")
      .base<Collider2D>()
      .property("points", &PolygonCollider2D::points,
                static_cast<void (PolygonCollider2D::*)(const std::vector<Vec2>&)>(
                    &PolygonCollider2D::set_points))
      .check([](const FieldValue& v) -> std::string {
        // Null when the value holds something other than a list; such a value passes, since this
        // check judges only the number of points.
        const auto* items = v.get_if<std::vector<FieldValue>>();
        // The limit itself is allowed: exactly kMaxPoints points return an empty message, one more
        // goes on to the text below. Lists that are too short for a shape are not turned down
        // here.
        if (items == nullptr || items->size() <= PolygonCollider2D::kMaxPoints) return {};
        // Gives both the limit and the actual count, so the reader can tell how far over the
        // outline is.
        return "an outline has at most " + std::to_string(PolygonCollider2D::kMaxPoints) +
               " points, this one " + std::to_string(items->size()) +
               "; split it into several colliders, or use an EdgeCollider2D";
      })
      .tooltip("One closed outline; the last point joins the first")
      .describe(
          "corners [x, y] of the outline in the object's local units, offset added, at most 1000; "
          "a concave outline or one of more than 8 corners is split into triangles");

  // The mask is compared with the layer of the other collider's object, not with that of the
  // object holding the rigid body. A body with colliders on two layers is therefore pushed by a
  // force zone as soon as one collider on a chosen layer overlaps it. When an object has two
  // effectors of the same type, Physics::effector_for returns the one added first.
  r.add<Effector2D>("Effector2D")
      .summary(
          "Acts on the bodies touching the colliders of its object whose used_by_effector is on")
      .property("body_layers", &Effector2D::body_layers, &Effector2D::set_body_layers)
      .tooltip("Layers of the colliders it acts on")
      .describe(
          "layer mask of the other bodies' colliders that the effector acts on; default every "
          "layer");
  // Applied by Physics::apply_force_zones, once per body and zone however many colliders overlap;
  // the forces of several zones add up. The push is in newtons, so 10 speeds up a 1 kg body by 10
  // units/s^2 and a 5 kg body by 2. Drag is multiplied by the mass and so slows light and heavy
  // bodies alike: drag 2 on a 3 kg body moving at 4 gives 24 N against it, which is 8 units/s^2.
  r.add<ForceZone2D>("ForceZone2D")
      .menu("Physics 2D/Force Zone 2D")
      .summary(
          "Pushes the dynamic bodies that overlap its colliders (usually triggers) every physics "
          "step: wind, a fan, a magnet")
      .base<Effector2D>()
      .property("force_mode", &ForceZone2D::force_mode, &ForceZone2D::set_force_mode)
      .enum_names({"Direction", "AwayFromCenter"})
      .describe(
          "Direction pushes along force_angle; AwayFromCenter pushes from this object's position "
          "toward each body's centre of mass")
      .property("force_angle", &ForceZone2D::force_angle, &ForceZone2D::set_force_angle)
      .range(0, 360)
      .tooltip("Degrees counter-clockwise from world +x; 90 is up")
      .describe(
          "direction of the push in Direction mode, in degrees counter-clockwise from world +x "
          "(90 is up)")
      .property("force_magnitude", &ForceZone2D::force_magnitude, &ForceZone2D::set_force_magnitude)
      .tooltip("Newtons; a 1 kg body weighs 9.81")
      .describe(
          "strength of the push in newtons (kg units/s^2) on each body inside; negative pushes "
          "the other way")
      .property("drag", &ForceZone2D::drag, &ForceZone2D::set_drag)
      .range(0, 100, false)
      .describe(
          "damping of the velocity of bodies inside, per second, 0 or more; 0 leaves it as it "
          "is");
  // The sign runs clockwise, opposite to the angles elsewhere in this list: a positive speed
  // carries a body on top to the right and one pressed against the underside to the left. As
  // friction does the carrying, a contact without friction stays put at any speed.
  r.add<ConveyorSurface2D>("ConveyorSurface2D")
      .menu("Physics 2D/Conveyor Surface 2D")
      .summary("Carries the bodies in contact with its solid colliders along their surface")
      .base<Effector2D>()
      .property("speed", &ConveyorSurface2D::speed, &ConveyorSurface2D::set_speed)
      .tooltip("Clockwise around the collider: positive carries a body on top to the right")
      .describe(
          "speed in world units per second at which touching bodies are carried, clockwise "
          "around the collider's outline; it works through friction");
  // The arc is split evenly about the object's up axis, which turns with the object. A normal 40
  // degrees off that axis is solid with an arc of 180 (90 to each side) and passes with an arc of
  // 60 (30 to each side). The choice made when a contact begins holds until it ends, so a body
  // rising through the platform is not caught halfway.
  r.add<OneWayPlatform2D>("OneWayPlatform2D")
      .menu("Physics 2D/One Way Platform 2D")
      .summary(
          "Its solid colliders hold bodies that land from above and let through those from "
          "below or the sides")
      .base<Effector2D>()
      .property("surface_arc", &OneWayPlatform2D::surface_arc, &OneWayPlatform2D::set_surface_arc)
      .range(0, 360)
      .tooltip("Degrees around the object's up axis from which contacts are solid")
      .describe(
          "angle in degrees, 0 to 360, centred on the object's up axis: a contact that begins "
          "with its normal inside it is solid, any other passes until it ends");

  // Trigger hooks hand over the other collider, collision hooks the collision record, so a
  // listener written for one kind does not fit the other. There is no hook for contacts that
  // merely last.
  r.add<ContactHooks2D>("ContactHooks2D")
      .menu("Physics 2D/Contact Hooks 2D")
      .summary(
          "Raises hooks when a collider of its object begins or ends a trigger contact or a "
          "collision")
      .field("trigger_begins", &ContactHooks2D::trigger_begins_)
      .describe("hook raised with the other collider when a trigger contact of this object begins")
      .field("trigger_ends", &ContactHooks2D::trigger_ends_)
      .describe("hook raised with the other collider when a trigger contact of this object ends")
      .field("collision_begins", &ContactHooks2D::collision_begins_)
      .describe("hook raised with the collision record when a collision of this object begins")
      .field("collision_ends", &ContactHooks2D::collision_ends_)
      .describe("hook raised with the collision record when a collision of this object ends");

  // Has no base<Collider2D>, so it takes none of the trigger, effector or material settings.
  // Center [0, 1, 0] with size [2, 4, 6] spans y from -1 to 3 and z from -3 to 3, and the outline
  // shows it as 2 by 4.
  r.add<BoxCollider>("BoxCollider")
      .menu("Physics/Box Collider")
      .summary(
          "A 3D box kept as data: the 2D physics ignores it; the collider outlines show its x-y "
          "extent")
      .property("center", &BoxCollider::center, &BoxCollider::set_center)
      .describe("centre [x, y, z] of the box in the object's local units")
      .property("size", &BoxCollider::size, &BoxCollider::set_size)
      .describe(
          "full width, height and depth [x, y, z] of the box in the object's local units, centred "
          "on center");

  // The required RigidBody2D is the "this body" of the texts. Clearing connected_body changes what
  // connected_anchor means: the same [2, 0] turns from a point on the other object into a point of
  // the world. Joint angles count from the pose at building: if the connected body was then turned
  // 30 degrees relative to this one, that is angle 0, and an upper_angle of 45 lets it reach 75.
  // Anchors include scale, so [1, 0] under scale 2 lies 2 units from the origin.
  r.add<HingeJoint2D>("HingeJoint2D")
      .menu("Physics 2D/Hinge Joint 2D")
      .summary("Pins a point of this body to a point of another body or of the world")
      .requires_component<RigidBody2D>()
      .field("connected_body", &HingeJoint2D::connected_)
      .tooltip("None: the world")
      .describe("rigid body that this body is pinned to; none pins it to a point of the world")
      .field("anchor", &HingeJoint2D::anchor_)
      .tooltip("In this object's local coordinates")
      .describe("pin point [x, y] on this body, in this object's local units (scale included)")
      .field("connected_anchor", &HingeJoint2D::connected_anchor_)
      .tooltip("In the connected object's local coordinates, or a world point")
      .describe(
          "pin point [x, y] on the connected body, in its object's local units; a world point when "
          "connected_body is none")
      .field("enable_collision", &HingeJoint2D::enable_collision_)
      .describe(
          "true: the two pinned bodies still collide with each other; false: they pass through "
          "each other")
      .field("use_limits", &HingeJoint2D::use_limits_)
      .describe("true: the joint's angle is kept between lower_angle and upper_angle")
      .field("lower_angle", &HingeJoint2D::lower_angle_)
      .finite()
      .describe(
          "lowest joint angle in degrees, the connected body's turn relative to this body since "
          "the joint was built; used with use_limits")
      .field("upper_angle", &HingeJoint2D::upper_angle_)
      .finite()
      .describe(
          "highest joint angle in degrees, the connected body's turn relative to this body since "
          "the joint was built; used with use_limits")
      .field("use_motor", &HingeJoint2D::use_motor_)
      .describe("true: a motor turns the joint at motor_speed with at most max_motor_torque")
      .field("motor_speed", &HingeJoint2D::motor_speed_)
      .finite()
      .tooltip("Degrees per second")
      .describe(
          "speed the motor turns the connected body relative to this body, in degrees per second, "
          "counter-clockwise positive")
      .field("max_motor_torque", &HingeJoint2D::max_motor_torque_)
      .finite()
      .describe(
          "most torque the motor applies, in kg units^2/s^2 (newton metres), 0 or more; 0 gives a "
          "motor without strength");
}

}  // namespace p2d
