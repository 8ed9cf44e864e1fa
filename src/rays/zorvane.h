// _2D_Zorvane: a 2D ray query that returns, out of everything the ray touches, the hit whose
// sprite is drawn on top. Hits are ranked by their sprites' drawing keys, the sorting layer's
// value first and the order in the layer second; distance only breaks ties (the nearest of equal
// hits wins). Hits without a sprite renderer never win.
//
// The query keeps its working state in static fields shared by every caller and overwritten by
// every query, so it is not re-entrant: two queries may not overlap. The fields are per thread,
// so that scenes run side by side (the demo gallery runs each on a thread of its own) each see
// the state of their own latest query, as a scene run alone does.
#pragma once

#include "platform/physics/physics.h"

#include <vector>

namespace p2d {
class Scene;
}

namespace p2d::rays {

class _2D_Zorvane final {
 public:
  _2D_Zorvane() = delete;

  // Layer ID and value recorded for a hit whose collider's object has no sprite renderer; the
  // value ranks below every sorting layer's.
  static constexpr int kNoSpriteLayerId = -1;
  static constexpr int kNoSpriteLayerValue = -100000;
  // Where the search for the highest order in the top layer starts.
  static constexpr int kStartOrder = -1000000;

  // The top-drawn hit along the ray in `scene`, or an empty hit (every field zero, no collider)
  // when no hit has a sprite renderer. The arguments go unchanged to Physics::raycast_all: a zero
  // direction (or a distance of 0) picks the colliders that contain `origin`; `distance` may be
  // infinite; `layerMask` has bit n for layer n; colliders whose depth (world z) lies outside
  // [minDepth, maxDepth] are ignored.
  static RayHit2D Sorting_Raycast(Scene& scene, Vec2 origin, Vec2 direction, float distance,
                                  int layerMask, float minDepth, float maxDepth);

  // The working state of the latest query, for tools and tests.
  static int Max_Sorting_Layer_Value() { return max_sorting_layer_value; }
  static int Max_S_Order() { return max_s_order; }
  static const std::vector<int>& Sorting_ID_Array() { return sorting_ID_array; }
  static const std::vector<int>& Sorting_Value_Array() { return sorting_Value_array; }
  static const std::vector<int>& Sorting_Order_Array() { return sorting_Order_array; }
  static const std::vector<RayHit2D>& Max_Layer_Sorted_Raycasts() {
    return max_layer_sorted_raycasts;
  }

 private:
  // Prepares the two maxima at the start of every query.
  static void Reset(const Scene& scene);

  static thread_local int max_sorting_layer_value;
  static thread_local int max_s_order;
  static thread_local std::vector<int> sorting_ID_array;
  static thread_local std::vector<int> sorting_Value_array;
  static thread_local std::vector<int> sorting_Order_array;
  static thread_local std::vector<RayHit2D> max_layer_sorted_raycasts;
  // Every hit of the latest query, nearest first; reused so that a query allocates nothing once
  // the buffers have grown.
  static thread_local std::vector<RayHit2D> hits;
};

}  // namespace p2d::rays
