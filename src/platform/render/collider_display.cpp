/*
 * Collects the live colliders of one kind below a root object and, after a physics step, records
 * whether any of them is in contact. Enabling registers the display as a step watcher; disabling
 * removes it and clears the contact state, which no later step would update.
 */
#include "platform/render/collider_display.h"

#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

namespace p2d {

namespace {

bool has_display(const SceneObject& o) { return o.get_component<ColliderDisplay>() != nullptr; }

}  // namespace

void ColliderDisplay::shown_colliders(std::vector<const Collider2D*>& out) const {
  out.clear();
  const SceneObject* root = display_object();
  if (root == nullptr || !root->is_alive()) root = &object();
  const ColliderKind kind = display_kind();
  // Depth first in the order of the children, as a designer reads the hierarchy.
  std::vector<const SceneObject*>& stack = walk_;
  stack.assign(1, root);
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    // An object with its own display is skipped along with its subtree; the root is exempt, as it
    // may carry this very display.
    if (!o->is_alive() || (o != root && has_display(*o))) continue;
    for (const auto& c : o->components()) {
      const auto* collider = dynamic_cast<const Collider2D*>(c.get());
      if (collider != nullptr && collider->is_alive() && collider->kind() == kind) {
        out.push_back(collider);
      }
    }
    // Pushed in reverse so that the first child is popped first.
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
}

void ColliderDisplay::on_enable() { scene().physics().add_step_watcher(*this); }
void ColliderDisplay::on_disable() {
  scene().physics().remove_step_watcher(*this);
  set_in_contact(false);
}

void ColliderDisplay::after_physics_step(const Physics& physics) {
  shown_colliders(shown_);
  set_in_contact(physics.any_in_contact(shown_));
}

}  // namespace p2d
