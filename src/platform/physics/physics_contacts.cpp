// Contact delivery: the pairs that began, stayed, switched or ended in a step reach the contact
// callbacks of their objects' components, in the pairs' key order, with collision records whose
// points are read when asked for.
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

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

// The one place that picks which of the six contact callbacks a pair's kind and phase call.
void Physics::call_contact(Component& c, bool trigger, Phase phase, Collider2D& other,
                           const Collision2D& record) {
  using TriggerCall = void (Component::*)(Collider2D&);
  using CollisionCall = void (Component::*)(const Collision2D&);
  static constexpr TriggerCall kTrigger[] = {
      &Component::on_trigger_begin, &Component::on_trigger_stay, &Component::on_trigger_end};
  static constexpr CollisionCall kCollision[] = {
      &Component::on_collision_begin, &Component::on_collision_stay, &Component::on_collision_end};
  const auto at = static_cast<std::size_t>(phase);
  if (trigger) {
    (c.*kTrigger[at])(other);
  } else {
    (c.*kCollision[at])(record);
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
    call_contact(*c, trigger, phase, other, scratch);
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

}  // namespace p2d
