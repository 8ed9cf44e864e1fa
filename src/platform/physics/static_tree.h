// The search tree of the static shapes (a level's geometry: colliders without a rigid body),
// built once for rays over them, by the surface-area heuristic over binned centres. Box2D keeps
// every shape in one tree that grows by insertion, so its static part ends up shaped by the
// order the shapes came in; a tree built at once over shapes that do not move answers rays in
// fewer steps. Internal to src/platform/physics/*.cpp.
//
// [SECTION] Index
//   StaticTree::changed    what the physics tells it: a static collider made, moved, reshaped
//                          or gone
//   StaticTree::refresh    before a query: the changes taken in (a few kept beside the tree,
//                          many built in again)
//   StaticTree::ray_cast   the shapes whose boxes a segment meets, as Box2D's tree reports them
#pragma once

#include "platform/core/object.h"
#include "platform/physics/collider_2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace p2d::physics_detail {

class StaticTree {
 public:
  // Deepest level built (a node deeper holds its leaves, however many).
  static constexpr int kMaxDepth = 48;

  // The collider's static shapes changed (made, moved, reshaped, detached): its old leaves are
  // not visited again, its new ones are at the next refresh.
  void changed(Collider2D& c);
  // Everything changed (the world's static bodies were put back): rebuilt at the next refresh.
  void changed_all() { rebuild_ = true; }
  // Takes the changes in: the static shapes of `world` (enabled static bodies) as they are now.
  void refresh(b2World& world);
  // The world goes: nothing is kept.
  void clear();

  // Calls report(fixture, child, input) for every static shape whose box the segment
  // input.p1 + t (input.p2 - input.p1), t in [0, maxFraction], meets, nearest boxes first. Like
  // Box2D's tree the report returns the new maxFraction: 0 ends the cast, a negative value
  // leaves it, a positive one clips the segment to it. Returns the last maxFraction.
  template <class Report>
  float ray_cast(const b2RayCastInput& input, Report&& report) const;

  std::size_t leaf_count() const { return leaves_.size() + loose_.size(); }

 private:
  struct Leaf {
    b2AABB box;
    b2Fixture* fixture;
    int child;
    const Collider2D* collider;
  };
  struct Node {
    b2AABB box;
    // An inner node's children are nodes `first` and `first + 1`; a leaf node holds `count`
    // leaves from `first` in the leaves' order.
    std::uint32_t first = 0, count = 0;
  };
  void rebuild(b2World& world);
  void split(std::uint32_t node, std::uint32_t first, std::uint32_t count, int depth);

  std::vector<Leaf> leaves_;  // in the tree, ordered by node
  std::vector<char> dead_;    // by leaf: its collider changed since the build
  std::vector<Node> nodes_;   // nodes_[0] is the root
  std::vector<Leaf> loose_;   // shapes changed since the build, visited one by one
  // The colliders changed since the last refresh (and their addresses, kept for those gone),
  // and each leaf of the tree by its collider's address, sorted.
  std::vector<std::pair<const Collider2D*, Ref<Collider2D>>> changed_;
  std::vector<std::pair<const Collider2D*, std::uint32_t>> by_collider_;
  std::size_t dead_count_ = 0;
  bool rebuild_ = true;
};

// [SECTION] The cast

namespace static_tree_detail {

// Slack of the box test, as a share of the segment: the test rounds, and a box the segment only
// grazes must still be visited (its shape's own test decides, ties included).
inline constexpr float kSlack = 1e-5f;

// The segment's slab test: where it enters a box, as a fraction (a box it misses enters after
// any limit). An axis the segment does not move along has a huge inverse of the right sign, so
// that a box beside the origin on that axis is entered "at infinity".
struct Segment {
  float ox, oy, ix, iy;
  Segment(const b2Vec2& p1, const b2Vec2& p2) : ox(p1.x), oy(p1.y) {
    const float dx = p2.x - p1.x, dy = p2.y - p1.y;
    ix = dx != 0 ? 1 / dx : std::copysign(1e30f, dx);
    iy = dy != 0 ? 1 / dy : std::copysign(1e30f, dy);
  }
  float enter(const b2AABB& b) const {
    float tx0 = (b.lowerBound.x - ox) * ix, tx1 = (b.upperBound.x - ox) * ix;
    float ty0 = (b.lowerBound.y - oy) * iy, ty1 = (b.upperBound.y - oy) * iy;
    if (tx0 > tx1) std::swap(tx0, tx1);
    if (ty0 > ty1) std::swap(ty0, ty1);
    const float lo = std::max({tx0, ty0, 0.0f}) - kSlack;
    const float hi = std::min(tx1, ty1) + kSlack;
    return lo <= hi ? lo : 3e38f;
  }
};

// The last fraction a box may be entered at and still hold a hit at or before `max`.
inline float limit_of(float max) { return max + kSlack * (1 + max); }

}  // namespace static_tree_detail

template <class Report>
float StaticTree::ray_cast(const b2RayCastInput& input, Report&& report) const {
  const static_tree_detail::Segment seg(input.p1, input.p2);
  float max_fraction = input.maxFraction;
  float limit = static_tree_detail::limit_of(max_fraction);
  b2RayCastInput sub = input;
  // False when the cast ends.
  const auto visit = [&](const Leaf& leaf) {
    if (seg.enter(leaf.box) > limit) return true;
    sub.maxFraction = max_fraction;
    const float value = report(leaf.fixture, leaf.child, sub);
    if (value == 0) return false;
    if (value > 0) {
      max_fraction = value;
      limit = static_tree_detail::limit_of(max_fraction);
    }
    return true;
  };
  for (const Leaf& leaf : loose_) {
    if (!visit(leaf)) return 0;
  }
  if (nodes_.empty() || seg.enter(nodes_[0].box) > limit) return max_fraction;
  // Deeper than kMaxDepth nothing is built, so the stack holds at most one node a level.
  std::uint32_t stack[kMaxDepth + 2];
  int top = 0;
  std::uint32_t at = 0;
  for (;;) {
    const Node& n = nodes_[at];
    if (n.count > 0) {
      for (std::uint32_t i = n.first; i < n.first + n.count; ++i) {
        if (!dead_[i] && !visit(leaves_[i])) return 0;
      }
    } else {
      // The nearer child first; the other waits on the stack and is tested again when taken,
      // against the segment as hits have cut it by then.
      const float a = seg.enter(nodes_[n.first].box);
      const float b = seg.enter(nodes_[n.first + 1].box);
      const bool a_in = a <= limit, b_in = b <= limit;
      if (a_in && b_in) {
        const std::uint32_t near = a <= b ? n.first : n.first + 1;
        stack[top++] = a <= b ? n.first + 1 : n.first;
        at = near;
        continue;
      }
      if (a_in || b_in) {
        at = a_in ? n.first : n.first + 1;
        continue;
      }
    }
    // The next waiting node that the segment still reaches.
    for (;;) {
      if (top == 0) return max_fraction;
      at = stack[--top];
      if (seg.enter(nodes_[at].box) <= limit) break;
    }
  }
}

}  // namespace p2d::physics_detail
