// Sorting_Raycast_Example: shows the depth-sorted ray query. A pointer press picks the top-drawn
// sprite under the pointer (a point-shaped query on layer 0) and enlarges it while the button is
// held; a UI button shuffles the drawing order of three sprites and labels each with its order.
#pragma once

#include "platform/physics/collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/component.h"
#include "rays/rays_types.h"

#include <vector>

namespace p2d::rays {

class Sorting_Raycast_Example final : public Component {
 public:
  /// Clicking it shuffles the sprites' order. Default none.
  Ref<UIButton> random_btn;
  /// The three demo sprites; entries 0 to 2 are used, each with a collider on its object on
  /// layer 0. Default empty.
  std::vector<Ref<SpriteRenderer>> sprite_rends;
  /// One label per sprite; entries 0 to 2 are used. Default empty.
  std::vector<Ref<TextLabel>> text_meshes;

  // The collider picked by the latest pointer press, until the release; none otherwise.
  Collider2D* selected() const { return selected_collider.get(); }

  void on_start() override;
  void on_frame() override;
  // Reports the same missing entries as start does.
  void on_validate() override;

 private:
  void Check_Setup();
  friend void register_sorting_types(Registry&);
  // Gives sprite j the order random[k][j] for a k drawn from 0 to 5, and labels it.
  void Randomize();

  // The six orderings of 0, 1 and 2.
  static constexpr int random[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                       {1, 2, 0}, {2, 1, 0}, {2, 0, 1}};
  Ref<Collider2D> selected_collider;
};

}  // namespace p2d::rays
