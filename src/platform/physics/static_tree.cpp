#include "platform/physics/static_tree.h"

#include "platform/physics/physics_internal.h"

#include <cmath>

namespace p2d::physics_detail {

namespace {

// Leaves a tree node holds at most, and the bins of the surface-area heuristic.
constexpr std::uint32_t kLeafSize = 4;
constexpr int kBins = 16;
// Changes kept beside the tree before it is built again: shapes visited one by one, and the
// share of the tree's leaves left dead.
constexpr std::size_t kMaxLoose = 64;
constexpr std::size_t kMaxDeadShare = 4;  // a quarter
constexpr std::size_t kMaxChanges = 1024;

// A box grown a little, so that rounding in the segment test never misses a shape it touches.
b2AABB grown(const b2AABB& b) {
  const float scale = std::max({std::fabs(b.lowerBound.x), std::fabs(b.lowerBound.y),
                                std::fabs(b.upperBound.x), std::fabs(b.upperBound.y), 1.0f});
  const float margin = b2_linearSlop + scale * 1e-5f;
  b2AABB out = b;
  out.lowerBound -= b2Vec2(margin, margin);
  out.upperBound += b2Vec2(margin, margin);
  return out;
}

float half_area(const b2AABB& b) {
  const b2Vec2 e = b.upperBound - b.lowerBound;
  return e.x + e.y;  // the perimeter's half: a 2D box's "surface"
}

// The leaves of a collider's enabled static shapes.
template <class Leaf>
void collect(const Collider2D& c, std::vector<Leaf>& into) {
  for (b2Fixture* f : Box2DAccess::fixtures(c)) {
    const b2Body* body = f->GetBody();
    if (body->GetType() != b2_staticBody || !body->IsEnabled()) continue;
    const b2Shape* shape = f->GetShape();
    for (int child = 0; child < shape->GetChildCount(); ++child) {
      b2AABB box;
      shape->ComputeAABB(&box, body->GetTransform(), child);
      into.push_back({grown(box), f, child, &c});
    }
  }
}

}  // namespace

void StaticTree::changed(Collider2D& c) {
  if (rebuild_) return;  // all is taken in again anyway
  // A scene that moves its static colliders while it casts no ray would grow the list for
  // ever: beyond this many changes the tree is simply built again at the next ray.
  if (changed_.size() >= kMaxChanges) {
    changed_.clear();
    rebuild_ = true;
    return;
  }
  changed_.emplace_back(&c, Ref<Collider2D>(&c));
}

void StaticTree::clear() {
  leaves_.clear();
  dead_.clear();
  nodes_.clear();
  loose_.clear();
  changed_.clear();
  by_collider_.clear();
  dead_count_ = 0;
  rebuild_ = true;
}

void StaticTree::refresh(b2World& world) {
  if (!rebuild_ && changed_.empty()) return;
  if (!rebuild_) {
    // The changed colliders' leaves in the tree are dead and their loose ones go; their shapes
    // as they are now become loose leaves.
    std::sort(changed_.begin(), changed_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    changed_.erase(std::unique(changed_.begin(), changed_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   changed_.end());
    for (const auto& [id, ref] : changed_) {
      auto it = std::lower_bound(by_collider_.begin(), by_collider_.end(),
                                 std::pair<const Collider2D*, std::uint32_t>{id, 0});
      for (; it != by_collider_.end() && it->first == id; ++it) {
        if (!dead_[it->second]) {
          dead_[it->second] = 1;
          ++dead_count_;
        }
      }
    }
    loose_.erase(
        std::remove_if(loose_.begin(), loose_.end(),
                       [&](const Leaf& l) {
                         return std::binary_search(
                             changed_.begin(), changed_.end(),
                             std::pair<const Collider2D*, Ref<Collider2D>>{l.collider, {}},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
                       }),
        loose_.end());
    for (const auto& [id, ref] : changed_) {
      if (const Collider2D* c = ref.get()) collect(*c, loose_);
    }
    changed_.clear();
    if (loose_.size() <= kMaxLoose && dead_count_ * kMaxDeadShare <= leaves_.size()) return;
  }
  rebuild(world);
}

void StaticTree::rebuild(b2World& world) {
  leaves_.clear();
  loose_.clear();
  changed_.clear();
  for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) {
    if (b->GetType() != b2_staticBody || !b->IsEnabled()) continue;
    for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      const Collider2D* c = collider_of(f);
      if (c == nullptr) continue;
      const b2Shape* shape = f->GetShape();
      for (int child = 0; child < shape->GetChildCount(); ++child) {
        b2AABB box;
        shape->ComputeAABB(&box, b->GetTransform(), child);
        leaves_.push_back({grown(box), f, child, c});
      }
    }
  }
  nodes_.clear();
  dead_.assign(leaves_.size(), 0);
  dead_count_ = 0;
  rebuild_ = false;
  if (!leaves_.empty()) {
    nodes_.reserve(2 * leaves_.size() / kLeafSize + 2);
    nodes_.emplace_back();
    split(0, 0, static_cast<std::uint32_t>(leaves_.size()), 0);
  }
  by_collider_.clear();
  by_collider_.reserve(leaves_.size());
  for (std::uint32_t i = 0; i < leaves_.size(); ++i)
    by_collider_.emplace_back(leaves_[i].collider, i);
  std::sort(by_collider_.begin(), by_collider_.end());
}

// Node `node` over leaves [first, first + count): a leaf node, or two children split where the
// surface-area heuristic over binned centres along the longer axis of the centres says.
void StaticTree::split(std::uint32_t node, std::uint32_t first, std::uint32_t count, int depth) {
  b2AABB box = leaves_[first].box;
  b2Vec2 lo = leaves_[first].box.GetCenter(), hi = lo;
  for (std::uint32_t i = first; i < first + count; ++i) {
    box.Combine(leaves_[i].box);
    const b2Vec2 c = leaves_[i].box.GetCenter();
    lo = b2Min(lo, c);
    hi = b2Max(hi, c);
  }
  nodes_[node].box = box;
  const b2Vec2 extent = hi - lo;
  const int axis = extent.x >= extent.y ? 0 : 1;
  const float span = axis == 0 ? extent.x : extent.y;
  if (count <= kLeafSize || depth >= StaticTree::kMaxDepth || !(span > 0)) {
    nodes_[node].first = first;
    nodes_[node].count = count;
    return;
  }
  const float start = axis == 0 ? lo.x : lo.y;
  const auto bin_of = [&](const Leaf& l) {
    const b2Vec2 c = l.box.GetCenter();
    const float v = axis == 0 ? c.x : c.y;
    return std::clamp(static_cast<int>((v - start) / span * kBins), 0, kBins - 1);
  };
  struct Bin {
    b2AABB box;
    std::uint32_t count = 0;
  };
  Bin bins[kBins];
  for (std::uint32_t i = first; i < first + count; ++i) {
    Bin& b = bins[bin_of(leaves_[i])];
    if (b.count == 0) {
      b.box = leaves_[i].box;
    } else {
      b.box.Combine(leaves_[i].box);
    }
    ++b.count;
  }
  // Cost of splitting after bin k: left and right areas weighted by their leaves.
  float right_area[kBins];
  std::uint32_t right_count[kBins];
  {
    b2AABB acc{};
    std::uint32_t n = 0;
    for (int k = kBins - 1; k > 0; --k) {
      if (bins[k].count > 0) {
        if (n == 0) {
          acc = bins[k].box;
        } else {
          acc.Combine(bins[k].box);
        }
        n += bins[k].count;
      }
      right_area[k] = n > 0 ? half_area(acc) : 0;
      right_count[k] = n;
    }
  }
  float best = -1;
  int best_k = -1;
  b2AABB acc{};
  std::uint32_t n = 0;
  for (int k = 0; k < kBins - 1; ++k) {
    if (bins[k].count > 0) {
      if (n == 0) {
        acc = bins[k].box;
      } else {
        acc.Combine(bins[k].box);
      }
      n += bins[k].count;
    }
    if (n == 0 || right_count[k + 1] == 0) continue;
    const float cost = half_area(acc) * static_cast<float>(n) +
                       right_area[k + 1] * static_cast<float>(right_count[k + 1]);
    if (best_k < 0 || cost < best) {
      best = cost;
      best_k = k;
    }
  }
  std::uint32_t mid;
  if (best_k < 0) {
    // Every centre in one bin: halves in the order they are.
    mid = first + count / 2;
  } else {
    Leaf* at = std::partition(leaves_.data() + first, leaves_.data() + first + count,
                              [&](const Leaf& l) { return bin_of(l) <= best_k; });
    mid = static_cast<std::uint32_t>(at - leaves_.data());
    if (mid == first || mid == first + count) mid = first + count / 2;
  }
  const auto children = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  nodes_.emplace_back();
  nodes_[node].first = children;
  nodes_[node].count = 0;
  split(children, first, mid - first, depth + 1);
  split(children + 1, mid, first + count - mid, depth + 1);
}

}  // namespace p2d::physics_detail
