// The engine layer's component types, registered in one explicit list.
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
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

namespace p2d {

namespace {

template <class T>
void sorting_fields(TypeBuilder<T>& t) {
  t.property("sorting_layer", &T::sorting_layer_name, &T::set_sorting_layer_name)
      .tooltip("Sorting layer by name; \"Default\" when the project has no such layer")
      .property("sorting_order", &T::sorting_order, &T::set_sorting_order)
      .tooltip("Order within the sorting layer; higher is drawn on top");
}

}  // namespace

void register_engine_types(Registry& r) {
  r.add<Camera>("Camera")
      .menu("Rendering/Camera")
      .summary("What part of the world is drawn where on the screen")
      .property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .property("orthographic_size", &Camera::orthographic_size, &Camera::set_orthographic_size)
      .range(0.0001f, 10000, false)
      .tooltip("Half the view's height in world units")
      .property("field_of_view", &Camera::field_of_view, &Camera::set_field_of_view)
      .range(1, 179)
      .tooltip("Vertical field of view in degrees (perspective)")
      .property("near_plane", &Camera::near_plane, &Camera::set_near_plane)
      .property("far_plane", &Camera::far_plane, &Camera::set_far_plane)
      .property("viewport", &Camera::viewport, &Camera::set_viewport)
      .tooltip("Normalised screen rectangle, origin bottom-left")
      .property("depth", &Camera::depth, &Camera::set_depth)
      .tooltip("Cameras draw in increasing depth");

  r.add<RigidBody2D>("RigidBody2D")
      .menu("Physics 2D/Rigid Body 2D")
      .summary("Moves the object under physics (dynamic) or by its own velocity (kinematic)")
      .property("body_type", &RigidBody2D::body_type, &RigidBody2D::set_body_type)
      .enum_names({"Dynamic", "Kinematic", "Static"})
      .property("mass", &RigidBody2D::mass, &RigidBody2D::set_mass)
      .range(0.0001f, 1000000, false)
      .tooltip("Mass in kg, whatever the colliders' sizes")
      .property("gravity_scale", &RigidBody2D::gravity_scale, &RigidBody2D::set_gravity_scale)
      .property("linear_damping", &RigidBody2D::linear_damping, &RigidBody2D::set_linear_damping)
      .range(0, 1000, false)
      .property("angular_damping", &RigidBody2D::angular_damping, &RigidBody2D::set_angular_damping)
      .range(0, 1000, false)
      .property("freeze_rotation", &RigidBody2D::freeze_rotation, &RigidBody2D::set_freeze_rotation)
      .property("continuous", &RigidBody2D::continuous, &RigidBody2D::set_continuous)
      .tooltip("Continuous collision against other moving bodies")
      .property("velocity", &RigidBody2D::velocity, &RigidBody2D::set_velocity)
      .tooltip("Starting velocity in units per second")
      .property("angular_velocity", &RigidBody2D::angular_velocity,
                &RigidBody2D::set_angular_velocity)
      .tooltip("Starting angular velocity in degrees per second");

  r.add<Collider2D>("Collider2D")
      .summary("Any 2D collider")
      .property("is_trigger", &Collider2D::is_trigger, &Collider2D::set_trigger)
      .tooltip("Reports contacts without pushing bodies apart")
      .property("used_by_effector", &Collider2D::used_by_effector,
                &Collider2D::set_used_by_effector)
      .property("material", &Collider2D::material, &Collider2D::set_material)
      .tooltip("Shared physics material (friction, bounciness); none uses 0.4 and 0")
      .property("offset", &Collider2D::offset, &Collider2D::set_offset);

  r.add<BoxCollider2D>("BoxCollider2D")
      .menu("Physics 2D/Box Collider 2D")
      .base<Collider2D>()
      .property("size", &BoxCollider2D::size, &BoxCollider2D::set_size);
  r.add<CircleCollider2D>("CircleCollider2D")
      .menu("Physics 2D/Circle Collider 2D")
      .base<Collider2D>()
      .property("radius", &CircleCollider2D::radius, &CircleCollider2D::set_radius);
  r.add<EdgeCollider2D>("EdgeCollider2D")
      .menu("Physics 2D/Edge Collider 2D")
      .base<Collider2D>()
      .property("points", &EdgeCollider2D::points,
                static_cast<void (EdgeCollider2D::*)(const std::vector<Vec2>&)>(
                    &EdgeCollider2D::set_points))
      .tooltip("An open chain through these points; repeat the first point to close it");
  r.add<PolygonCollider2D>("PolygonCollider2D")
      .menu("Physics 2D/Polygon Collider 2D")
      .base<Collider2D>()
      .property("points", &PolygonCollider2D::points,
                static_cast<void (PolygonCollider2D::*)(const std::vector<Vec2>&)>(
                    &PolygonCollider2D::set_points))
      .tooltip("One closed outline; the last point joins the first");

  r.add<HingeJoint2D>("HingeJoint2D")
      .menu("Physics 2D/Hinge Joint 2D")
      .summary("Pins a point of this body to a point of another body or of the world")
      .requires_component<RigidBody2D>()
      .field("connected_body", &HingeJoint2D::connected_)
      .tooltip("None: the world")
      .field("anchor", &HingeJoint2D::anchor_)
      .tooltip("In this object's local coordinates")
      .field("connected_anchor", &HingeJoint2D::connected_anchor_)
      .tooltip("In the connected object's local coordinates, or a world point")
      .field("enable_collision", &HingeJoint2D::enable_collision_)
      .field("use_limits", &HingeJoint2D::use_limits_)
      .field("lower_angle", &HingeJoint2D::lower_angle_)
      .field("upper_angle", &HingeJoint2D::upper_angle_)
      .field("use_motor", &HingeJoint2D::use_motor_)
      .field("motor_speed", &HingeJoint2D::motor_speed_)
      .tooltip("Degrees per second")
      .field("max_motor_torque", &HingeJoint2D::max_motor_torque_);

  r.add<SortedRenderer>("Renderer").summary("Anything drawn in sorting order");

  auto sprite = r.add<SpriteRenderer>("SpriteRenderer");
  sprite.menu("Rendering/Sprite Renderer").base<SortedRenderer>();
  sorting_fields(sprite);
  sprite.property("color", &SpriteRenderer::color, &SpriteRenderer::set_color)
      .property("size", &SpriteRenderer::size, &SpriteRenderer::set_size)
      .tooltip("Width and height in local units")
      .property("image", &SpriteRenderer::image, &SpriteRenderer::set_image)
      .tooltip("PNG file relative to the scene's folder");

  auto line = r.add<LineRenderer>("LineRenderer");
  line.menu("Rendering/Line Renderer").base<SortedRenderer>();
  sorting_fields(line);
  line.property("use_world_space", &LineRenderer::use_world_space,
                &LineRenderer::set_use_world_space)
      .property("width", &LineRenderer::width, &LineRenderer::set_width)
      .range(0, 100, false)
      .field("start_color", &LineRenderer::start_color_)
      .field("end_color", &LineRenderer::end_color_)
      .property("loop", &LineRenderer::loop, &LineRenderer::set_loop)
      .property("positions", &LineRenderer::positions, &LineRenderer::set_positions);

  auto text = r.add<TextLabel>("TextLabel");
  text.menu("Rendering/Text Label").base<SortedRenderer>();
  sorting_fields(text);
  text.property("text", &TextLabel::text, &TextLabel::set_text)
      .property("color", &TextLabel::color, &TextLabel::set_color)
      .property("character_size", &TextLabel::character_size, &TextLabel::set_character_size)
      .property("align", &TextLabel::align, &TextLabel::set_align)
      .enum_names({"Left", "Center", "Right"});

  r.add<AnimationClip>("AnimationClip")
      .menu("Animation/Animation Clip")
      .summary("One clip of keys for the object's position, rotation or scale, played by name")
      .property("name", &AnimationClip::clip_name, &AnimationClip::set_clip_name)
      .tooltip("Name that an Animation on this object plays the clip by")
      .property("property", &AnimationClip::property, &AnimationClip::set_property)
      .enum_names({"position", "rotation", "scale"})
      .tooltip("Local position, local rotation (Euler degrees) or local scale of the object")
      .property("keys", &AnimationClip::keys, &AnimationClip::set_keys)
      .tooltip("Values evenly spaced over the duration, linear between them; none: no effect")
      .property("duration", &AnimationClip::duration, &AnimationClip::set_duration)
      .range(0, 60, false)
      .tooltip("Seconds from the first key to the last; 0 or less jumps to the last key")
      .property("loop", &AnimationClip::loop, &AnimationClip::set_loop)
      .tooltip("Starts again from the first key after the last");

  r.add<Animation>("Animation")
      .menu("Animation/Animation")
      .summary("Plays the AnimationClips of its own object by name, one at a time")
      .property("play_at_start", &Animation::play_at_start, &Animation::set_play_at_start)
      .tooltip("Name of the clip played at start; empty for none")
      .operation("play", &Animation::play)
      .operation("stop", &Animation::stop);

  r.add<UIButton>("UIButton")
      .menu("UI/Button")
      .summary("A screen-space button drawn over every camera; a click raises on_click")
      .field("rect", &UIButton::rect_)
      .tooltip(
          "Screen pixels: x and y of the bottom-left corner from the screen's bottom-left, "
          "then width and height")
      .field("label", &UIButton::label_)
      .tooltip("Text centred on the button")
      .field("color", &UIButton::color_)
      .tooltip("Fill colour; lighter while pressed")
      .field("label_color", &UIButton::label_color_)
      .tooltip("Colour of the label")
      .field("interactable", &UIButton::interactable_)
      .tooltip("When off the button is dimmed and ignores the pointer")
      .field("on_click", &UIButton::on_click_)
      .tooltip("Raised once per click: a press and a release both inside the button")
      .operation("click", &UIButton::click);
}

}  // namespace p2d
