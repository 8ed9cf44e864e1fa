// Physics over Box2D. See physics.h for the behaviour this layer adds to Box2D's.
#include "platform/physics/physics.h"

#include "platform/physics/box2d_access.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace p2d {

namespace {

b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }
Vec2 from_b2(b2Vec2 v) { return {v.x, v.y}; }

Collider2D* collider_of(const b2Fixture* f) { return Box2DAccess::collider(*f); }

// The layer of a fixture's object. It rides in the fixture's collision group so that queries
// test it without leaving Box2D's own data: a collider's object lies elsewhere in memory, and
// reading it for every fixture a ray passes costs more than the ray. Two fixtures that share a
// positive group always collide, which with the default category and mask bits (the layer sets
// no others) every pair does anyway.
// The group also carries whether a ray that starts inside the collider needs the layer's own
// test (see ray_starts_in).
constexpr int kCheckInside = 32;
int fixture_layer(const b2Fixture* f) { return f->GetFilterData().groupIndex & 31; }
int16 fixture_group(int layer, bool check_inside) {
  return static_cast<int16>(layer | (check_inside ? kCheckInside : 0));
}

SceneObject* reported_object(Collider2D& c) {
  if (RigidBody2D* b = c.attached_body()) return &b->object();
  return &c.object();
}

bool depth_ok(const Collider2D& c, float min_depth, float max_depth) {
  if (min_depth == -kInfinity && max_depth == kInfinity) return true;
  const float z = c.object().transform().position().z;
  return z >= min_depth && z <= max_depth;
}

// Whether the collider contains `p` or its surface passes through it: such a collider is not
// reported by a ray from `p`. Box2D alone skips only the one shape the origin is inside, so a
// collider of several shapes (a concave polygon, an edge chain) would be reported where the ray
// crosses into another of its shapes, and a ray from a point just off an edge (a ray reflected
// there) would hit that edge again at distance ~0 depending on rounding.
bool holds_point(const Collider2D& c, b2Vec2 p) {
  // Distance within which a point counts as on an edge: rounding of coordinates of this size.
  const float on_surface = 1e-5f * std::max(1.0f, std::max(std::fabs(p.x), std::fabs(p.y)));
  for (const b2Fixture* f : Box2DAccess::fixtures(c)) {
    if (f->GetType() != b2Shape::e_edge) {
      if (f->TestPoint(p)) return true;
      continue;
    }
    const auto* e = static_cast<const b2EdgeShape*>(f->GetShape());
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Vec2 a = b2Mul(xf, e->m_vertex1);
    const b2Vec2 ab = b2Mul(xf, e->m_vertex2) - a;
    const float t = b2Clamp(b2Dot(p - a, ab) / b2Dot(ab, ab), 0.0f, 1.0f);
    if (b2DistanceSquared(p, a + t * ab) <= on_surface * on_surface) return true;
  }
  return false;
}

// holds_point for the collider of a fixture that a ray reports. A collider of one polygon or
// circle Box2D has already skipped if it holds the origin; only edges and colliders of several
// shapes are marked for the test, in the fixture's own data, which the ray has just read.
bool ray_starts_in(const b2Fixture* f, b2Vec2 origin) {
  if ((f->GetFilterData().groupIndex & kCheckInside) == 0) return false;
  return holds_point(*collider_of(f), origin);
}

// A problem text without its numbers: the same problem with other numbers (a size animated
// through zero) is not worth another warning.
std::string without_numbers(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') out += ch;
  }
  return out;
}

// Wakes the bodies whose shapes may touch the fixture's (and its own), or the body's. A disabled
// body (one taken out of the simulation, or a static body waiting for its place in the search
// tree, see enable_new_static_bodies) has no box there, and nothing near it to wake before it
// has. Each fixture met counts against `overlaps` (see Physics::kMaxNewOverlaps); the query
// stops when none are left.
void wake_near(b2World& world, b2Fixture& f, std::size_t& overlaps) {
  if (!f.GetBody()->IsEnabled()) return;
  struct Waker final : b2QueryCallback {
    std::size_t* left = nullptr;
    bool ReportFixture(b2Fixture* other) override {
      if (other->GetBody()->GetType() != b2_staticBody) other->GetBody()->SetAwake(true);
      if (*left == 0) return false;
      --*left;
      return true;
    }
  } waker;
  waker.left = &overlaps;
  if (f.GetBody()->GetType() != b2_staticBody) f.GetBody()->SetAwake(true);
  if (overlaps > 0) world.QueryAABB(&waker, f.GetAABB(0));
}

void wake_body_around(b2World& world, b2Body& body, std::size_t& overlaps) {
  for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext()) {
    wake_near(world, *f, overlaps);
  }
}

// The pose of an object as Box2D sees it: world x, y and the rotation about z. False when it is
// not finite (a position or scale of its ancestors too large to compose), which Box2D must
// never see: a body created there aborts the process.
bool object_pose(const SceneObject& o, b2Vec2& pos, float& angle) {
  const Vec3 p = o.transform().position();
  pos = {p.x, p.y};
  angle = o.transform().rotation().angle_z();
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(angle);
}

}  // namespace

// Records Box2D's contact events during a step (Box2D's world is locked then, so nothing else
// may happen) and hears about joints that Box2D destroys with their bodies.
class Physics::ContactRecorder final : public b2ContactListener, public b2DestructionListener {
 public:
  explicit ContactRecorder(Physics& p) : p_(p) {}

  void BeginContact(b2Contact* contact) override {
    Collider2D* a = collider_of(contact->GetFixtureA());
    Collider2D* b = collider_of(contact->GetFixtureB());
    if (a == nullptr || b == nullptr || a == b) return;
    if (passes_platform(*contact, *a, *b)) {
      // Let through until it ends, and not reported: the body is not touching the platform as
      // far as the game is concerned.
      p_.passing_.push_back(contact);
      return;
    }
    // The pair's a is the collider made first.
    const b2Body* body_a = contact->GetFixtureA()->GetBody();
    const b2Body* body_b = contact->GetFixtureB()->GetBody();
    if (b->id() < a->id()) {
      std::swap(a, b);
      std::swap(body_a, body_b);
    }
    std::uint32_t slot = p_.find_pair(a->id(), b->id());
    if (slot == kNone) slot = p_.add_pair(*a, *b);
    PairRecord& r = p_.pairs_[slot];
    if (r.first_link == kNone) {
      // The velocities as the pair meets: after the step the solver has taken the impact out.
      r.begin_velocity = from_b2(body_b->GetLinearVelocity() - body_a->GetLinearVelocity());
    }
    if (p_.add_contact(r, contact)) p_.queue_pair(slot);
  }

  // Conveyors give the contact their speed along the surface (Box2D's friction drives the
  // bodies' relative speed along the contact's tangent toward it; the tangent is the normal, which
  // points from A to B, turned clockwise, so the same speed carries the body clockwise around the
  // conveyor whichever of the two it is). Contacts that pass a one-way platform stay disabled.
  void PreSolve(b2Contact* contact, const b2Manifold*) override {
    if (p_.effectors_.empty()) return;
    if (std::find(p_.passing_.begin(), p_.passing_.end(), contact) != p_.passing_.end()) {
      contact->SetEnabled(false);
      return;
    }
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = collider_of(fa);
    Collider2D* b = collider_of(fb);
    if (a == nullptr || b == nullptr) return;
    if (const ConveyorSurface2D* c = p_.effector_for<ConveyorSurface2D>(*a);
        c != nullptr && c->body_layers().contains(fixture_layer(fb))) {
      contact->SetTangentSpeed(c->speed());
    } else if (const ConveyorSurface2D* d = p_.effector_for<ConveyorSurface2D>(*b);
               d != nullptr && d->body_layers().contains(fixture_layer(fa))) {
      contact->SetTangentSpeed(d->speed());
    }
  }

  // Also called outside the step, when fixtures or bodies are destroyed (and then perhaps by a
  // contact callback, while a record of the pair is open).
  void EndContact(b2Contact* contact) override {
    auto passing = std::find(p_.passing_.begin(), p_.passing_.end(), contact);
    if (passing != p_.passing_.end()) {
      p_.passing_.erase(passing);
      return;
    }
    Collider2D* a = collider_of(contact->GetFixtureA());
    Collider2D* b = collider_of(contact->GetFixtureB());
    if (a == nullptr || b == nullptr || a == b) return;
    if (b->id() < a->id()) std::swap(a, b);
    const std::uint32_t slot = p_.find_pair(a->id(), b->id());
    if (slot == kNone) return;
    if (p_.open_record_ != nullptr && p_.open_record_->pair_ == slot) p_.settle_open_record();
    if (p_.remove_contact(p_.pairs_[slot], contact)) p_.queue_pair(slot);
  }

  void SayGoodbye(b2Joint* joint) override {
    if (auto* j = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer)) {
      Box2DAccess::forget_joint(*j);
      p_.mark_joint_dirty(*j);
    }
  }
  void SayGoodbye(b2Fixture*) override {}

 private:
  // Whether a solid contact that begins now is one a one-way platform lets through: the normal,
  // turned to point from the platform toward the other body, lies outside the platform's arc.
  bool passes_platform(b2Contact& contact, const Collider2D& a, const Collider2D& b) const {
    if (p_.effectors_.empty() || contact.GetFixtureA()->IsSensor() ||
        contact.GetFixtureB()->IsSensor()) {
      return false;
    }
    b2WorldManifold wm;
    contact.GetWorldManifold(&wm);
    const Vec2 n = from_b2(wm.normal);  // from A toward B
    if (const OneWayPlatform2D* p = p_.effector_for<OneWayPlatform2D>(a);
        p != nullptr && p->body_layers().contains(fixture_layer(contact.GetFixtureB())) &&
        !p->solid_from(n)) {
      return true;
    }
    if (const OneWayPlatform2D* p = p_.effector_for<OneWayPlatform2D>(b);
        p != nullptr && p->body_layers().contains(fixture_layer(contact.GetFixtureA())) &&
        !p->solid_from(-n)) {
      return true;
    }
    return false;
  }

  Physics& p_;
};

template <class E>
E* Physics::effector_for(const Collider2D& c) const {
  if (!c.used_by_effector()) return nullptr;
  for (Effector2D* e : effectors_) {
    if (&e->object() != &c.object()) continue;
    if (auto* typed = dynamic_cast<E*>(e)) return typed;
  }
  return nullptr;
}

Physics::Physics(Scene& scene)
    : scene_(&scene),
      world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))),
      recorder_(std::make_unique<ContactRecorder>(*this)) {
  world_->SetContactListener(recorder_.get());
  world_->SetDestructionListener(recorder_.get());
  b2BodyDef def;
  def.type = b2_staticBody;
  ground_ = world_->CreateBody(&def);
  set_gravity(scene.settings().gravity);
  step_duration_ = scene.settings().fixed_step;
}

Physics::~Physics() {
  world_->SetContactListener(nullptr);
  world_->SetDestructionListener(nullptr);
}

std::unique_ptr<SceneWorld> make_scene_physics(Scene& scene, Physics*& physics) {
  auto made = std::make_unique<Physics>(scene);
  physics = made.get();
  return made;
}

void Physics::set_gravity(Vec2 g) {
  if (!is_finite(g)) {
    scene_->log().error("gravity must be finite; it stays as it was");
    return;
  }
  gravity_ = g;
  world_->SetGravity(to_b2(g));
  // Box2D leaves sleeping bodies asleep when gravity changes.
  for (RigidBody2D* b : bodies_) {
    if (b->body_ != nullptr && b->type_ == BodyType::Dynamic) b->body_->SetAwake(true);
  }
}

// [SECTION] Bodies and colliders

RigidBody2D* Physics::nearest_body(SceneObject& o) const {
  for (SceneObject* a = &o; a != nullptr; a = a->parent()) {
    for (const auto& c : a->components()) {
      auto* rb = dynamic_cast<RigidBody2D*>(c.get());
      if (rb != nullptr && rb->is_alive() && rb->body_ != nullptr) return rb;
    }
  }
  return nullptr;
}

void Physics::add_body(RigidBody2D& rb) {
  if (rb.body_ != nullptr) return;
  SceneObject& o = rb.object();
  b2BodyDef def;
  switch (rb.type_) {
    case BodyType::Dynamic:
      def.type = b2_dynamicBody;
      break;
    case BodyType::Kinematic:
      def.type = b2_kinematicBody;
      break;
    case BodyType::Static:
      def.type = b2_staticBody;
      break;
  }
  const bool placed = object_pose(o, def.position, def.angle);
  if (!placed) {
    def.position.SetZero();
    def.angle = 0;
  }
  def.linearVelocity = to_b2(rb.velocity_);
  def.angularVelocity = rb.angular_velocity_ * kDegToRad;
  def.gravityScale = rb.gravity_scale_;
  def.linearDamping = rb.linear_damping_;
  def.angularDamping = rb.angular_damping_;
  def.fixedRotation = rb.freeze_rotation_;
  def.bullet = rb.continuous_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = world_->CreateBody(&def);
  rb.written_position_ = from_b2(def.position);
  rb.written_angle_ = def.angle;
  rb.body_order_ = next_body_order_++;
  rb.taken_out_ = false;
  if (!placed) {
    rb.take_out(
        "stands at a position that is not a finite number (its parents' positions and scales are "
        "too large together); it takes no part in the simulation");
  }
  bodies_.push_back(&rb);
  body_handles_.push_back(rb.body_);
  o.add_physics_user(1);
  reattach_subtree(o);
  rb.apply_mass();
  // Joints waiting for a body get built. Built ones are left alone: rebuilding them would reset
  // their reference angle, and so shift their limits, whenever any body enters the scene.
  std::vector<Ref<HingeJoint2D>> waiting;
  waiting.swap(waiting_joints_);
  for (const Ref<HingeJoint2D>& j : waiting) {
    if (!j) continue;
    j->waiting_ = false;
    mark_joint_dirty(*j);
  }
}

void Physics::wait_for_body(HingeJoint2D& j) {
  if (j.waiting_ || tearing_down_) return;
  j.waiting_ = true;
  waiting_joints_.emplace_back(&j);
}

void Physics::begin_teardown() {
  tearing_down_ = true;
  dirty_objects_.clear();
  dirty_colliders_.clear();
  dirty_joints_.clear();
  waiting_joints_.clear();
}

void Physics::remove_body(RigidBody2D& rb) {
  if (rb.body_ == nullptr) return;
  if (tearing_down_) {
    // The world goes with the scene, and Box2D frees every body with it: nothing to move or
    // destroy one by one (that would cost the square of the number of bodies).
    rb.body_ = nullptr;
    return;
  }
  rb.velocity_ = from_b2(rb.body_->GetLinearVelocity());
  rb.angular_velocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
  // Take the body's colliders off first; live ones move to the next body up, or become static.
  // They lie on the body's object and below it (a collider belongs to its nearest body up).
  std::vector<Collider2D*> moved;
  std::vector<SceneObject*> stack{&rb.object()};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      auto* col = dynamic_cast<Collider2D*>(comp.get());
      if (col != nullptr && col->attached_ && col->body_ == &rb) moved.push_back(col);
    }
    for (auto it = s->children().rbegin(); it != s->children().rend(); ++it) stack.push_back(*it);
  }
  for (Collider2D* col : moved) detach_collider(*col);
  world_->DestroyBody(rb.body_);  // destroys its joints, telling them through SayGoodbye
  rb.body_ = nullptr;
  const auto at = std::find(bodies_.begin(), bodies_.end(), &rb);
  if (at != bodies_.end()) {
    body_handles_.erase(body_handles_.begin() + (at - bodies_.begin()));
    bodies_.erase(at);
  }
  rb.object().add_physics_user(-1);
  for (Collider2D* col : moved) {
    if (col->is_alive() && col->is_active_and_enabled() && col->object().is_alive()) {
      attach_collider(*col);
    }
  }
}

// Enabled at the next sync, with every static body made since, in a spatial order (see
// enable_new_static_bodies).
void Physics::make_static_body(Collider2D& c, b2Vec2 pos, float angle) {
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = pos;
  def.angle = angle;
  def.enabled = false;
  c.static_body_ = world_->CreateBody(&def);
  new_statics_.emplace_back(&c);
}

void Physics::attach_collider(Collider2D& c) {
  if (c.attached_) return;
  c.attached_ = true;
  c.body_ = nearest_body(c.object());
  c.object().add_physics_user(1);
  if (scene_->finishing_load()) {
    // The loaded scene's components may still set the shape up (a shape collider writes its
    // outline in its enable): the shape is built at the end of the load, in the order the
    // colliders came, so a shape made while loading gives the world a stored one would. The
    // collider's own static body is made now, where it would have been.
    // One beyond the floats gets none (rebuild_collider says so): Box2D aborts on it.
    b2Vec2 pos;
    float angle;
    if (c.body_ == nullptr && c.static_body_ == nullptr && object_pose(c.object(), pos, angle)) {
      make_static_body(c, pos, angle);
    }
    mark_collider_dirty(c);
    return;
  }
  rebuild_collider(c);
}

void Physics::detach_collider(Collider2D& c) {
  if (!c.attached_) return;
  if (tearing_down_) {
    c.fixtures_.clear();
    c.parts_.clear();
    c.static_body_ = nullptr;
    c.body_ = nullptr;
    c.attached_ = false;
    return;
  }
  b2Body* b = c.body_ ? c.body_->body_ : c.static_body_;
  if (b != nullptr) {
    for (b2Fixture* f : c.fixtures_) b->DestroyFixture(f);  // ends its contacts at once
  }
  c.fixtures_.clear();
  c.parts_.clear();
  if (c.static_body_ != nullptr) {
    world_->DestroyBody(c.static_body_);
    c.static_body_ = nullptr;
  }
  if (c.body_ != nullptr) c.body_->apply_mass();
  c.body_ = nullptr;
  c.attached_ = false;
  c.object().add_physics_user(-1);
}

void Physics::reattach_subtree(SceneObject& o) {
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      auto* col = dynamic_cast<Collider2D*>(comp.get());
      if (col == nullptr || !col->attached_) continue;
      if (nearest_body(*s) != col->body_) {
        detach_collider(*col);
        attach_collider(*col);
      }
    }
    for (SceneObject* ch : s->children()) stack.push_back(ch);
  }
}

void Physics::hierarchy_changed(SceneObject& o) {
  reattach_subtree(o);
  mark_transform_dirty(o);
}

void Physics::mark_transform_dirty(SceneObject& o) {
  if (o.physics_dirty_ || tearing_down_) return;
  o.physics_dirty_ = true;
  dirty_objects_.emplace_back(&o);
}

void Physics::mark_collider_dirty(Collider2D& c) {
  if (c.queued_ || !c.attached_ || tearing_down_) return;
  c.queued_ = true;
  dirty_colliders_.emplace_back(&c);
}

void Physics::mark_joint_dirty(HingeJoint2D& j) {
  if (j.queued_ || tearing_down_) return;
  j.queued_ = true;
  dirty_joints_.emplace_back(&j);
}

void Physics::remove_joint(HingeJoint2D& j) {
  if (j.joint_ != nullptr) {
    if (!tearing_down_) world_->DestroyJoint(j.joint_);
    j.joint_ = nullptr;
  }
}

void Physics::sync_subtree(SceneObject& root) {
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (!s->is_alive() || s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      if (!comp->is_alive()) continue;
      if (auto* rb = dynamic_cast<RigidBody2D*>(comp.get());
          rb != nullptr && rb->body_ != nullptr) {
        b2Vec2 pos;
        float angle;
        if (!object_pose(*s, pos, angle)) {
          // Moved where no number reaches: it stays where it was, out of the simulation.
          rb->take_out(
              "was moved to a position that is not a finite number; it stays where it last "
              "stood, out of the simulation");
        } else if (!(pos == rb->body_->GetPosition()) || angle != rb->body_->GetAngle()) {
          // Box2D wakes nothing for a move, and a static body never wakes what touches it:
          // bodies asleep on this one would float where it was, or stay sunk in it where it is.
          wake_body_around(*world_, *rb->body_, overlaps_left_);
          rb->body_->SetTransform(pos, angle);
          wake_body_around(*world_, *rb->body_, overlaps_left_);
          if (rb->type_ != BodyType::Static) rb->body_->SetAwake(true);
          rb->written_position_ = from_b2(pos);
          rb->written_angle_ = angle;
        } else {
          rb->written_position_ = from_b2(pos);
          rb->written_angle_ = angle;
        }
      } else if (auto* col = dynamic_cast<Collider2D*>(comp.get())) {
        mark_collider_dirty(*col);
      }
    }
    for (SceneObject* ch : s->children()) stack.push_back(ch);
  }
}

void Physics::apply_pending() {
  // A contact callback that moves or rebuilds something before it reads its contact points
  // still gets them as the step left them.
  settle_open_record();
  // Index loops: a rebuild can queue more work.
  for (std::size_t i = 0; i < dirty_objects_.size(); ++i) {
    SceneObject* o = dirty_objects_[i].get();
    if (o == nullptr) continue;
    o->physics_dirty_ = false;
    sync_subtree(*o);
  }
  dirty_objects_.clear();
  for (std::size_t i = 0; i < dirty_colliders_.size(); ++i) {
    Collider2D* c = dirty_colliders_[i].get();
    if (c == nullptr) continue;
    c->queued_ = false;
    if (c->attached_) rebuild_collider(*c);
  }
  dirty_colliders_.clear();
  for (std::size_t i = 0; i < dirty_joints_.size(); ++i) {
    HingeJoint2D* j = dirty_joints_[i].get();
    if (j == nullptr) continue;
    j->queued_ = false;
    j->build();
  }
  dirty_joints_.clear();
  enable_new_static_bodies();
}

namespace {

// The 16 bits of v spread to the even bits of the result.
std::uint32_t spread_bits(std::uint32_t v) {
  v &= 0xFFFFu;
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// 0 to 65535 for `v` from `lo` to `hi`.
std::uint32_t grid_cell(float v, float lo, float hi) {
  if (!(hi > lo)) return 0;
  const float t = (v - lo) / (hi - lo);
  if (!(t > 0)) return 0;
  return t >= 1 ? 0xFFFFu : static_cast<std::uint32_t>(t * 65535.0f);
}

}  // namespace

// Box2D builds its search tree by inserting each shape where it fits best among those already
// there, so the order of insertion shapes the tree: shapes given in the order of a scene file,
// which has nothing to do with where they are, make a tree whose boxes overlap more, and every
// ray and box query pays for it. The static bodies made since the last sync (a whole level as it
// loads, or the colliders a frame adds) are made disabled and enter the tree here, together, in
// the Morton order of their centres (the order of a curve that visits nearby places one after
// the other), ties by creation. Only Box2D sees this order: contacts, hooks and query ties stay
// in creation order (see deliver_contacts and raycast).
void Physics::enable_new_static_bodies() {
  if (new_statics_.empty()) return;
  static_order_.clear();
  Vec2 lo{kInfinity, kInfinity}, hi{-kInfinity, -kInfinity};
  for (const Ref<Collider2D>& ref : new_statics_) {
    Collider2D* c = ref.get();
    if (c == nullptr || c->static_body_ == nullptr || c->static_body_->IsEnabled()) continue;
    const b2Transform& xf = c->static_body_->GetTransform();
    b2AABB box;
    box.lowerBound = box.upperBound = xf.p;
    bool first = true;
    for (const b2Fixture* f : c->fixtures_) {
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB part;
        f->GetShape()->ComputeAABB(&part, xf, child);
        if (first) {
          box = part;
          first = false;
        } else {
          box.Combine(part);
        }
      }
    }
    Vec2 centre = from_b2(box.GetCenter());
    if (!is_finite(centre)) centre = {};
    lo = {std::min(lo.x, centre.x), std::min(lo.y, centre.y)};
    hi = {std::max(hi.x, centre.x), std::max(hi.y, centre.y)};
    static_order_.push_back({0, c->id(), c, centre});
  }
  new_statics_.clear();
  for (StaticEntry& e : static_order_) {
    e.code = spread_bits(grid_cell(e.centre.x, lo.x, hi.x)) |
             spread_bits(grid_cell(e.centre.y, lo.y, hi.y)) << 1;
  }
  std::sort(static_order_.begin(), static_order_.end(),
            [](const StaticEntry& x, const StaticEntry& y) {
              return x.code != y.code ? x.code < y.code : x.id < y.id;
            });
  for (const StaticEntry& e : static_order_) {
    // A collider listed twice (detached and attached again) is enabled once.
    Collider2D& c = *e.collider;
    if (c.static_body_->IsEnabled()) continue;
    // Counted as they enter the search tree (each meets the ones before it): beyond the budget
    // a static collider gets no shape, as in rebuild_collider.
    if (overlaps_left_ == 0) {
      refuse_crowded_shape(c, *c.static_body_);
      continue;
    }
    c.static_body_->SetEnabled(true);
    // What sleeps where a new shape appears wakes, as for any other change of shape.
    wake_around(c);
  }
}

void Physics::refuse_crowded_shape(Collider2D& c, b2Body& body) {
  // Box2D pairs every two overlapping shapes before it looks at them, in memory of its own:
  // colliders piled on one another by the thousand would fill the machine.
  for (b2Fixture* f : c.fixtures_) body.DestroyFixture(f);
  c.fixtures_.clear();
  c.parts_.clear();
  if (c.body_ != nullptr) c.body_->apply_mass();
  scene_->log().once(LogLevel::Error, &c,
                     c.object().path() + ": " + std::string(c.type_name()) +
                         " gets no shape: more than " + std::to_string(kMaxNewOverlaps) +
                         " pairs of colliders came to overlap since the last physics step; it "
                         "collides with nothing until its shape or place changes");
}

float ShapeFrame::radius_scale() const { return std::max(axis_x.length(), axis_y.length()); }

void Physics::rebuild_collider(Collider2D& c) {
  SceneObject& o = c.object();
  b2Body* body = nullptr;
  bool moved = false;
  if (c.body_ != nullptr) {
    body = c.body_->body_;
  } else {
    b2Vec2 pos;
    float angle;
    if (!object_pose(o, pos, angle)) {
      if (c.static_body_ != nullptr) {
        for (b2Fixture* f : c.fixtures_) c.static_body_->DestroyFixture(f);
        c.fixtures_.clear();
        c.parts_.clear();
      }
      const std::string problem = "stands at a position that is not a finite number";
      if (problem != c.last_problem_) {
        scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem +
                                  "; it collides with nothing until this changes",
                              &c);
        c.last_problem_ = problem;
      }
      return;
    }
    if (c.static_body_ == nullptr) {
      make_static_body(c, pos, angle);
    } else if (!(pos == c.static_body_->GetPosition()) || angle != c.static_body_->GetAngle()) {
      wake_around(c);  // bodies asleep on it where it was
      c.static_body_->SetTransform(pos, angle);
      moved = true;
    }
    body = c.static_body_;
  }
  if (body == nullptr) return;

  // The affine map from the collider object's local points into the body frame.
  const b2Transform& xf = body->GetTransform();
  const ShapeFrame frame = ShapeFrame::of([&](Vec2 local) {
    const Vec3 w = o.transform().transform_point(Vec3(local, 0));
    return from_b2(b2MulT(xf, b2Vec2(w.x, w.y)));
  });

  std::vector<ShapePart> parts;
  std::string problem;
  if (!c.usable_parts(frame, parts, problem)) {
    if (without_numbers(problem) != without_numbers(c.last_problem_)) {
      scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem +
                                "; it collides with nothing until this changes",
                            &c);
      c.last_problem_ = problem;
    }
    for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    c.parts_.clear();
    if (c.body_ != nullptr) c.body_->apply_mass();
    return;
  }
  // A shape the physics takes simplified warns once too, and again only when that changes.
  if (!problem.empty() && without_numbers(problem) != without_numbers(c.last_problem_)) {
    scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem, &c);
  }
  c.last_problem_ = problem;
  if (parts == c.parts_ && c.fixtures_.size() == parts.size()) {
    if (moved) wake_around(c);
    return;
  }

  if (overlaps_left_ == 0) {
    refuse_crowded_shape(c, *body);
    return;
  }
  wake_around(c);  // bodies asleep on the old shape, which may shrink away from under them
  const float friction = c.material_ ? c.material_->friction : 0.4f;
  const float bounciness = c.material_ ? c.material_->bounciness : 0.0f;
  bool same_layout = c.fixtures_.size() == parts.size();
  for (std::size_t i = 0; same_layout && i < parts.size(); ++i) {
    same_layout = parts[i].kind == c.parts_[i].kind;
  }
  if (same_layout) {
    // Change the shapes in place: the Box2D contacts survive, so a collider that is refitted
    // every step keeps its contacts instead of ending and beginning them again.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const ShapePart& p = parts[i];
      b2Shape* s = c.fixtures_[i]->GetShape();
      switch (p.kind) {
        case ShapePart::Kind::Circle: {
          auto* cs = static_cast<b2CircleShape*>(s);
          cs->m_p = to_b2(p.v[0]);
          cs->m_radius = p.radius;
          break;
        }
        case ShapePart::Kind::Polygon: {
          b2Vec2 pts[8];
          for (int k = 0; k < p.count; ++k) pts[k] = to_b2(p.v[k]);
          static_cast<b2PolygonShape*>(s)->Set(pts, p.count);
          break;
        }
        case ShapePart::Kind::Edge:
          static_cast<b2EdgeShape*>(s)->SetTwoSided(to_b2(p.v[0]), to_b2(p.v[1]));
          break;
      }
    }
    // Moves the broad-phase boxes of the changed shapes.
    body->SetTransform(body->GetPosition(), body->GetAngle());
  } else {
    for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    for (const ShapePart& p : parts) {
      b2CircleShape circle;
      b2PolygonShape polygon;
      b2EdgeShape edge;
      b2FixtureDef def;
      switch (p.kind) {
        case ShapePart::Kind::Circle:
          circle.m_p = to_b2(p.v[0]);
          circle.m_radius = p.radius;
          def.shape = &circle;
          break;
        case ShapePart::Kind::Polygon: {
          b2Vec2 pts[8];
          for (int k = 0; k < p.count; ++k) pts[k] = to_b2(p.v[k]);
          polygon.Set(pts, p.count);
          def.shape = &polygon;
          break;
        }
        case ShapePart::Kind::Edge:
          edge.SetTwoSided(to_b2(p.v[0]), to_b2(p.v[1]));
          def.shape = &edge;
          break;
      }
      // Density 0: the layer sets each body's mass itself (see RigidBody2D::apply_mass), and
      // Box2D's own recomputation after fixture changes then never sees a degenerate shape.
      def.density = 0;
      def.friction = friction;
      def.restitution = bounciness;
      def.isSensor = c.is_trigger_;
      def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
      // See fixture_layer and ray_starts_in.
      def.filter.groupIndex =
          fixture_group(o.layer(), parts.size() > 1 || p.kind == ShapePart::Kind::Edge);
      c.fixtures_.push_back(body->CreateFixture(&def));
    }
  }
  c.parts_ = std::move(parts);
  if (c.body_ != nullptr) c.body_->apply_mass();
  wake_around(c);
}

void Physics::object_layer_changed(SceneObject& o) {
  for (const auto& comp : o.components()) {
    auto* c = dynamic_cast<Collider2D*>(comp.get());
    if (c == nullptr) continue;
    for (b2Fixture* f : c->fixtures_) {
      b2Filter filter = f->GetFilterData();
      filter.groupIndex = fixture_group(o.layer(), (filter.groupIndex & kCheckInside) != 0);
      f->SetFilterData(filter);
    }
  }
}

void Physics::collider_trigger_changed(Collider2D& c) {
  for (b2Fixture* f : c.fixtures_) f->SetSensor(c.is_trigger_);
  // Box2D re-evaluates a contact only while one of its bodies is awake, and fires nothing for
  // the switch; the pair delivery sees the new kind after the next step, when it looks at every
  // pair.
  wake_around(c);
  listeners_changed_ = true;
}

void Physics::wake_around(Collider2D& c) {
  for (b2Fixture* f : c.fixtures_) wake_near(*world_, *f, overlaps_left_);
}

bool Physics::collider_touches(const Collider2D& c, LayerMask mask) {
  sync();
  struct Overlap final : b2QueryCallback {
    const b2Fixture* self = nullptr;
    LayerMask mask;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
      if (f->GetBody() == self->GetBody()) return true;
      Collider2D* other = collider_of(f);
      if (other == nullptr || !mask.contains(fixture_layer(f))) return true;
      if (b2TestOverlap(self->GetShape(), 0, f->GetShape(), 0, self->GetBody()->GetTransform(),
                        f->GetBody()->GetTransform())) {
        found = true;
        return false;
      }
      return true;
    }
  } q;
  q.mask = mask;
  for (const b2Fixture* f : c.fixtures_) {
    if (!f->GetBody()->IsEnabled()) return false;
    q.self = f;
    world_->QueryAABB(&q, f->GetAABB(0));
    if (q.found) return true;
  }
  return false;
}

// [SECTION] Step and contacts

void Physics::body_moves(RigidBody2D& body) {
  body.move_listed_ = true;
  moving_bodies_.emplace_back(&body);
}

void Physics::body_has_forces(RigidBody2D& body) {
  body.forces_listed_ = true;
  forced_bodies_.emplace_back(&body);
}

void Physics::step(float dt) {
  step_duration_ = dt;
  sync();
  apply_force_zones();
  if (bodies_.size() > pair_storage_bodies_) reserve_pair_storage();
  // Moves in the order of the bodies: a move that jumps sets Box2D's transform, and the order
  // of those changes is the order in which Box2D looks for new contacts.
  if (moving_bodies_.size() > 1) {
    std::sort(moving_bodies_.begin(), moving_bodies_.end(),
              [](const Ref<RigidBody2D>& x, const Ref<RigidBody2D>& y) {
                const long ox = x ? x->body_order_ : -1, oy = y ? y->body_order_ : -1;
                return ox < oy;
              });
  }
  for (const Ref<RigidBody2D>& b : moving_bodies_) {
    if (b) b->before_step(dt);
  }
  // Box2D puts a body to sleep at the end of the step that still moved it, so the poses to write
  // back are those of the bodies awake before the step or after it.
  awake_before_.resize(body_handles_.size());
  for (std::size_t i = 0; i < body_handles_.size(); ++i) {
    awake_before_[i] = body_handles_[i]->IsAwake();
  }
  in_step_ = true;
  world_->Step(dt, 8, 3);
  in_step_ = false;
  restore_static_bodies();
  // Moving bodies whose numbers stopped being finite are taken out in write_pose.
  for (const Ref<RigidBody2D>& b : forced_bodies_) {
    if (b) {
      b->forget_forces();
      b->forces_listed_ = false;
    }
  }
  forced_bodies_.clear();
  // A body whose move waits for it to be enabled again keeps its place in the list.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < moving_bodies_.size(); ++i) {
    RigidBody2D* b = moving_bodies_[i].get();
    if (b == nullptr) continue;
    b->end_move();
    if (b->has_move_) {
      moving_bodies_[kept++] = moving_bodies_[i];
    } else {
      b->move_listed_ = false;
    }
  }
  moving_bodies_.resize(kept);
  // Only bodies awake during the step have moved. Their Box2D bodies sit side by side in one
  // list, so the sleeping ones cost two flag tests each.
  for (std::size_t i = 0; i < body_handles_.size(); ++i) {
    if (awake_before_[i] || body_handles_[i]->IsAwake()) bodies_[i]->write_pose();
  }
  deliver_contacts();
  // Contact callbacks may have moved or changed things; apply that before anything queries.
  sync();
  tell_step_watchers();
  overlaps_left_ = kMaxNewOverlaps;
}

void Physics::restore_static_bodies() {
  // Box2D's solver moves a static body by its inverse mass, 0, times the impulse: a body that
  // blew up (an infinite impulse) leaves every static body it touches at 0 x infinity, NaN, and
  // the next island solved in the step then blows up on it. Static bodies never move, so each
  // goes back to its own pose at rest; the moving bodies that went with them are taken out after
  // this.
  auto finite = [](const b2Body& b) {
    const b2Vec2 p = b.GetPosition(), v = b.GetLinearVelocity();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(b.GetAngle()) &&
           std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(b.GetAngularVelocity());
  };
  for (b2Body* b = world_->GetBodyList(); b != nullptr; b = b->GetNext()) {
    if (b->GetType() != b2_staticBody || finite(*b)) continue;
    b2Vec2 pos(0, 0);  // the ground body of joints to the world
    float angle = 0;
    if (auto* rb = reinterpret_cast<RigidBody2D*>(b->GetUserData().pointer)) {
      pos = to_b2(rb->written_position_);
      angle = rb->written_angle_;
    } else if (b->GetFixtureList() != nullptr) {
      if (Collider2D* c = collider_of(b->GetFixtureList()); c != nullptr) {
        if (!object_pose(c->object(), pos, angle)) {
          pos.SetZero();
          angle = 0;
        }
      }
    }
    b->SetTransform(pos, angle);
    // Box2D ignores a velocity set on a static body, yet integrates the one it has: a NaN left
    // there would move the body to NaN again in every step. Only a change of type clears it
    // (the body's contacts start again).
    b->SetType(b2_kinematicBody);
    b->SetType(b2_staticBody);
  }
}

// [SECTION] Effectors and step watchers

void Physics::add_effector(Effector2D& e) {
  if (std::find(effectors_.begin(), effectors_.end(), &e) == effectors_.end()) {
    effectors_.push_back(&e);
  }
}

void Physics::remove_effector(Effector2D& e) {
  effectors_.erase(std::remove(effectors_.begin(), effectors_.end(), &e), effectors_.end());
}

void Physics::add_step_watcher(StepWatcher& w) {
  if (std::find(step_watchers_.begin(), step_watchers_.end(), &w) == step_watchers_.end()) {
    step_watchers_.push_back(&w);
  }
}

void Physics::remove_step_watcher(StepWatcher& w) {
  step_watchers_.erase(std::remove(step_watchers_.begin(), step_watchers_.end(), &w),
                       step_watchers_.end());
}

void Physics::apply_force_zones() {
  struct Overlaps final : b2QueryCallback {
    const b2Fixture* zone = nullptr;
    LayerMask mask;
    std::vector<RigidBody2D*>* bodies = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      b2Body* body = f->GetBody();
      if (body == zone->GetBody() || body->GetType() != b2_dynamicBody) return true;
      if (collider_of(f) == nullptr || !mask.contains(fixture_layer(f))) return true;
      auto* rb = reinterpret_cast<RigidBody2D*>(body->GetUserData().pointer);
      if (rb == nullptr || std::find(bodies->begin(), bodies->end(), rb) != bodies->end()) {
        return true;
      }
      if (b2TestOverlap(zone->GetShape(), 0, f->GetShape(), 0, zone->GetBody()->GetTransform(),
                        body->GetTransform())) {
        bodies->push_back(rb);
      }
      return true;
    }
  } q;
  for (Effector2D* e : effectors_) {
    auto* zone = dynamic_cast<ForceZone2D*>(e);
    if (zone == nullptr) continue;
    zone_scratch_.clear();
    q.mask = zone->body_layers();
    q.bodies = &zone_scratch_;
    for (const auto& comp : zone->object().components()) {
      auto* c = dynamic_cast<Collider2D*>(comp.get());
      if (c == nullptr || !c->is_alive() || !c->used_by_effector()) continue;
      for (const b2Fixture* f : c->fixtures_) {
        // A zone on a body taken out of the simulation has no place in the search tree.
        if (!f->GetBody()->IsEnabled()) continue;
        q.zone = f;
        world_->QueryAABB(&q, f->GetAABB(0));
      }
    }
    // Once per body and zone, however many of the zone's colliders it overlaps.
    for (RigidBody2D* rb : zone_scratch_) {
      b2Body* body = rb->body_;
      Vec2 force = zone->force_at(from_b2(body->GetWorldCenter()));
      force -= from_b2(body->GetLinearVelocity()) * (zone->drag() * body->GetMass());
      if (is_finite(force)) body->ApplyForceToCenter(to_b2(force), true);
    }
  }
}

bool Physics::in_contact(const Collider2D& c) const {
  for (const PairRecord& r : pairs_) {
    if (!r.in_use || r.delivered == PairRecord::State::None || !r.a || !r.b) continue;
    if (r.a.get() == &c || r.b.get() == &c) return true;
  }
  return false;
}

bool Physics::any_in_contact(const std::vector<const Collider2D*>& colliders) const {
  return std::any_of(colliders.begin(), colliders.end(), [&](const Collider2D* c) {
    return std::binary_search(touching_.begin(), touching_.end(), c);
  });
}

void Physics::tell_step_watchers() {
  if (step_watchers_.empty()) return;
  touching_.clear();
  for (const PairRecord& r : pairs_) {
    if (!r.in_use || r.delivered == PairRecord::State::None || !r.a || !r.b) continue;
    touching_.push_back(r.a.get());
    touching_.push_back(r.b.get());
  }
  std::sort(touching_.begin(), touching_.end());
  // Index loop: a watcher is game code and may add or remove watchers.
  for (std::size_t i = 0; i < step_watchers_.size(); ++i) {
    step_watchers_[i]->after_physics_step(*this);
  }
}

// [SECTION] Touching pairs

namespace {

std::size_t pair_hash(std::uint64_t id_a, std::uint64_t id_b) {
  std::uint64_t h = id_a * 0x9E3779B97F4A7C15ull ^ id_b * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

}  // namespace

// Room for the pairs that the bodies may make (a box in a pile touches about three others), so
// that a pile forming step by step allocates nothing; reserved again when the bodies have grown
// by half. Beyond it the lists grow as lists do.
void Physics::reserve_pair_storage() {
  constexpr std::size_t kPairsPerBody = 3;
  pair_storage_bodies_ = bodies_.size() + bodies_.size() / 2;
  const std::size_t n = kPairsPerBody * pair_storage_bodies_;
  for (auto* list : {&free_pairs_, &ordered_pairs_, &changed_pairs_, &staying_pairs_, &visit_,
                     &merge_scratch_, &late_changes_}) {
    list->reserve(n);
  }
  pairs_.reserve(n);
  links_.reserve(n);
  if (pair_table_.size() < 2 * n) rebuild_pair_table(2 * n);
}

void Physics::rebuild_pair_table(std::size_t at_least) {
  std::size_t size = 64;
  while (size < at_least) size *= 2;
  pair_table_.assign(size, kNone);
  for (std::uint32_t slot = 0; slot < pairs_.size(); ++slot) {
    if (!pairs_[slot].in_use) continue;
    std::size_t i = pair_hash(pairs_[slot].id_a, pairs_[slot].id_b) & (size - 1);
    while (pair_table_[i] != kNone) i = (i + 1) & (size - 1);
    pair_table_[i] = slot;
  }
}

std::uint32_t Physics::find_pair(std::uint64_t id_a, std::uint64_t id_b) const {
  if (pair_table_.empty()) return kNone;
  const std::size_t mask = pair_table_.size() - 1;
  for (std::size_t i = pair_hash(id_a, id_b) & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = pair_table_[i];
    if (slot == kNone) return kNone;
    if (pairs_[slot].id_a == id_a && pairs_[slot].id_b == id_b) return slot;
  }
}

std::uint32_t Physics::add_pair(Collider2D& a, Collider2D& b) {
  // The table stays at most half full; growing it is the only time it allocates.
  if (2 * (pairs_in_use_ + 1) > pair_table_.size()) rebuild_pair_table(2 * pair_table_.size());
  std::uint32_t slot;
  if (!free_pairs_.empty()) {
    slot = free_pairs_.back();
    free_pairs_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(pairs_.size());
    pairs_.emplace_back();
  }
  PairRecord& r = pairs_[slot];
  r.id_a = a.id();
  r.id_b = b.id();
  r.a.reset(&a);
  r.b.reset(&b);
  r.first_link = kNone;
  r.delivered = PairRecord::State::None;
  r.in_use = true;
  r.queued = r.ordered = r.stays = false;
  r.begin_velocity = {};
  const std::size_t mask = pair_table_.size() - 1;
  std::size_t i = pair_hash(r.id_a, r.id_b) & mask;
  while (pair_table_[i] != kNone) i = (i + 1) & mask;
  pair_table_[i] = slot;
  ++pairs_in_use_;
  return slot;
}

void Physics::free_pair(std::uint32_t slot) {
  PairRecord& r = pairs_[slot];
  const std::size_t mask = pair_table_.size() - 1;
  std::size_t i = pair_hash(r.id_a, r.id_b) & mask;
  while (pair_table_[i] != slot) i = (i + 1) & mask;
  // Backward-shift deletion: entries after the hole that may sit in it move up, so that every
  // search still ends at the first empty entry.
  for (std::size_t j = (i + 1) & mask; pair_table_[j] != kNone; j = (j + 1) & mask) {
    const std::uint32_t moved = pair_table_[j];
    const std::size_t home = pair_hash(pairs_[moved].id_a, pairs_[moved].id_b) & mask;
    // The entry at j may fill the hole at i unless its home lies in (i, j], cyclically.
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!stays) {
      pair_table_[i] = moved;
      i = j;
    }
  }
  pair_table_[i] = kNone;
  for (std::uint32_t l = r.first_link; l != kNone;) {
    const std::uint32_t next = links_[l].next;
    links_[l].next = free_link_;
    free_link_ = l;
    l = next;
  }
  if (r.queued) {
    // Queued by a callback of this delivery: the pair was delivered in it after all.
    changed_pairs_.erase(std::remove(changed_pairs_.begin(), changed_pairs_.end(), slot),
                         changed_pairs_.end());
  }
  r.first_link = kNone;
  r.a.reset();
  r.b.reset();
  r.in_use = r.queued = r.stays = false;
  // Left in ordered_pairs_ until the delivery ends (see deliver_contacts).
  freed_in_pass_ = true;
  free_pairs_.push_back(slot);
  --pairs_in_use_;
}

void Physics::queue_pair(std::uint32_t slot) {
  if (delivering_) late_changes_.push_back(slot);
  PairRecord& r = pairs_[slot];
  if (r.queued) return;
  r.queued = true;
  changed_pairs_.push_back(slot);
}

bool Physics::add_contact(PairRecord& r, b2Contact* contact) {
  std::uint32_t* end = &r.first_link;
  for (; *end != kNone; end = &links_[*end].next) {
    if (links_[*end].contact == contact) return false;
  }
  std::uint32_t l;
  if (free_link_ != kNone) {
    l = free_link_;
    free_link_ = links_[l].next;
  } else {
    l = static_cast<std::uint32_t>(links_.size());
    // `end` may point into links_, which is about to grow.
    const bool at_head = end == &r.first_link;
    const std::ptrdiff_t at = at_head ? 0 : reinterpret_cast<ContactLink*>(end) - links_.data();
    links_.emplace_back();
    if (!at_head) end = &links_[static_cast<std::size_t>(at)].next;
  }
  links_[l] = {contact, kNone};
  *end = l;
  return true;
}

bool Physics::remove_contact(PairRecord& r, b2Contact* contact) {
  for (std::uint32_t* at = &r.first_link; *at != kNone; at = &links_[*at].next) {
    const std::uint32_t l = *at;
    if (links_[l].contact != contact) continue;
    *at = links_[l].next;
    links_[l].next = free_link_;
    free_link_ = l;
    return true;
  }
  return false;
}

// [SECTION] Contact delivery

const std::vector<ContactPoint2D>& Collision2D::contacts() const {
  if (source_ != nullptr) source_->fill_contacts(*this);
  return contacts_;
}

Collision2D::Collision2D(const Collision2D& o)
    : collider(o.collider),
      other_collider(o.other_collider),
      other_body(o.other_body),
      relative_velocity(o.relative_velocity),
      contacts_(o.contacts()) {}

Collision2D& Collision2D::operator=(const Collision2D& o) {
  if (this == &o) return *this;
  collider = o.collider;
  other_collider = o.other_collider;
  other_body = o.other_body;
  relative_velocity = o.relative_velocity;
  contacts_ = o.contacts();
  source_ = nullptr;
  return *this;
}

void Physics::fill_contacts(const Collision2D& record) {
  record.source_ = nullptr;
  record.contacts_.clear();
  const PairRecord& r = pairs_[record.pair_];
  for (std::uint32_t l = r.first_link; l != kNone; l = links_[l].next) {
    b2Contact* k = links_[l].contact;
    if (!k->IsTouching()) continue;
    b2WorldManifold wm;
    k->GetWorldManifold(&wm);
    const bool self_is_a = collider_of(k->GetFixtureA()) == record.collider;
    const Vec2 n = self_is_a ? from_b2(wm.normal) : -from_b2(wm.normal);
    for (int i = 0; i < k->GetManifold()->pointCount; ++i) {
      record.contacts_.push_back({from_b2(wm.points[i]), n, wm.separations[i]});
    }
  }
}

// Delivers one side of a pair to the components of `self`'s object; returns whether one of them
// listens for stays. A record's contacts are read from the pair's live list when asked for: a
// callback of the other side may have destroyed some of them. `relative_velocity` is null to
// use the bodies' velocities now.
bool Physics::deliver_side(Collider2D& self, Collider2D& other, bool trigger, Phase phase,
                           std::uint32_t slot, const Vec2* relative_velocity,
                           Collision2D& scratch) {
  SceneObject& o = self.object();
  if (!o.is_alive() || !o.active_in_hierarchy() || !self.is_alive() || !other.is_alive()) {
    return false;
  }
  bool stays = false;
  targets_.clear();
  for (const auto& c : o.components()) {
    if (!c->receives_contacts()) continue;
    const bool listens_for_stays = c->receives_stays();
    stays |= listens_for_stays && c->is_active_and_enabled();
    if (phase != Phase::Stay || listens_for_stays) targets_.push_back(c.get());
  }
  if (targets_.empty()) return stays;  // a plain body: no record to build
  if (!trigger) {
    scratch.collider = &self;
    scratch.other_collider = &other;
    scratch.other_body = other.attached_body();
    if (relative_velocity != nullptr) {
      scratch.relative_velocity = *relative_velocity;
    } else {
      const Vec2 v_self = self.attached_body() ? self.attached_body()->velocity() : Vec2{};
      const Vec2 v_other = other.attached_body() ? other.attached_body()->velocity() : Vec2{};
      scratch.relative_velocity = v_other - v_self;
    }
    scratch.contacts_.clear();
    scratch.source_ = this;
    scratch.pair_ = slot;
    open_record_ = &scratch;
  }
  // The components gathered before the calls: one that a callback enables is called too, one
  // that it adds hears from the next delivery on.
  for (Component* c : targets_) {
    if (!c->is_alive() || !c->is_active_and_enabled()) continue;
    if (!other.is_alive()) break;
    if (trigger) {
      switch (phase) {
        case Phase::Begin:
          c->on_trigger_begin(other);
          break;
        case Phase::Stay:
          c->on_trigger_stay(other);
          break;
        case Phase::End:
          c->on_trigger_end(other);
          break;
      }
    } else {
      switch (phase) {
        case Phase::Begin:
          c->on_collision_begin(scratch);
          break;
        case Phase::Stay:
          c->on_collision_stay(scratch);
          break;
        case Phase::End:
          c->on_collision_end(scratch);
          break;
      }
    }
  }
  scratch.source_ = nullptr;
  open_record_ = nullptr;
  return stays;
}

void Physics::deliver_pair(std::uint32_t slot, Collision2D& scratch) {
  using State = PairRecord::State;
  PairRecord& r = pairs_[slot];
  if (!r.in_use) return;
  Collider2D* a = r.a.get();
  Collider2D* b = r.b.get();
  State want = State::None;
  if (a != nullptr && b != nullptr && r.first_link != kNone) {
    want = (a->is_trigger() || b->is_trigger()) ? State::Trigger : State::Collision;
  }
  const State had = r.delivered;
  r.delivered = want;
  bool stays = false;
  // A pair whose collider was destroyed ends without callbacks: there is no other collider
  // left to pass.
  if (a != nullptr && b != nullptr) {
    // A new pair reports the velocities it met with; one that only switched kind, those now.
    const Vec2 met_a = r.begin_velocity, met_b = -r.begin_velocity;
    const bool met = had == State::None;
    auto both = [&](State kind, Phase phase) {
      const bool impact = met && phase == Phase::Begin;
      stays = deliver_side(*a, *b, kind == State::Trigger, phase, slot, impact ? &met_a : nullptr,
                           scratch);
      stays |= deliver_side(*b, *a, kind == State::Trigger, phase, slot, impact ? &met_b : nullptr,
                            scratch);
    };
    if (had != State::None && had != want) both(had, Phase::End);
    if (want != State::None) both(want, had == want ? Phase::Stay : Phase::Begin);
  }
  // `r` still names the pair: callbacks never add pairs (only steps do), and a pair is freed
  // only here.
  if (want == State::None) {
    free_pair(slot);
  } else {
    r.stays = stays;
  }
}

// Pairs that began in the last step join the key order.
void Physics::merge_new_pairs() {
  std::size_t fresh = 0;
  for (std::uint32_t slot : changed_pairs_) {
    if (pairs_[slot].in_use && !pairs_[slot].ordered) ++fresh;
  }
  if (fresh == 0) return;
  merge_scratch_.clear();
  for (std::uint32_t slot : changed_pairs_) {
    PairRecord& r = pairs_[slot];
    if (!r.in_use || r.ordered) continue;
    r.ordered = true;
    merge_scratch_.push_back(slot);
  }
  const auto before = [this](std::uint32_t x, std::uint32_t y) { return pair_before(x, y); };
  std::sort(merge_scratch_.begin(), merge_scratch_.end(), before);
  const std::size_t old_size = ordered_pairs_.size();
  ordered_pairs_.resize(old_size + merge_scratch_.size());
  // Merge from the back, so that the old entries move at most once and nothing is allocated
  // beyond the list's own growth.
  std::size_t i = old_size, j = merge_scratch_.size(), out = ordered_pairs_.size();
  while (j > 0) {
    if (i > 0 && before(merge_scratch_[j - 1], ordered_pairs_[i - 1])) {
      ordered_pairs_[--out] = ordered_pairs_[--i];
    } else {
      ordered_pairs_[--out] = merge_scratch_[--j];
    }
  }
}

// After pair visit_[done - 1], callbacks changed what the rest of the delivery should visit:
// pairs they began to end (or switched), or every pair when a listener came or went. Those
// after it in key order are delivered in this pass, as a walk over every pair would.
void Physics::plan_rest_of_pass(std::size_t done, bool every_pair) {
  const std::uint32_t last = visit_[done - 1];
  const auto before = [this](std::uint32_t x, std::uint32_t y) { return pair_before(x, y); };
  merge_scratch_.clear();
  if (every_pair) {
    for (std::uint32_t slot : ordered_pairs_) {
      if (pairs_[slot].in_use && before(last, slot)) merge_scratch_.push_back(slot);
    }
  } else {
    merge_scratch_.assign(visit_.begin() + static_cast<std::ptrdiff_t>(done), visit_.end());
    for (std::uint32_t slot : late_changes_) {
      if (pairs_[slot].in_use && pairs_[slot].ordered && before(last, slot)) {
        merge_scratch_.push_back(slot);
      }
    }
    std::sort(merge_scratch_.begin(), merge_scratch_.end(), before);
    merge_scratch_.erase(std::unique(merge_scratch_.begin(), merge_scratch_.end()),
                         merge_scratch_.end());
  }
  visit_.resize(done);
  visit_.insert(visit_.end(), merge_scratch_.begin(), merge_scratch_.end());
}

// Which pairs a delivery visits. Every touching pair while listeners or trigger flags may have
// changed since the last delivery; otherwise only the pairs that began, ended or switched in
// the step and those with a stay listener: for every other pair a walk would find nobody to
// tell. Either way in key order (by the colliders' creation), so that one component hears of
// its pairs in the same order whichever pairs are visited.
void Physics::deliver_contacts() {
  merge_new_pairs();
  const bool every_pair = listeners_changed_;
  listeners_changed_ = false;
  const auto before = [this](std::uint32_t x, std::uint32_t y) { return pair_before(x, y); };
  visit_.clear();
  if (every_pair) {
    visit_.assign(ordered_pairs_.begin(), ordered_pairs_.end());
  } else if (!changed_pairs_.empty() || !staying_pairs_.empty()) {
    std::sort(changed_pairs_.begin(), changed_pairs_.end(), before);
    // Merge the two ordered lists; a pair in both is visited once.
    std::size_t i = 0, j = 0;
    while (i < changed_pairs_.size() || j < staying_pairs_.size()) {
      if (j == staying_pairs_.size() ||
          (i < changed_pairs_.size() && before(changed_pairs_[i], staying_pairs_[j]))) {
        visit_.push_back(changed_pairs_[i++]);
      } else if (i == changed_pairs_.size() || before(staying_pairs_[j], changed_pairs_[i])) {
        visit_.push_back(staying_pairs_[j++]);
      } else {
        visit_.push_back(changed_pairs_[i++]);
        ++j;
      }
    }
  }
  for (std::uint32_t slot : changed_pairs_) pairs_[slot].queued = false;
  changed_pairs_.clear();
  if (visit_.empty()) return;

  delivering_ = true;
  late_changes_.clear();
  bool rest_is_every_pair = every_pair;
  Collision2D scratch;
  for (std::size_t i = 0; i < visit_.size(); ++i) {
    deliver_pair(visit_[i], scratch);
    // listeners_changed_ stays set: the next delivery looks at every pair again.
    const bool walk_rest = listeners_changed_ && !rest_is_every_pair;
    if (walk_rest || (!late_changes_.empty() && !rest_is_every_pair)) {
      rest_is_every_pair |= walk_rest;
      plan_rest_of_pass(i + 1, walk_rest);
    }
    late_changes_.clear();
  }
  delivering_ = false;

  // The pairs with a stay listener, in key order: every one of them was visited.
  staying_pairs_.clear();
  for (std::uint32_t slot : visit_) {
    if (pairs_[slot].in_use && pairs_[slot].stays) staying_pairs_.push_back(slot);
  }
  if (freed_in_pass_) {
    freed_in_pass_ = false;
    ordered_pairs_.erase(std::remove_if(ordered_pairs_.begin(), ordered_pairs_.end(),
                                        [this](std::uint32_t slot) {
                                          PairRecord& r = pairs_[slot];
                                          if (r.in_use) return false;
                                          r.ordered = false;
                                          return true;
                                        }),
                         ordered_pairs_.end());
  }
}

// [SECTION] Queries

bool Physics::ray_ok(Vec2 origin, Vec2 direction, float distance) {
  if (is_finite(origin) && is_finite(direction) && !std::isnan(distance)) return true;
  scene_->log().once(LogLevel::Error, nullptr,
                     "ray query with a non-finite origin, direction or distance: ignored");
  return false;
}

void Physics::overlap_point(Vec2 point, LayerMask mask, std::vector<Collider2D*>& out) {
  out.clear();
  if (!is_finite(point)) return;
  sync();
  struct Query final : b2QueryCallback {
    b2Vec2 p;
    LayerMask mask;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return true;
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      if (f->TestPoint(p)) out->push_back(c);
      return true;
    }
  } q;
  q.p = to_b2(point);
  q.mask = mask;
  q.out = &out;
  b2AABB box;
  box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
  world_->QueryAABB(&q, box);
  std::sort(out.begin(), out.end(),
            [](const Collider2D* x, const Collider2D* y) { return x->id() < y->id(); });
}

RayHit2D Physics::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                          float min_depth, float max_depth) {
  RayHit2D hit;
  if (!ray_ok(origin, direction, distance)) return hit;
  const Vec2 d = direction.normalized();
  const float len = std::min(distance, kMaxRayLength);
  const Vec2 end = origin + d * len;
  if (d.length_squared() == 0 || !(len > 0) || end == origin) {
    // A point-shaped query: the colliders that contain the origin.
    overlap_point(origin, mask, point_scratch_);
    for (Collider2D* c : point_scratch_) {
      if (!depth_ok(*c, min_depth, max_depth)) continue;
      hit.point = origin;
      hit.collider.reset(c);
      hit.object.reset(reported_object(*c));
      break;
    }
    return hit;
  }
  sync();
  struct Closest final : b2RayCastCallback {
    LayerMask mask;
    float min_depth, max_depth;
    Collider2D* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    b2Vec2 origin;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return -1;
      if (!(fr > 0)) return -1;
      // Box2D reports in the order of its tree; a tie goes to the collider made first.
      if (best != nullptr && fr == fraction && best->id() < c->id()) return fraction;
      if (!depth_ok(*c, min_depth, max_depth) || ray_starts_in(f, origin)) return -1;
      best = c;
      point = p;
      normal = n;
      fraction = fr;
      return fr;
    }
  } cb;
  cb.mask = mask;
  cb.min_depth = min_depth;
  cb.max_depth = max_depth;
  cb.origin = to_b2(origin);
  world_->RayCast(&cb, to_b2(origin), to_b2(end));
  if (cb.best == nullptr) return hit;
  hit.point = from_b2(cb.point);
  hit.normal = from_b2(cb.normal);
  if (dot(hit.normal, d) > 0) hit.normal = -hit.normal;  // an edge hit from its back side
  hit.fraction = cb.fraction;
  hit.distance = cb.fraction * len;
  hit.collider.reset(cb.best);
  hit.object.reset(reported_object(*cb.best));
  return hit;
}

void Physics::raycast_all(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                          float min_depth, float max_depth, std::vector<RayHit2D>& out) {
  out.clear();
  if (!ray_ok(origin, direction, distance)) return;
  const Vec2 d = direction.normalized();
  const float len = std::min(distance, kMaxRayLength);
  const Vec2 end = origin + d * len;
  if (d.length_squared() == 0 || !(len > 0) || end == origin) {
    overlap_point(origin, mask, point_scratch_);
    for (Collider2D* c : point_scratch_) {
      if (!depth_ok(*c, min_depth, max_depth)) continue;
      RayHit2D h;
      h.point = origin;
      h.collider.reset(c);
      h.object.reset(reported_object(*c));
      out.push_back(std::move(h));
    }
    return;
  }
  sync();
  struct All final : b2RayCastCallback {
    LayerMask mask;
    float min_depth, max_depth;
    std::vector<RayScratch>* hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      Collider2D* c = collider_of(f);
      if (c == nullptr || !mask.contains(fixture_layer(f))) return -1;
      if (!(fr > 0)) return -1;
      if (!depth_ok(*c, min_depth, max_depth)) return -1;
      hits->push_back({c, fr, from_b2(p), from_b2(n)});
      return 1;
    }
  } cb;
  cb.mask = mask;
  cb.min_depth = min_depth;
  cb.max_depth = max_depth;
  ray_scratch_.clear();
  cb.hits = &ray_scratch_;
  world_->RayCast(&cb, to_b2(origin), to_b2(end));
  // Box2D reports in tree order: sort nearest first, then keep each collider's nearest hit.
  std::sort(ray_scratch_.begin(), ray_scratch_.end(), [](const RayScratch& x, const RayScratch& y) {
    if (x.fraction != y.fraction) return x.fraction < y.fraction;
    return x.collider->id() < y.collider->id();
  });
  const b2Vec2 from = to_b2(origin);
  for (const RayScratch& s : ray_scratch_) {
    const bool seen = std::any_of(
        out.begin(), out.end(), [&](const RayHit2D& h) { return h.collider.get() == s.collider; });
    if (seen || holds_point(*s.collider, from)) continue;
    RayHit2D h;
    h.point = s.point;
    h.normal = dot(s.normal, d) > 0 ? -s.normal : s.normal;
    h.fraction = s.fraction;
    h.distance = s.fraction * len;
    h.collider.reset(s.collider);
    h.object.reset(reported_object(*s.collider));
    out.push_back(std::move(h));
  }
}

std::vector<RayHit2D> Physics::raycast_all(Vec2 origin, Vec2 direction, float distance,
                                           LayerMask mask, float min_depth, float max_depth) {
  std::vector<RayHit2D> out;
  raycast_all(origin, direction, distance, mask, min_depth, max_depth, out);
  return out;
}

}  // namespace p2d
