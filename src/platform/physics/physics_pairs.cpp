// Touching pairs: one record per pair of colliders, whatever the number of Box2D contacts that
// make it up, in reused slots with an open-addressing table from the pair's key.
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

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

}  // namespace p2d
