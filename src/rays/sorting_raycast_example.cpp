// The depth-sorted ray query's demonstration: pick and enlarge the top sprite under the pointer,
// shuffle three sprites' orders from a button.
#include "rays/sorting_raycast_example.h"

#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "rays/zorvane.h"

#include <string>

namespace p2d::rays {

namespace {

constexpr int kUsedEntries = 3;
constexpr Vec3 kEnlarge{2, 2, 2};

int live_entries(const auto& list) {
  int n = 0;
  for (std::size_t i = 0; i < list.size() && i < kUsedEntries; ++i) n += list[i] ? 1 : 0;
  return n;
}

}  // namespace

void Sorting_Raycast_Example::on_start() {
  Check_Setup();
  if (UIButton* button = random_btn.get()) {
    // The button may outlive this component: the forwarding callback checks that it is still
    // there.
    button->on_click().add_listener([self = Ref<Sorting_Raycast_Example>(this)] {
      if (Sorting_Raycast_Example* example = self.get()) example->Randomize();
    });
  }
}

void Sorting_Raycast_Example::on_validate() { Check_Setup(); }

void Sorting_Raycast_Example::Check_Setup() {
  // The example is made for three sprites and three labels. With fewer (a short list, or entries
  // that are none), each missing entry is skipped: the sprites that are there are still shuffled
  // and labelled, a label without its sprite keeps its text. One warning says what is missing.
  const int sprites = live_entries(sprite_rends);
  const int labels = live_entries(text_meshes);
  std::string missing;
  if (sprites < kUsedEntries || labels < kUsedEntries) {
    missing = "has " + std::to_string(sprites) + " of 3 sprite renderers and " +
              std::to_string(labels) + " of 3 text labels; the missing entries are skipped";
  }
  if (!random_btn) {
    missing += std::string(missing.empty() ? "has" : "; it has") +
               " no random_btn, so the orders are never shuffled";
  }
  // The pick sees colliders on layer 0 only: a sprite without one there is never enlarged.
  std::string unpickable;
  for (std::size_t j = 0; j < kUsedEntries && j < sprite_rends.size(); ++j) {
    const SpriteRenderer* sprite = sprite_rends[j].get();
    if (sprite == nullptr) continue;
    if (sprite->object().get_component<Collider2D>() == nullptr || sprite->object().layer() != 0) {
      unpickable += (unpickable.empty() ? "" : ", ") + sprite->object().path();
    }
  }
  if (!unpickable.empty()) {
    missing += std::string(missing.empty() ? "" : "; ") +
               "sprites without a collider on layer 0 are never picked: " + unpickable;
  }
  if (!missing.empty()) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": Sorting_Raycast_Example " + missing);
  }
}

void Sorting_Raycast_Example::Randomize() {
  const int k = scene().random().range(0, 6);
  for (std::size_t j = 0; j < kUsedEntries && j < sprite_rends.size(); ++j) {
    if (SpriteRenderer* sprite = sprite_rends[j].get()) {
      sprite->set_sorting_order(random[k][j]);
    }
  }
  for (std::size_t j = 0; j < kUsedEntries && j < text_meshes.size(); ++j) {
    TextLabel* label = text_meshes[j].get();
    const SpriteRenderer* sprite = j < sprite_rends.size() ? sprite_rends[j].get() : nullptr;
    if (label != nullptr && sprite != nullptr) {
      label->set_text("Sorting order - " + std::to_string(sprite->sorting_order()));
    }
  }
}

void Sorting_Raycast_Example::on_frame() {
  const Input& input = scene().input();
  if (input.pointer_pressed()) {
    // A press without the release of the previous one (this component was disabled over that
    // release) first gives the old sprite its scale back, so no sprite stays enlarged for good.
    if (Collider2D* previous = selected_collider.get()) {
      previous->transform().set_local_scale(previous->transform().local_scale() - kEnlarge);
    }
    selected_collider.reset();
    const Camera* camera = scene().main_camera();
    if (camera == nullptr) {
      scene().log().once(
          LogLevel::Warning, this,
          object().path() + ": Sorting_Raycast_Example needs a main camera to pick sprites");
    } else {
      // The point on the world plane z = 0 under the pointer when the camera looks toward it
      // (a perspective camera needs the distance); the near plane otherwise.
      const Vec3 cam_pos = camera->transform().position();
      const Vec3 forward = camera->transform().forward();
      float depth = camera->near_plane();
      if (forward.z * -cam_pos.z > 0) depth = -cam_pos.z / forward.z;
      const Vec2 pointer = input.pointer_position();
      const Vec3 world = camera->screen_to_world({pointer.x, pointer.y, depth});
      const RayHit2D hit = _2D_Zorvane::Sorting_Raycast(scene(), world.xy(), {0, 0}, kInfinity, 1,
                                                        -kInfinity, kInfinity);
      if (Collider2D* collider = hit.collider.get()) {
        selected_collider.reset(collider);
        collider->transform().set_local_scale(collider->transform().local_scale() + kEnlarge);
      }
    }
  }
  if (input.pointer_released()) {
    if (Collider2D* collider = selected_collider.get()) {
      collider->transform().set_local_scale(collider->transform().local_scale() - kEnlarge);
    }
    selected_collider.reset();
  }
}

}  // namespace p2d::rays
