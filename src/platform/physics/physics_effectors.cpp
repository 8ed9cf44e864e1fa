// Effectors and step watchers: force zones applied before each step, and the watchers told after
// it (collider display settings) with what is in contact.
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

// [SECTION] Effectors and step watchers

void Physics::add_effector(Effector2D& e) {
  if (std::find(effectors_.begin(), effectors_.end(), &e) == effectors_.end()) {
    effectors_.push_back(&e);
  }
}

void Physics::lend_collider(Collider2D& c) {
  // Dead ones go as others come, so that the list stays as long as the live ones.
  lent_.erase(
      std::remove_if(lent_.begin(), lent_.end(), [](const Ref<Collider2D>& r) { return !r; }),
      lent_.end());
  for (const Ref<Collider2D>& r : lent_) {
    if (r.get() == &c) return;
  }
  lent_.emplace_back(&c);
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
    auto query = [&](const Collider2D& c) {
      for (const b2Fixture* f : c.fixtures_) {
        // A zone on a body taken out of the simulation has no place in the search tree.
        if (!f->GetBody()->IsEnabled()) continue;
        q.zone = f;
        world_->QueryAABB(&q, f->GetAABB(0));
      }
    };
    for (const auto& comp : zone->object().components()) {
      auto* c = dynamic_cast<Collider2D*>(comp.get());
      if (c == nullptr || !c->is_alive() || !c->used_by_effector()) continue;
      if (&c->effector_object() == &zone->object()) query(*c);
    }
    // And the colliders of other objects lent to this one (a box fitted on a child).
    for (const Ref<Collider2D>& r : lent_) {
      const Collider2D* c = r.get();
      if (c != nullptr && c->used_by_effector() && &c->effector_object() == &zone->object() &&
          &c->object() != &zone->object()) {
        query(*c);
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

}  // namespace p2d
