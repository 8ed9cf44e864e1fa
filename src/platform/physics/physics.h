// The 2D physics of a scene, over Box2D: the world, its gravity and step, ray queries, and the
// contact events that reach components. Rigid bodies, colliders and joints are components
// (rigid_body_2d.h, collider_2d.h, hinge_joint_2d.h) that this class keeps in the world.
//
// [SECTION] Behaviour where Box2D alone would differ
// - Nothing invalid reaches Box2D (its assertions abort the process): shapes, positions, ray
//   ends and joints are checked first; a bad one is skipped with one log line.
// - Structural changes never happen inside Box2D's callbacks: contacts are recorded during the
//   step and delivered to components after it.
// - Ray queries cap an unlimited length at kMaxRayLength, apply layer masks and depth ranges
//   themselves, report one hit per collider nearest first, and turn edge normals to face the ray.
//   A ray reports only colliders it enters after leaving its origin: a collider that contains
//   the origin, or whose surface passes through it, is not reported. A zero direction (or a
//   length of 0) reports the colliders that contain the origin instead.
// - Contacts are counted per collider pair, so that an edge collider made of many segments
//   gives one begin and one end; a pair that switches between trigger and solid ends one kind
//   and begins the other.
// - Box2D makes no contacts between kinematic and static bodies; Collider2D::is_touching_layers
//   tests the shapes themselves and so answers for every pair of body types. Contact callbacks
//   follow Box2D: they need at least one dynamic body.
// - Effectors (effectors_2d.h) act through the colliders of their object whose used_by_effector
//   flag is on, and through those lent to their object (Collider2D::set_effector_object):
//   force zones push the dynamic bodies that overlap them before each step, conveyors
//   give their contacts a tangent speed, one-way platforms let through (and report nothing for)
//   contacts that begin from below until they end.
// - Step watchers (collider display settings, say) are told after each step's contact callbacks
//   and ask then whether the colliders they care about touch anything (any_in_contact).
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/world_shapes.h"
#include "platform/scene/scene_world.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Box2D's own types appear only in private members here; box2d_access.h reaches them.
class b2World;
class b2DynamicTree;
class b2Body;
struct b2Vec2;
class b2Contact;
class b2RayCastCallback;

namespace p2d {

class Scene;
class SceneObject;
class Collider2D;
class Component;
class RigidBody2D;
class HingeJoint2D;
class Effector2D;
struct ShapePart;
namespace physics_detail {
class StaticTree;
}

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Longest ray handed to Box2D; longer (and unlimited) rays are cut to this length.
inline constexpr float kMaxRayLength = 1.0e6f;

// The result of one ray query. An empty hit has every field zero and no collider.
struct RayHit2D {
  Vec2 point{};
  Vec2 normal{};
  float distance = 0;
  // Of the ray's length (after the cap for unlimited rays).
  float fraction = 0;
  Ref<Collider2D> collider;
  // The object of the rigid body the collider belongs to, else the collider's own object.
  Ref<SceneObject> object;

  explicit operator bool() const { return static_cast<bool>(collider); }
};

struct ContactPoint2D {
  Vec2 point{};
  // Points away from the receiving collider, toward the other one.
  Vec2 normal{};
  float separation = 0;
};

class Physics;

// What a collision callback receives, seen from the collider whose object gets the call.
struct Collision2D {
  Collider2D* collider = nullptr;        // the receiving collider
  Collider2D* other_collider = nullptr;  // the collider it touches
  RigidBody2D* other_body = nullptr;     // nullptr when the other collider is static
  // Velocity of the other body minus that of the receiving body, at their centres: at a begin,
  // as they met (before the step took the impact out); at a stay or an end, as they are now.
  Vec2 relative_velocity{};

  // The points where the two touch, as the step left them. Read from the physics the first time
  // a callback asks (a listener that never asks costs nothing); the same list afterwards. A copy
  // holds its own points and stays valid after the callback.
  const std::vector<ContactPoint2D>& contacts() const;

  Collision2D() = default;
  Collision2D(const Collision2D& o);
  Collision2D& operator=(const Collision2D& o);

 private:
  friend class Physics;
  mutable std::vector<ContactPoint2D> contacts_;
  // While a callback runs and the points are not read yet: where to read them.
  mutable Physics* source_ = nullptr;
  std::uint32_t pair_ = 0;
};

// Told after each physics step, once its contact callbacks are delivered. Collider display
// settings are watchers: they ask then whether a collider they show touches another.
class StepWatcher {
 public:
  virtual void after_physics_step(const Physics& physics) = 0;

 protected:
  ~StepWatcher() = default;
};

class Physics final : public SceneWorld {
 public:
  // Overlapping pairs of colliders that may appear between two steps (counted as colliders get
  // their shapes): beyond it, a collider whose shape is new or changed gets none, with one error.
  // Box2D pairs all overlapping shapes in memory of its own before it looks at their bodies, so a
  // few thousand colliders piled in one place would otherwise take gigabytes.
  static constexpr std::size_t kMaxNewOverlaps = 1'000'000;

  explicit Physics(Scene& scene);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  Vec2 gravity() const { return gravity_; }
  void set_gravity(Vec2 g);
  // Duration of the current physics step (the last one outside a step).
  float step_duration() const { return step_duration_; }

  // The first hit along the ray, or an empty hit. `distance` may be kInfinity.
  RayHit2D raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                   LayerMask mask = LayerMask::default_raycast(), float min_depth = -kInfinity,
                   float max_depth = kInfinity);
  // Every hit along the ray, one per collider, nearest first, written into `out` (cleared).
  void raycast_all(Vec2 origin, Vec2 direction, float distance, LayerMask mask, float min_depth,
                   float max_depth, std::vector<RayHit2D>& out);
  std::vector<RayHit2D> raycast_all(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                    LayerMask mask = LayerMask::default_raycast(),
                                    float min_depth = -kInfinity, float max_depth = kInfinity);
  // The colliders that contain the point, in creation order.
  void overlap_point(Vec2 point, LayerMask mask, std::vector<Collider2D*>& out);

  // Advances the world by dt: applies pending changes, steps Box2D, writes body poses back to
  // their objects and delivers contact callbacks. Called by the scene's fixed step.
  void step(float dt) override;
  // Applies pending transform, shape, body and joint changes to Box2D now. Queries and steps do
  // this themselves. Every query calls it, so the check for nothing to do is inline.
  void sync() override {
    if (!dirty_objects_.empty() || !dirty_colliders_.empty() || !dirty_joints_.empty() ||
        !new_statics_.empty()) {
      apply_pending();
    }
  }

  // The pieces of every collider's shape in the world, in the scene's order of components,
  // written into `out` (cleared). Like the contact marks, they are the world as the last step
  // or query left it: drawing never applies pending changes, so that a run repeats whether or
  // not it is drawn.
  void collider_shapes(std::vector<ColliderShape>& out) const;
  // The pieces of one collider's shape (none while it is disabled or has no usable shape).
  void collider_shapes(const Collider2D& c, std::vector<ColliderShape>& out) const;
  // The points of every touching contact, written into `out` (cleared).
  void contact_marks(std::vector<ContactMark>& out) const;

  // Engine internals, for the physics components.
  void mark_transform_dirty(SceneObject& o) override;
  void hierarchy_changed(SceneObject& o) override;
  void add_body(RigidBody2D& body);
  void remove_body(RigidBody2D& body);
  void attach_collider(Collider2D& c);
  void detach_collider(Collider2D& c);
  void mark_collider_dirty(Collider2D& c);
  void collider_trigger_changed(Collider2D& c);
  void object_layer_changed(SceneObject& o) override;
  void mark_joint_dirty(HingeJoint2D& j);
  void remove_joint(HingeJoint2D& j);
  void add_effector(Effector2D& e);
  void remove_effector(Effector2D& e);
  // Watchers are told in the order they were added; adding one twice adds it once.
  void add_step_watcher(StepWatcher& w);
  void remove_step_watcher(StepWatcher& w);
  // A collider whose effector object is not its own (force zones look them up; contacts ask
  // the collider itself).
  void lend_collider(Collider2D& c);
  // Whether the collider touches another one now (a trigger contact or a collision that the
  // last physics step reported).
  bool in_contact(const Collider2D& c) const;
  // Whether any of the colliders does: the quick form for step watchers, which ask it from
  // after_physics_step (at other times it answers for the step before).
  bool any_in_contact(const std::vector<const Collider2D*>& colliders) const;
  // The joint is built again when the next body comes (it lacks one of its bodies now).
  void wait_for_body(HingeJoint2D& j);
  // The scene is being destroyed: bodies, colliders and joints are let go without Box2D calls,
  // and the world frees them all at once when it goes.
  void begin_teardown() override;
  bool collider_touches(const Collider2D& c, LayerMask mask);
  // A component that receives contacts was enabled or disabled: the next delivery looks at every
  // touching pair again, not only the ones that began, ended or have a stay listener.
  void contact_listeners_changed() override { listeners_changed_ = true; }
  void body_moves(RigidBody2D& body);
  void body_has_forces(RigidBody2D& body);
  Scene& scene() const { return *scene_; }

 private:
  class ContactRecorder;
  friend class ContactRecorder;
  friend class physics_detail::StaticTree;
  friend struct Box2DAccess;
  friend struct Collision2D;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  enum class Phase { Begin, Stay, End };
  // One touching collider pair; several Box2D contacts (edge segments, fixtures) may make it up.
  // Records live in slots that are reused, so that pairs that begin and end every step cost no
  // allocation once the slots and lists have grown to the scene's number of pairs.
  struct PairRecord {
    enum class State : std::uint8_t { None, Trigger, Collision };
    // The colliders' ids, id_a < id_b: the pair's key, and the order of delivery.
    std::uint64_t id_a = 0, id_b = 0;
    Ref<Collider2D> a, b;
    // The pair's touching Box2D contacts, in the order they began: a list through links_.
    std::uint32_t first_link = kNone;
    State delivered = State::None;  // what components were last told
    bool in_use = false;
    bool queued = false;    // in changed_pairs_
    bool ordered = false;   // in ordered_pairs_
    bool stays = false;     // one of its objects listened for stays when it was last delivered
    Vec2 begin_velocity{};  // of b's body minus a's, when the pair began to touch
  };
  struct ContactLink {
    b2Contact* contact = nullptr;
    std::uint32_t next = kNone;
  };
  bool pair_before(std::uint32_t x, std::uint32_t y) const {
    const PairRecord& a = pairs_[x];
    const PairRecord& b = pairs_[y];
    return a.id_a != b.id_a ? a.id_a < b.id_a : a.id_b < b.id_b;
  }
  void reserve_pair_storage();
  void rebuild_pair_table(std::size_t at_least);
  std::uint32_t find_pair(std::uint64_t id_a, std::uint64_t id_b) const;
  std::uint32_t add_pair(Collider2D& a, Collider2D& b);
  void free_pair(std::uint32_t slot);
  void queue_pair(std::uint32_t slot);
  bool add_contact(PairRecord& r, b2Contact* contact);
  bool remove_contact(PairRecord& r, b2Contact* contact);
  void deliver_pair(std::uint32_t slot, Collision2D& scratch);
  static void call_contact(Component& c, bool trigger, Phase phase, Collider2D& other,
                           const Collision2D& record);
  bool deliver_side(Collider2D& self, Collider2D& other, bool trigger, Phase phase,
                    std::uint32_t slot, const Vec2* relative_velocity, Collision2D& scratch);
  void fill_contacts(const Collision2D& record);
  // Reads the points of a record whose callbacks are running before a change to Box2D's
  // contacts or poses would make them read differently.
  void settle_open_record() {
    if (open_record_ != nullptr && open_record_->source_ != nullptr) fill_contacts(*open_record_);
  }
  void make_static_body(Collider2D& c, b2Vec2 pos, float angle);
  void enable_new_static_bodies();
  void merge_new_pairs();
  void plan_rest_of_pass(std::size_t done, bool every_pair);

  void apply_pending();
  b2DynamicTree& pair_tree();
  RigidBody2D* nearest_body(SceneObject& o) const;
  void rebuild_collider(Collider2D& c);
  void sync_subtree(SceneObject& o);
  void reattach_subtree(SceneObject& o);
  void deliver_contacts();
  void apply_force_zones();
  void tell_step_watchers();
  // The enabled effector of type E on the collider's object when the collider is used by
  // effectors, else nullptr.
  template <class E>
  E* effector_for(const Collider2D& c) const;
  void append_shapes(const Collider2D& c, std::vector<ColliderShape>& out) const;
  // Wakes the bodies whose shapes may touch the collider's (and its own).
  void wake_around(Collider2D& c);
  bool ray_ok(Vec2 origin, Vec2 direction, float distance);
  // b2World::RayCast over the world, the static shapes through their own tree.
  void cast_ray(b2RayCastCallback& cb, b2Vec2 from, b2Vec2 to);
  // Puts every static body whose numbers a step left non-finite back at its own pose.
  void restore_static_bodies();
  // The collider's shape is let go (see kMaxNewOverlaps), with one error.
  void refuse_crowded_shape(Collider2D& c, b2Body& body);

  Scene* scene_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<ContactRecorder> recorder_;
  // The static shapes' own search tree for rays (static_tree.h), told of every change to them.
  std::unique_ptr<physics_detail::StaticTree> static_tree_;
  b2Body* ground_ = nullptr;
  Vec2 gravity_{0, -9.81f};
  float step_duration_ = 0.02f;
  std::vector<RigidBody2D*> bodies_;   // creation order
  std::vector<b2Body*> body_handles_;  // bodies_' Box2D bodies, index for index
  std::vector<char> awake_before_;     // which of them were awake as the step began
  long next_body_order_ = 0;           // orders move and force lists as bodies_ is ordered
  std::vector<Ref<RigidBody2D>> moving_bodies_;  // with a move_position for the next step
  std::vector<Ref<RigidBody2D>> forced_bodies_;  // with forces added since the last step
  std::vector<Ref<SceneObject>> dirty_objects_;
  std::vector<Ref<Collider2D>> dirty_colliders_;
  std::vector<Ref<HingeJoint2D>> dirty_joints_;
  // Colliders whose own static body was made since the last sync, disabled until it puts them
  // in a spatial order (enable_new_static_bodies).
  std::vector<Ref<Collider2D>> new_statics_;
  struct StaticEntry {
    std::uint32_t code;  // Morton code of the centre
    std::uint64_t id;
    Collider2D* collider;
    Vec2 centre;
  };
  std::vector<StaticEntry> static_order_;
  // Joints that could not be built for want of a body, built again when a body comes.
  std::vector<Ref<HingeJoint2D>> waiting_joints_;
  // [SECTION] Touching pairs. Slots of records, their free slots and an open-addressing table
  // from key to slot; the pairs in key order (every pair), the pairs to visit at the next
  // delivery (began, ended or switched), and the pairs with a stay listener (in key order).
  std::vector<PairRecord> pairs_;
  std::vector<std::uint32_t> free_pairs_;
  std::vector<std::uint32_t> pair_table_;
  std::size_t pairs_in_use_ = 0;
  std::size_t pair_storage_bodies_ = 0;  // the bodies the storage was last reserved for
  std::vector<ContactLink> links_;
  std::uint32_t free_link_ = kNone;
  std::vector<std::uint32_t> ordered_pairs_;
  std::vector<std::uint32_t> changed_pairs_;
  std::vector<std::uint32_t> staying_pairs_;
  std::vector<std::uint32_t> visit_;         // the pairs of the delivery running, in key order
  std::vector<std::uint32_t> late_changes_;  // queued by a callback of the delivery running
  std::vector<std::uint32_t> merge_scratch_;
  std::vector<Component*> targets_;
  const Collision2D* open_record_ = nullptr;
  bool listeners_changed_ = true;
  bool delivering_ = false;
  bool freed_in_pass_ = false;
  // Scratch buffers reused by queries and contact delivery.
  struct RayScratch {
    Collider2D* collider;
    float fraction;
    Vec2 point;
    Vec2 normal;
  };
  std::vector<RayScratch> ray_scratch_;
  std::vector<ShapePart> part_scratch_;        // rebuild_collider's
  std::vector<SceneObject*> subtree_scratch_;  // sync_subtree's
  // rebuild_collider's count of the pairs among a shape's parts: the tree is emptied after each
  // count and keeps its nodes, so that a shape rebuilt every step allocates nothing for it.
  std::unique_ptr<b2DynamicTree> pair_tree_;  // pair_tree(), made at its first use
  std::vector<int> pair_proxies_;
  std::vector<Collider2D*> point_scratch_;
  std::vector<Effector2D*> effectors_;  // enabled, in the order they were enabled
  std::vector<StepWatcher*> step_watchers_;
  // Colliders whose effectors are another object's, in the order they were lent.
  std::vector<Ref<Collider2D>> lent_;
  // Box2D contacts of one-way platforms that let their bodies through until they end.
  std::vector<b2Contact*> passing_;
  std::vector<RigidBody2D*> zone_scratch_;
  std::vector<const Collider2D*> touching_;  // colliders in contact after the step, sorted
  bool in_step_ = false;
  bool tearing_down_ = false;
  std::size_t overlaps_left_ = kMaxNewOverlaps;
};

}  // namespace p2d
