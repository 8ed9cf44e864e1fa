// Show_2D_Collider: display settings for the collider of its object: shown or not, which kind,
// filled (`volume`) or outlined, in `static_color` at rest and `collision_color` while in
// contact when `color_in_collision` is on. The painter (and so the window) draws it; the physics
// sets `in_collision` after every physics step.
//
// Decisions where the design leaves drawing open (docs/colliders.md):
// - It draws the colliders of kind `Collider_Type` on the object `trans` names (none: its own
//   object) and on that object's descendants, leaving out those under settings of their own;
//   so settings on a sprite with a _2D_Bound_Collider show the fitted box on its child.
// - `volume` fills polygons and circles and draws edges as wide bands; without it, outlines and
//   thin lines. An edge loop is never filled (a camera frame would cover the view).
// - `in_collision` is true while a shown collider has a trigger contact or a collision.
#pragma once

#include "platform/render/collider_display.h"

namespace p2d {
class Registry;
}

namespace p2d::colliders {

enum class _2D_Collider_Type { Box = 0, Circle = 1, Edge = 2, Polygon = 3 };

class Show_2D_Collider final : public ColliderDisplay {
 public:
  /// Display on or off. Default true.
  bool show = true;
  /// Filled shapes (true) or outlines. Default true.
  bool volume = true;
  /// Kind of collider displayed. Default Box.
  _2D_Collider_Type Collider_Type = _2D_Collider_Type::Box;
  /// Colour at rest, RGBA 0 to 1. Default translucent green (0, 1, 0, 0.3).
  Color static_color{0, 1, 0, 0.3f};
  /// Use collision_color while in contact. Default true.
  bool color_in_collision = true;
  /// Colour while in contact. Default translucent red (1, 0, 0, 0.3).
  Color collision_color{1, 0, 0, 0.3f};
  /// The object whose colliders are shown; none: this object. Default none.
  Ref<SceneObject> trans;
  /// Working state: a shown collider is in contact (set by the physics).
  bool in_collision = false;

  bool display_shown() const override { return show; }
  bool display_filled() const override { return volume; }
  ColliderKind display_kind() const override { return static_cast<ColliderKind>(Collider_Type); }
  Color display_color() const override {
    return color_in_collision && in_collision ? collision_color : static_color;
  }
  SceneObject* display_object() const override { return trans.get(); }
  void set_in_contact(bool in_contact) override { in_collision = in_contact; }

 private:
  friend void register_types(Registry&);
};

}  // namespace p2d::colliders
