// The depth-sorted ray query: every hit along the ray, ranked by its sprite's sorting layer
// value, then its order in the layer, then distance.
#include "rays/zorvane.h"

#include "platform/physics/collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <cstdint>

namespace p2d::rays {

thread_local int _2D_Zorvane::max_sorting_layer_value = 0;
thread_local int _2D_Zorvane::max_s_order = _2D_Zorvane::kStartOrder;
thread_local std::vector<int> _2D_Zorvane::sorting_ID_array;
thread_local std::vector<int> _2D_Zorvane::sorting_Value_array;
thread_local std::vector<int> _2D_Zorvane::sorting_Order_array;
thread_local std::vector<RayHit2D> _2D_Zorvane::max_layer_sorted_raycasts;
thread_local std::vector<RayHit2D> _2D_Zorvane::hits;

void _2D_Zorvane::Reset(const Scene& scene) {
  // The layer drawn furthest back, not the no-sprite value: a query whose hits have no sprite
  // renderer finds no top-layer hit and returns an empty hit. The project's list always holds
  // "Default", so it is never empty.
  max_sorting_layer_value = scene.sorting_layers().layers().front().value;
  max_s_order = kStartOrder;
}

RayHit2D _2D_Zorvane::Sorting_Raycast(Scene& scene, Vec2 origin, Vec2 direction, float distance,
                                      int layerMask, float minDepth, float maxDepth) {
  RayHit2D result;
  scene.physics().raycast_all(origin, direction, distance,
                              LayerMask(static_cast<std::uint32_t>(layerMask)), minDepth, maxDepth,
                              hits);
  const std::size_t n = hits.size();
  Reset(scene);

  sorting_ID_array.assign(n, 0);
  sorting_Value_array.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // The renderer on the hit collider's own object (not on the body's object that the hit
    // reports): the sprite is what the designer put next to the collider.
    const Collider2D* collider = hits[i].collider.get();
    const SpriteRenderer* sprite =
        collider != nullptr ? collider->object().get_component<SpriteRenderer>() : nullptr;
    if (sprite != nullptr) {
      sorting_ID_array[i] = sprite->sorting_layer_id();
      sorting_Value_array[i] = sprite->sorting_layer_value();
    } else {
      sorting_ID_array[i] = kNoSpriteLayerId;
      sorting_Value_array[i] = kNoSpriteLayerValue;
    }
    if (sorting_Value_array[i] > max_sorting_layer_value) {
      max_sorting_layer_value = sorting_Value_array[i];
    }
  }

  max_layer_sorted_raycasts.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (sorting_Value_array[i] == max_sorting_layer_value) {
      max_layer_sorted_raycasts.push_back(hits[i]);
    }
  }

  sorting_Order_array.assign(max_layer_sorted_raycasts.size(), 0);
  bool have_result = false;
  for (std::size_t j = 0; j < max_layer_sorted_raycasts.size(); ++j) {
    const RayHit2D& hit = max_layer_sorted_raycasts[j];
    // Every top-layer hit has a sprite renderer (the no-sprite value is below every layer's).
    const SpriteRenderer* sprite = hit.collider->object().get_component<SpriteRenderer>();
    const int order = sprite->sorting_order();
    sorting_Order_array[j] = order;
    // The engine lets an order go below the starting value; the first top-layer hit is taken
    // whatever its order, so that such a sprite still wins when nothing is drawn over it. For
    // every other order this is the plain strict "greater than the highest so far".
    if (!have_result || order > max_s_order) {
      max_s_order = order;
      result = hit;
      have_result = true;
    }
  }
  return result;
}

}  // namespace p2d::rays
