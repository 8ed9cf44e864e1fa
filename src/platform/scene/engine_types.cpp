// The engine layer's component types, registered in one explicit list.
#include "platform/physics/box_collider.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/contact_hooks_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/registry.h"
#include "platform/state/state_types.h"

namespace p2d {

namespace {

// Adds the two sorting properties to a concrete renderer's builder; the sprite, line and text
// entries each call it, since the SortedRenderer entry registers none. It uses public accessors
// only: the renderer classes befriend register_engine_types, not this helper.
template <class T>
void sorting_fields(TypeBuilder<T>& t) {
  // The layer is exposed by name because SortingLayers::set_order hands out IDs by place in the
  // list. With Default, Back, Front, the layer Front has ID 2; without Back it has ID 1, yet its
  // name still finds it. The setter resolves the name when called, so the project's layers must be
  // in place by then or the renderer gets ID 0.
  t.property("sorting_layer", &T::sorting_layer_name, &T::set_sorting_layer_name)
      .tooltip("Sorting layer by name; \"Default\" when the project has no such layer")
      .describe(
          "name of the sorting layer the renderer is drawn in; a name the project does not list "
          "selects \"Default\"")
      .property("sorting_order", &T::sorting_order, &T::set_sorting_order)
      .tooltip("Order within the sorting layer; higher is drawn on top")
      .describe("integer order within the sorting layer; a higher order is drawn over a lower one");
}

}  // namespace

// Each type is one chain in which tooltip, describe, range, finite and the like qualify the
// property or field just before them, so nothing may be inserted between a property and its
// modifiers. A property goes through its getter and setter and keeps the setter's rules; a field
// names the data member itself, which is why classes such as UIButton and LineRenderer declare
// this function a friend. Base types are added ahead of the types that name them with base.
void register_engine_types(Registry& r) {
  // The size is half the view's height: 5 shows 10 world units from bottom to top, and about 17.8
  // across on a 16:9 view. orthographic decides which of orthographic_size and field_of_view
  // counts. The viewport is in fractions, so [0.5, 0, 0.5, 1] is the right half of any screen.
  // Cameras of equal depth draw in creation order.
  r.add<Camera>("Camera")
      .menu("Rendering/Camera")
      .summary("What part of the world is drawn where on the screen")
      .property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .describe(
          "true: an orthographic view orthographic_size high; false: a perspective view of "
          "field_of_view")
      .property("orthographic_size", &Camera::orthographic_size, &Camera::set_orthographic_size)
      .finite()
      .range(0.0001f, 10000, false)
      .tooltip("Half the view's height in world units")
      .describe(
          "half the height of the orthographic view, in world units; the width follows the aspect "
          "ratio; at least 0.0001")
      .property("field_of_view", &Camera::field_of_view, &Camera::set_field_of_view)
      .finite()
      .range(1, 179)
      .tooltip("Vertical field of view in degrees (perspective)")
      .describe(
          "vertical angle of the perspective view, in degrees, 1 to 179; unused while orthographic")
      .property("near_plane", &Camera::near_plane, &Camera::set_near_plane)
      .finite()
      .describe(
          "distance in front of the camera, in world units, closer than which nothing is drawn; "
          "above 0")
      .property("far_plane", &Camera::far_plane, &Camera::set_far_plane)
      .finite()
      .describe(
          "distance in front of the camera, in world units, beyond which nothing is drawn; above "
          "near_plane")
      .property("viewport", &Camera::viewport, &Camera::set_viewport)
      .tooltip("Normalised screen rectangle, origin bottom-left")
      .describe(
          "part of the screen drawn into, [x, y, width, height] as fractions 0 to 1 from the "
          "bottom-left; [0, 0, 1, 1] is the whole screen")
      .property("depth", &Camera::depth, &Camera::set_depth)
      .finite()
      .tooltip("Cameras draw in increasing depth")
      .describe(
          "drawing order of the cameras: a camera of higher depth is drawn later, over those of "
          "lower depth");

  // The damping values are rates per second, not fractions lost: exponential decay at rate 1
  // leaves about 0.37 of the speed after a second, at rate 2 about 0.14. Linear velocity is in
  // world units but angular velocity in degrees, so 360 is one full turn each second. Mass does
  // not follow from the colliders, so resizing a shape leaves it alone.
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

  // Holds what the four collider shapes below have in common; they name this type with base and do
  // not repeat its properties. It has no menu entry, unlike the concrete shapes. The offset is in
  // local units, so the object's scale and rotation apply to it as well.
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

  // Size is the full extent, not the half: size [2, 1] with offset [0.5, 0] spans x from -0.5 to
  // 1.5 and y from -0.5 to 0.5 in local units.
  r.add<BoxCollider2D>("BoxCollider2D")
      .menu("Physics 2D/Box Collider 2D")
      .base<Collider2D>()
      .property("size", &BoxCollider2D::size, &BoxCollider2D::set_size)
      .describe(
          "full width and height of the box in the object's local units, centred on the offset");
  // A circle stays a circle under uneven scale because the larger factor is used: radius 0.5 on an
  // object scaled 2 by 3 gives a world radius of 1.5.
  r.add<CircleCollider2D>("CircleCollider2D")
      .menu("Physics 2D/Circle Collider 2D")
      .base<Collider2D>()
      .property("radius", &CircleCollider2D::radius, &CircleCollider2D::set_radius)
      .finite()
      .describe(
          "radius in the object's local units, scaled by the larger of the object's x and y scale, "
          "centred on the offset");
  // set_points is overloaded, so the cast picks the version that takes a vector; without it the
  // member's address would be ambiguous. The chain is open: four corners of a square give three
  // segments, and a fifth point equal to the first closes it.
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
  // The outline closes itself, so a square takes four points here, against five for a closed edge
  // chain. The cast chooses among the set_points overloads as above. A simple outline of 10
  // corners is over the limit of 8 and is cut into triangles, 8 of them.
  r.add<PolygonCollider2D>("PolygonCollider2D")
      .menu("Physics 2D/Polygon Collider 2D")
      .base<Collider2D>()
      .property("points", &PolygonCollider2D::points,
                static_cast<void (PolygonCollider2D::*)(const std::vector<Vec2>&)>(
                    &PolygonCollider2D::set_points))
      .check([](const FieldValue& v) -> std::string {
        // The check returns an empty string for "no complaint". A value that is not a list gives a
        // null pointer here and also passes, as this check judges only the number of points;
        // exactly kMaxPoints is still accepted.
        const auto* items = v.get_if<std::vector<FieldValue>>();
        if (items == nullptr || items->size() <= PolygonCollider2D::kMaxPoints) return {};
        return "an outline has at most " + std::to_string(PolygonCollider2D::kMaxPoints) +
               " points, this one " + std::to_string(items->size()) +
               "; split it into several colliders, or use an EdgeCollider2D";
      })
      .tooltip("One closed outline; the last point joins the first")
      .describe(
          "corners [x, y] of the outline in the object's local units, offset added, at most 1000; "
          "a concave outline or one of more than 8 corners is split into triangles");

  // Common part of the three effectors below, without a menu entry of its own. Two conditions must
  // both hold: this object's collider has used_by_effector on, and the other body's collider is on
  // a layer in body_layers.
  r.add<Effector2D>("Effector2D")
      .summary(
          "Acts on the bodies touching the colliders of its object whose used_by_effector is on")
      .property("body_layers", &Effector2D::body_layers, &Effector2D::set_body_layers)
      .tooltip("Layers of the colliders it acts on")
      .describe(
          "layer mask of the other bodies' colliders that the effector acts on; default every "
          "layer");
  // The magnitude is a force and not an acceleration, so heavier bodies react less: 20 newtons at
  // angle 0 push a 2 kg body right at 10 units per second squared. At angle 90, 9.81 newtons just
  // balance the weight of a 1 kg body. In AwayFromCenter mode the angle plays no part, and a
  // negative magnitude pulls bodies in, as a magnet does.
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
  // Clockwise means that a positive speed carries a body on top to the right but one touching the
  // underside to the left. As the drive comes from friction, the material of the touching
  // colliders matters as well as the speed.
  r.add<ConveyorSurface2D>("ConveyorSurface2D")
      .menu("Physics 2D/Conveyor Surface 2D")
      .summary("Carries the bodies in contact with its solid colliders along their surface")
      .base<Effector2D>()
      .property("speed", &ConveyorSurface2D::speed, &ConveyorSurface2D::set_speed)
      .tooltip("Clockwise around the collider: positive carries a body on top to the right")
      .describe(
          "speed in world units per second at which touching bodies are carried, clockwise "
          "around the collider's outline; it works through friction");
  // The arc is split evenly about the up axis: 90 accepts normals up to 45 degrees to either side,
  // so a landing on a flat top is solid and a side contact at 90 degrees passes. The choice is
  // made when the contact begins and kept until it ends, so a body jumping up through the platform
  // is not caught halfway.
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

  // The hooks are bound as fields. Trigger hooks hand over the other collider, collision hooks the
  // whole collision record, so a listener has to fit the kind it is attached to. Only begins and
  // ends have hooks; stays have none.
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

  // Does not name Collider2D as its base, so it has no trigger flag, material or effector flag.
  // Its centre is its own property, where the 2D shapes use the shared offset.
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

  // The joint pins the body of its own object, hence the required RigidBody2D. connected_anchor
  // changes meaning with connected_body: [0, 1] on an unrotated, unscaled body at (5, 5) is the
  // world point (5, 6), but with no connected body it is the world point (0, 1), so clearing the
  // body calls for a new anchor. Angles count from the pose in which the joint was built, not from
  // the world axes.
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

  // The registered name differs from the class name, the only such case in this function. The
  // entry serves as the common base of the three renderers that follow.
  r.add<SortedRenderer>("Renderer").summary("Anything drawn in sorting order");

  // The builder is kept in a variable so that sorting_fields can take it by reference partway
  // through; this also lists the sorting properties ahead of the sprite's own.
  auto sprite = r.add<SpriteRenderer>("SpriteRenderer");
  sprite.menu("Rendering/Sprite Renderer").base<SortedRenderer>();
  sorting_fields(sprite);
  // Size is in local units, so [2, 1] on an object scaled by 3 covers 6 by 3 world units; set_size
  // ignores a non-finite value and keeps the old one. set_image accepts any path, and on_validate
  // reports one that cannot be drawn. set_color is registered twice, as the property's setter and
  // as an operation.
  sprite.property("color", &SpriteRenderer::color, &SpriteRenderer::set_color)
      .describe("fill colour of the rectangle and tint of the image, RGBA 0 to 1")
      .property("size", &SpriteRenderer::size, &SpriteRenderer::set_size)
      .tooltip("Width and height in local units")
      .describe(
          "width and height of the drawn rectangle in the object's local units, centred on its "
          "origin")
      .property("image", &SpriteRenderer::image, &SpriteRenderer::set_image)
      .tooltip("PNG file relative to the scene's folder")
      .describe(
          "path of a PNG image relative to the scene file's folder, stretched over the rectangle; "
          "empty: a plain rectangle")
      .operation("set_color", &SpriteRenderer::set_color);

  auto line = r.add<LineRenderer>("LineRenderer");
  line.menu("Rendering/Line Renderer").base<SortedRenderer>();
  sorting_fields(line);
  // The two colours are fields because the class has only set_colors, which takes both at once and
  // cannot serve as the setter of one property. The blend follows length, not vertex count: with
  // vertices at x = 0, 1 and 4 on an open line, the middle one has a quarter of the end colour.
  // Switching use_world_space reinterprets the stored positions and does not convert them.
  line.property("use_world_space", &LineRenderer::use_world_space,
                &LineRenderer::set_use_world_space)
      .describe(
          "true: positions are world points; false: points in the object's local units, moving "
          "with it")
      .property("width", &LineRenderer::width, &LineRenderer::set_width)
      .finite()
      .range(0, 100, false)
      .describe("width of the line in world units, 0 or more; 0 draws nothing")
      .field("start_color", &LineRenderer::start_color_)
      .describe(
          "colour at the first vertex, RGBA 0 to 1; the colour runs to end_color along the line's "
          "length")
      .field("end_color", &LineRenderer::end_color_)
      .describe("colour at the last vertex, RGBA 0 to 1")
      .property("loop", &LineRenderer::loop, &LineRenderer::set_loop)
      .describe("true: the last vertex joins back to the first, closing the line")
      .property("positions", &LineRenderer::positions, &LineRenderer::set_positions)
      .describe(
          "the vertices [x, y, z] of the line, in world units or local units as use_world_space "
          "says");

  auto text = r.add<TextLabel>("TextLabel");
  text.menu("Rendering/Text Label").base<SortedRenderer>();
  sorting_fields(text);
  // The block as a whole stays centred on the object, so align moves shorter lines within it and
  // not the block. Three lines at the default size of 0.5 are 1.5 world units high. The setter
  // ignores a size of 0 or less. The enum names are in the order of TextAlign's values 0, 1 and 2.
  text.property("text", &TextLabel::text, &TextLabel::set_text)
      .describe("the text shown; a newline starts another line")
      .property("color", &TextLabel::color, &TextLabel::set_color)
      .describe("colour of the text, RGBA 0 to 1")
      .property("character_size", &TextLabel::character_size, &TextLabel::set_character_size)
      .finite()
      .describe("height of one line of text in world units, above 0")
      .property("align", &TextLabel::align, &TextLabel::set_align)
      .enum_names({"Left", "Center", "Right"})
      .describe(
          "how the lines line up within the text block, which is centred on the object: Left, "
          "Center or Right");

  // Keys carry no times of their own: three keys over 2 seconds fall at 0, 1 and 2, and at 0.5 the
  // value is halfway between the first two. Adding a key therefore shifts the times of the others.
  // Values are local to the parent.
  r.add<AnimationClip>("AnimationClip")
      .menu("Animation/Animation Clip")
      .summary("One clip of keys for the object's position, rotation or scale, played by name")
      .property("name", &AnimationClip::clip_name, &AnimationClip::set_clip_name)
      .tooltip("Name that an Animation on this object plays the clip by")
      .describe("the clip's own name, which Animation's play and play_at_start use")
      .property("property", &AnimationClip::property, &AnimationClip::set_property)
      .enum_names({"position", "rotation", "scale"})
      .tooltip("Local position, local rotation (Euler degrees) or local scale of the object")
      .describe(
          "which value of the transform the keys set, all local to the parent: position, rotation "
          "(Euler degrees) or scale")
      .property("keys", &AnimationClip::keys, &AnimationClip::set_keys)
      .tooltip("Values evenly spaced over the duration, linear between them; none: no effect")
      .describe(
          "values [x, y] or [x, y, z] spread evenly over duration with straight lines between "
          "them; none: the clip does nothing")
      .property("duration", &AnimationClip::duration, &AnimationClip::set_duration)
      .range(0, 60, false)
      .tooltip("Seconds from the first key to the last; 0 or less jumps to the last key")
      .describe(
          "time from the first key to the last, in seconds; 0 or less shows the last key at once")
      .property("loop", &AnimationClip::loop, &AnimationClip::set_loop)
      .tooltip("Starts again from the first key after the last")
      .describe(
          "true: the clip goes on from its first key after the last; false: it stops on the last "
          "key");

  // Finds clips by the name property of the AnimationClips on the same object, so renaming a clip
  // means changing play_at_start and the callers of play too.
  r.add<Animation>("Animation")
      .menu("Animation/Animation")
      .summary("Plays the AnimationClips of its own object by name, one at a time")
      .property("play_at_start", &Animation::play_at_start, &Animation::set_play_at_start)
      .tooltip("Name of the clip played at start; empty for none")
      .describe("name of a clip on this object that plays when the scene starts; empty: none plays")
      .operation("play", &Animation::play)
      .operation("stop", &Animation::stop);

  // Bound as fields, so values are stored exactly as given. A rect of [110, 10, -100, 40] keeps
  // its negative width, and UIButton::screen_rect turns it into [10, 10, 100, 40] on reading.
  // on_click has no setter, only an accessor that returns a reference. The click operation raises
  // the hook without a pointer and does not look at interactable.
  r.add<UIButton>("UIButton")
      .menu("UI/Button")
      .summary("A screen-space button drawn over every camera; a click raises on_click")
      .field("rect", &UIButton::rect_)
      .tooltip(
          "Screen pixels: x and y of the bottom-left corner from the screen's bottom-left, "
          "then width and height")
      .describe(
          "the button in screen pixels, [x, y, width, height], x and y of its bottom-left corner "
          "from the screen's bottom-left")
      .field("label", &UIButton::label_)
      .tooltip("Text centred on the button")
      .describe("the text drawn in the middle of the button")
      .field("color", &UIButton::color_)
      .tooltip("Fill colour; lighter while pressed")
      .describe("fill colour of the button, RGBA 0 to 1; drawn lighter while pressed")
      .field("label_color", &UIButton::label_color_)
      .tooltip("Colour of the label")
      .describe("colour of the label's text, RGBA 0 to 1")
      .field("interactable", &UIButton::interactable_)
      .tooltip("When off the button is dimmed and ignores the pointer")
      .describe(
          "true: the pointer can press and click the button; false: it is drawn dimmed and ignores "
          "the pointer")
      .field("on_click", &UIButton::on_click_)
      .tooltip("Raised once per click: a press and a release both inside the button")
      .describe("hook raised once for each click, a press and a release both inside the button")
      .operation("click", &UIButton::click);

  // Adds the state types to the same registry, so one call to this function registers both groups.
  register_state_types(r);
}

}  // namespace p2d
