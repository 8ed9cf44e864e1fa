// The world and its step over Box2D: the world made and let go, gravity, the recorder of Box2D's
// contact events during a step, and the step itself (moves, Box2D's step, poses written back,
// contacts delivered, watchers told). See physics.h for the behaviour this layer adds to Box2D's.
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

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

Physics::Physics(Scene& scene)
    : scene_(&scene),
      world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))),
      recorder_(std::make_unique<ContactRecorder>(*this)),
      static_tree_(std::make_unique<StaticTree>()) {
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
    static_tree_->changed_all();
    // Box2D ignores a velocity set on a static body, yet integrates the one it has: a NaN left
    // there would move the body to NaN again in every step. Only a change of type clears it
    // (the body's contacts start again).
    b->SetType(b2_kinematicBody);
    b->SetType(b2_staticBody);
  }
}

}  // namespace p2d
