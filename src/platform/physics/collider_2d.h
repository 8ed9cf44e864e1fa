// Base of the 2D colliders (box, circle, edge, polygon): the trigger and used-by-effector flags,
// the shared physics material, the offset from the object's origin, and the touching query.
// A collider belongs to the rigid body on its own object or on the nearest ancestor; with none,
// to a static body of its own. A change to its shape, offset, flags, material or to its object's
// transform reaches the physics by the next physics step (or query).
#pragma once

#include "platform/core/math.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/component.h"

#include <memory>
#include <string>
#include <vector>

// Box2D's own types appear only in private members here; box2d_access.h reaches them.
class b2Body;
class b2Fixture;

namespace p2d {

class RigidBody2D;

enum class ColliderKind { Box = 0, Circle = 1, Edge = 2, Polygon = 3 };

// One piece of a collider's shape in the frame of the Box2D body it is attached to.
struct ShapePart {
  enum class Kind { Circle, Polygon, Edge };
  Kind kind = Kind::Polygon;
  Vec2 v[8]{};
  int count = 0;     // polygon vertices, 2 for an edge, 1 (the centre) for a circle
  float radius = 0;  // circles
  bool operator==(const ShapePart& o) const;
};

// Maps points of the collider's object (local coordinates, scale included) into the body frame.
struct ShapeFrame {
  Vec2 axis_x;  // image of local (1, 0)
  Vec2 axis_y;  // image of local (0, 1)
  Vec2 translation;
  Vec2 map(Vec2 p) const { return translation + axis_x * p.x + axis_y * p.y; }
  // Factor for circle radii: the larger stretch of the two axes.
  float radius_scale() const;
  // The frame of an affine map of local points (given as a function of a Vec2).
  template <class Map>
  static ShapeFrame of(Map to_frame) {
    ShapeFrame f{};
    f.translation = to_frame(Vec2{0, 0});
    f.axis_x = to_frame(Vec2{1, 0}) - f.translation;
    f.axis_y = to_frame(Vec2{0, 1}) - f.translation;
    return f;
  }
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  virtual ColliderKind kind() const = 0;

  bool is_trigger() const { return is_trigger_; }
  void set_trigger(bool trigger);
  bool used_by_effector() const { return used_by_effector_; }
  void set_used_by_effector(bool used);
  // The object whose effectors act through this collider (while used_by_effector is on): its own
  // object, unless set to another (a box fitted on a child for its master, say); none or a
  // destroyed one is its own again.
  SceneObject& effector_object() const;
  void set_effector_object(SceneObject* object);
  const std::shared_ptr<SurfaceMaterial>& material() const { return material_; }
  void set_material(std::shared_ptr<SurfaceMaterial> material);
  Vec2 offset() const { return offset_; }
  void set_offset(Vec2 offset);

  // The rigid body this collider belongs to, or nullptr when it is static.
  RigidBody2D* attached_body() const { return body_; }
  // True while this collider overlaps (or touches within Box2D's contact skin) an enabled
  // collider of another body whose object's layer is in `mask`. Works for every pair of body
  // types, and sees transforms set since the last physics step.
  // Editor check: a shape that the physics would refuse (too small, no area, not finite), or
  // would take only simplified (points closer than 0.005 merged), is reported as a warning
  // naming the object.
  void on_validate() override;

  bool is_touching_layers(LayerMask mask) const;
  // World-space bounding box of the collider's shape; empty when it has none.
  Rect world_bounds() const;
  bool has_shape() const { return !fixtures_.empty(); }

  // Engine internals.
  void on_enable() override;
  void on_disable() override;
  // Writes the collider's shape in the body frame; returns false with `problem` set when the
  // shape cannot be given to Box2D (too small, degenerate, too many points). A shape that Box2D
  // can take only simplified (points closer than the weld distance merged) returns true with
  // `problem` saying so.
  virtual bool build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                           std::string& problem) const = 0;
  // build_parts through a frame that may not be finite; false with `problem` never empty when
  // there is no shape that Box2D could be given; true with `problem` empty, or holding a note
  // of what the physics simplified.
  bool usable_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                    std::string& problem) const;

 protected:
  void shape_changed();

 private:
  bool object_alive_and_attached() const;

  friend class Physics;
  friend struct Box2DAccess;
  friend void register_physics_types(class Registry&);
  bool is_trigger_ = false;
  bool used_by_effector_ = false;
  Ref<SceneObject> effector_object_;
  std::shared_ptr<SurfaceMaterial> material_;
  Vec2 offset_{};

  RigidBody2D* body_ = nullptr;    // attached body, nullptr for static
  b2Body* static_body_ = nullptr;  // own static body when there is no rigid body
  std::vector<b2Fixture*> fixtures_;
  std::vector<ShapePart> parts_;
  bool attached_ = false;
  bool queued_ = false;  // in the physics' list of colliders to rebuild
  std::string last_problem_;
};

// Farthest a collider's shape reaches from its body's origin (or its own position, when the
// editor checks it), in world units.
inline constexpr float kMaxShapeReach = 100000.0f;

// Helpers for the shapes: validated convex polygons and edge chains.
namespace shapes {
// Points closer than this are one point; edges shorter than this are dropped.
inline constexpr float kWeldDistance = 0.005f;
// Convex hull of `points` (counter-clockwise, welded); false with `problem` when it has fewer
// than 3 corners, no area, or more than 8 corners; true with `problem` set when corners were
// welded.
bool convex_polygon(const std::vector<Vec2>& points, ShapePart& out, std::string& problem);
// Box2D works in floats tuned for metres: a shape reaching farther from its body than
// kMaxShapeReach loses its corners to rounding (and fails Box2D's own checks, which abort).
bool within_reach(const std::vector<Vec2>& points, std::string& problem);
std::string reach_problem(float reach);
}  // namespace shapes

}  // namespace p2d
