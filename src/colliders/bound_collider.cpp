#include "colliders/bound_collider.h"

#include "colliders/bound_slave_collider.h"
#include "platform/scene/scene.h"

#include <cmath>

namespace p2d::colliders {

namespace {

// The eight entries that Set_Layers puts first, whatever the scene names its layers 0 to 7.
const char* const kFixedLayerNames[8] = {
    "Default", "Transparent", "Ignore Raycast", "", "Water", "UI", "", ""};

}  // namespace

Collider2D* _2D_Bound_Collider::Get_Bound_Collider() {
  return slave_collider ? slave_collider->Get_Collider() : nullptr;
}

void _2D_Bound_Collider::Stop_Update() { _dynamic = false; }
void _2D_Bound_Collider::Start_Update() { _dynamic = true; }

void _2D_Bound_Collider::Set_Trigger(bool b) {
  if (!started()) {
    early_trigger_ = b;
    return;
  }
  if (Collider2D* c = Get_Bound_Collider()) c->set_trigger(b);
}

void _2D_Bound_Collider::Set_Physical_Material(std::shared_ptr<SurfaceMaterial> phys_mat) {
  if (!started()) {
    early_material_ = std::move(phys_mat);
    return;
  }
  if (Collider2D* c = Get_Bound_Collider()) c->set_material(std::move(phys_mat));
}

void _2D_Bound_Collider::Use_Effector(bool b) {
  if (!started()) {
    early_effector_ = b;
    return;
  }
  if (Collider2D* c = Get_Bound_Collider()) c->set_used_by_effector(b);
}

void _2D_Bound_Collider::on_start() {
  _transform = &transform();
  sp_rend = object().get_component<SpriteRenderer>();
  if (!sp_rend) {
    scene().log().warning(object().path() +
                              ": _2D_Bound_Collider has no SpriteRenderer on its object; its box "
                              "is never fitted",
                          this);
  }
  Init_Slave_Collider();
  Set_Trigger(is_trigger);
  Use_Effector(used_by_effector);
  Set_Physical_Material(physical_material_2D);
  // Calls made before start come after the designer fields, as they would have on a box that
  // existed then.
  if (early_trigger_) Set_Trigger(*early_trigger_);
  if (early_effector_) Use_Effector(*early_effector_);
  if (early_material_) Set_Physical_Material(*early_material_);
  early_trigger_.reset();
  early_effector_.reset();
  early_material_.reset();
}

void _2D_Bound_Collider::Init_Slave_Collider() {
  SceneObject& child = scene().create_object("bounds_collider_2D");
  // Made while playing: a scene saved now must not keep it, or loading would make a second.
  child.set_transient(true);
  // A new object has zero rotation and unit scale: kept in the world, the child starts with
  // zero world rotation and unit world scale whatever the master's.
  child.set_parent(&object(), true);
  child.transform().set_local_position({0, 0, 0});
  int layer = selected_layer;
  if (layer < 0 || layer >= kLayerCount) {
    scene().log().warning(object().path() + ": _2D_Bound_Collider selected_layer " +
                              std::to_string(selected_layer) +
                              " is not a layer (0 to 31); the child goes on layer 0",
                          this);
    layer = 0;
  }
  child.set_layer(layer);
  // The box first: the slave's creation, which runs inside the add, takes the collider it finds.
  b_col_2D = child.add_component<BoxCollider2D>();
  // An effector acts through the colliders of its own object; the box stands for the master,
  // so the master's effectors act through it.
  if (b_col_2D) b_col_2D->set_effector_object(&object());
  slave_collider = child.add_component<Bound_Slave_Collider>();
  if (slave_collider) slave_collider->Set_Master_Collider(this);
}

void _2D_Bound_Collider::Update_Bound_Collider() {
  if (!b_col_2D || !sp_rend || _transform == nullptr) return;
  // The child back to zero world rotation; worked out again only when its parent turned or
  // something else turned the child since (else it would give the rotation the child has).
  Transform& child = b_col_2D->transform();
  const Transform* parent = child.parent();
  const Quat parent_rotation = parent != nullptr ? parent->rotation() : Quat{};
  if (!reset_ || !equal_bits(parent_rotation, reset_parent_) ||
      !equal_bits(child.local_rotation(), reset_local_)) {
    child.set_euler_degrees({0, 0, 0});
    reset_ = true;
    reset_parent_ = parent_rotation;
    reset_local_ = child.local_rotation();
  }
  const float sx = _transform->local_scale().x;
  const float sy = _transform->local_scale().y;
  // The sprite's world bounds once: the box's own changes below do not move them.
  const Bounds bounds = sp_rend->bounds();
  const Vec2 size{bounds.size.x / sx, bounds.size.y / sy};
  // A mirrored master gives a negative size for the same box; the physics refuses negative sizes.
  // A master scaled to 0 on an axis gives 0 / 0: the box refuses a size that is not finite and
  // keeps its last one.
  b_col_2D->set_size({std::fabs(size.x), std::fabs(size.y)});
  const Vec3 pos = _transform->position();
  b_col_2D->set_offset({bounds.center.x - pos.x, bounds.center.y - pos.y});
}

void _2D_Bound_Collider::on_fixed_step() {
  if (_dynamic) Update_Bound_Collider();
}

void _2D_Bound_Collider::Set_Layers() {
  layers.clear();
  for (const char* name : kFixedLayerNames) layers.emplace_back(name);
  for (int n = 8; n < kLayerCount; ++n) {
    const std::string& name = scene().layer_name(n);
    if (!name.empty()) layers.push_back(name);
  }
}

void _2D_Bound_Collider::Update_Layers() {
  std::size_t named = 0;
  for (int n = 0; n < kLayerCount; ++n) named += scene().layer_name(n).empty() ? 0 : 1;
  if (named != layers.size()) {
    Set_Layers();
    return;
  }
  // As designed: the loop goes on over the rebuilt list.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] != scene().layer_name(static_cast<int>(i))) Set_Layers();
  }
}

void _2D_Bound_Collider::on_validate() {
  if (!scene().is_playing()) Update_Layers();
  if (object().get_component<SpriteRenderer>() == nullptr) {
    scene().log().warning(object().path() +
                              ": _2D_Bound_Collider has no SpriteRenderer on its object; its box "
                              "would never be fitted",
                          this);
  }
  if (selected_layer < 0 || selected_layer >= kLayerCount) {
    scene().log().warning(object().path() + ": _2D_Bound_Collider selected_layer " +
                              std::to_string(selected_layer) + " is not a layer (0 to 31)",
                          this);
  }
}

}  // namespace p2d::colliders
