// _2D_Kinematic_Drag: a draggable that carries its body with the pointer. For the drag the body
// is made kinematic with its rotation frozen and is placed every frame at the drag point minus
// the grab offset (z = 0); the drag body that the manager passes is not used. While the body
// touches a collider on `collide_layers` its sprite shows `drag_color`, and a release in that
// state puts the body back where the drag began. The release restores every flag it changed.
#pragma once

#include "drag/draggable.h"
#include "platform/core/math.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/registry.h"

#include <string>

namespace p2d::drag {

class _2D_Kinematic_Drag final : public _2D_IDraggable {
 public:
  void Start_Drag(Vec2 point, RigidBody2D* rigid) override;
  void Update_Drag(Vec2 point) override;
  void Stop_Drag() override;
  float Get_Lerp_Speed() override { return lerp_speed; }
  // Finds the rigid body, the collider and the renderer to tint. Runs at start; a drag that
  // begins earlier runs it first.
  void Init();

  // Whether the last Update_Drag found the body touching an obstacle.
  bool collided() const { return is_collided; }
  bool dragging() const { return dragging_; }
  // Grab offset: drag point minus the body's position, shrinking with snap_center.
  Vec2 grab_offset() const { return offset; }
  SpriteRenderer* tinted_renderer() const { return sp_rend.get(); }

  void on_start() override;
  void on_validate() override;

 private:
  friend void register_types(Registry&);
  // Looks again for what is missing (a part added since, a part destroyed), warning once about
  // what is still missing. False without a rigid body: then nothing can be dragged.
  bool find_parts(bool warn_missing);
  void warn(const std::string& text);

  /// Shrink the grab offset toward zero during the drag, so that the body's origin slides under
  /// the drag point. Default false.
  bool snap_center = false;
  /// Fraction per rendered frame, 0 to 1: of the drag body's way to the pointer (through the
  /// manager) and of the grab offset's shrinking. Default 1.
  float lerp_speed = 1;
  /// Layers whose colliders are obstacles while dragging. Default empty: nothing is one.
  LayerMask collide_layers{};
  /// Trigger flag of the collider for the duration of a drag. Default false (solid).
  bool trigger_when_drag = false;
  /// Sprite colour while the body touches an obstacle. Default all zero.
  Color drag_color{};
  /// Renderer to tint; none: the one on this object. Default none.
  Ref<SpriteRenderer> sprite_rend;

  Ref<RigidBody2D> _rigid_2d;
  Ref<Collider2D> coll;
  Ref<SpriteRenderer> sp_rend;
  Vec2 offset{};
  bool old_freeze_rotation = false;
  bool old_trigger = false;
  bool old_kinematic = false;
  Vec3 old_position{};
  Color old_color{};
  bool is_collided = false;

  // The body type before the drag. old_kinematic alone cannot give a static body back (its
  // kinematic flag is false, and restoring false makes a body dynamic), so the release restores
  // the type, which is the same as the flag for dynamic and kinematic bodies.
  BodyType old_body_type_ = BodyType::Dynamic;
  bool initialized_ = false;
  bool dragging_ = false;  // between a Start_Drag that took the body and its Stop_Drag
};

}  // namespace p2d::drag
