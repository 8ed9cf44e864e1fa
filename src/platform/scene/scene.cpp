#include "platform/scene/scene.h"

#include "platform/scene/event_hook.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_world.h"
#include "platform/scene/texture.h"

#include <algorithm>
#include <cmath>

namespace p2d {

std::array<std::string, 32> SceneSettings::default_layer_names() {
  std::array<std::string, 32> n{};
  n[0] = "Default";
  n[1] = "Transparent";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}

Scene::Scene(SceneSettings settings, const Registry* registry)
    : settings_(std::move(settings)),
      registry_(registry ? registry : &engine_registry()),
      random_(settings_.seed) {
  if (!(settings_.fixed_step > 0) || !std::isfinite(settings_.fixed_step)) {
    log_.error("fixed step " + std::to_string(settings_.fixed_step) +
               " s is not a positive number; using 0.02 s");
    settings_.fixed_step = 0.02f;
  }
  settings_.max_steps_per_frame = std::max(1, settings_.max_steps_per_frame);
  set_screen_size(settings_.screen_width, settings_.screen_height);
  if (!settings_.sorting_layers.empty()) sorting_layers_.set_order(settings_.sorting_layers);
  time_.fixed_delta = settings_.fixed_step;
  log_.describe = [](const Object* o) -> std::string {
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->path();
    if (auto* c = dynamic_cast<const Component*>(o)) {
      return c->object().path() + ":" + std::string(c->type_name());
    }
    return {};
  };
  world_ = make_scene_physics(*this, physics_);
}

Scene::~Scene() {
  // Components are torn down through their call points, root by root as destroy() does, but
  // without taking each object out of the scene's lists one at a time: those lists go as a
  // whole, and the physics lets its bodies go with the world. Teardown grows linearly.
  in_frame_ = true;  // nothing is freed until every component has been torn down
  world_->begin_teardown();
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    SceneObject& r = *roots_[i];
    if (!r.is_alive()) continue;
    mark_subtree_destroyed(r);
    tear_down_subtree(r);
  }
  has_destroyed_ = true;
  free_destroyed();
  roots_.clear();
  objects_.clear();
  world_.reset();
  physics_ = nullptr;
}

SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& o = *objects_.back();
  if (parent != nullptr && parent->is_alive() && &parent->scene() == this) {
    // What set_parent would do for an object that has no components, children or world pose of
    // its own yet, without passing through the list of roots (a scene of many objects under
    // many parents would otherwise take the square of their number to load).
    o.parent_ = parent;
    parent->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  return o;
}

std::vector<SceneObject*> Scene::objects() const {
  std::vector<SceneObject*> out;
  for (const auto& o : objects_) {
    if (o->is_alive()) out.push_back(o.get());
  }
  return out;
}

SceneObject* Scene::find(std::string_view path) const {
  SceneObject* cur = nullptr;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    SceneObject* next = nullptr;
    if (cur == nullptr) {
      for (SceneObject* r : roots_) {
        if (r->is_alive() && r->name() == part) {
          next = r;
          break;
        }
      }
    } else {
      next = cur->find_child(part);
    }
    if (next == nullptr) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return cur;
}

void Scene::begin_loading() { loading_ = true; }

void Scene::finish_loading() {
  loading_ = false;
  finishing_load_ = true;
  // Index loop: creation steps may add components, which then run their own creation.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->is_alive() && !c->created_ && c->object().active_in_hierarchy()) create_and_enable(*c);
  }
  finishing_load_ = false;
  // The collider shapes held back while the components set them up (see finishing_load).
  world_->sync();
}

void Scene::register_component(Component& c) {
  components_.push_back(&c);
  ++components_version_;
  const TypeInfo* t = c.type_;
  if (t == nullptr || t->calls_fixed_step) fixed_step_calls_.push_back(&c);
  if (t == nullptr || t->calls_frame) frame_calls_.push_back(&c);
  if (t == nullptr || t->calls_late_frame) late_frame_calls_.push_back(&c);
  unstarted_.push_back(&c);
  if (loading_) return;
  if (c.object().active_in_hierarchy()) create_and_enable(c);
}

void Scene::create_and_enable(Component& c) {
  if (!playing_ && !c.runs_in_editor()) return;
  if (!c.created_) {
    c.created_ = true;
    c.on_create();
    if (!c.is_alive()) return;
  }
  update_live_enabled(c);
}

void Scene::update_live_enabled(Component& c) {
  const bool should = c.is_alive() && c.created_ && c.enabled_ && c.object().active_in_hierarchy();
  if (should == c.live_enabled_) return;
  c.live_enabled_ = should;
  if (c.receives_contacts()) world_->contact_listeners_changed();
  if (should) {
    c.on_enable();
  } else {
    c.on_disable();
  }
}

void Scene::component_enabled_changed(Component& c) {
  if (loading_) return;
  if (!c.created_) {
    if (c.enabled_ && c.object().active_in_hierarchy()) create_and_enable(c);
    return;
  }
  update_live_enabled(c);
}

void Scene::object_activation_changed(SceneObject& o) {
  if (loading_) return;
  // Collect first: enable and disable steps may change the hierarchy.
  std::vector<Component*> affected;
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    for (const auto& c : s->components_) affected.push_back(c.get());
    for (SceneObject* ch : s->children_) stack.push_back(ch);
  }
  for (Component* c : affected) {
    if (!c->is_alive()) continue;
    if (!c->created_) {
      if (c->object().active_in_hierarchy()) create_and_enable(*c);
    } else {
      update_live_enabled(*c);
    }
  }
}

void Scene::object_parent_changed(SceneObject& o, SceneObject* old_parent) {
  if (old_parent != nullptr) {
    auto& ch = old_parent->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), &o), ch.end());
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
  }
  if (o.parent_ != nullptr) {
    o.parent_->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  if (o.physics_users_ > 0) world_->hierarchy_changed(o);
  object_activation_changed(o);
}

void Scene::mark_subtree_destroyed(SceneObject& root) {
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    s->mark_destroyed();
    for (SceneObject* ch : s->children_) stack.push_back(ch);
  }
}

void Scene::tear_down_subtree(SceneObject& root) {
  // Children before their parent, in order, without recursion: a deep hierarchy made in code
  // must not use up the stack.
  std::vector<std::pair<SceneObject*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [o, next] = stack.back();
    if (next < o->children_.size()) {
      SceneObject* child = o->children_[next++];
      stack.emplace_back(child, 0);
      continue;
    }
    SceneObject* done = o;
    stack.pop_back();
    for (std::size_t i = 0; i < done->components_.size(); ++i) {
      Component* c = done->components_[i].get();
      if (!c->is_alive()) continue;
      if (c->live_enabled_) {
        c->live_enabled_ = false;
        if (c->receives_contacts()) world_->contact_listeners_changed();
        c->on_disable();
      }
      if (c->created_) c->on_destroy();
      c->mark_destroyed();
    }
  }
}

void Scene::destroy(SceneObject& o) {
  if (!o.is_alive() || &o.scene() != this) return;
  // Mark the whole subtree first, so that the teardown of one component never re-attaches or
  // notifies something that is going too.
  mark_subtree_destroyed(o);
  tear_down_subtree(o);
  has_destroyed_ = true;
  if (o.parent_ != nullptr) {
    auto& ch = o.parent_->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), &o), ch.end());
    if (o.physics_users_ != 0) {
      for (SceneObject* a = o.parent_; a != nullptr; a = a->parent_) {
        a->physics_users_ -= o.physics_users_;
      }
    }
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
  }
  o.parent_ = nullptr;
  // The subtree's storage moves to the graveyard when the frame ends (free_destroyed).
  if (!in_frame_ && defer_frees_ == 0) free_destroyed();
}

void Scene::destroy(Component& c) {
  if (!c.is_alive()) return;
  if (c.live_enabled_) {
    c.live_enabled_ = false;
    if (c.receives_contacts()) world_->contact_listeners_changed();
    c.on_disable();
  }
  if (c.created_) c.on_destroy();
  c.mark_destroyed();
  has_destroyed_ = true;
  auto& list = c.object().components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    dead_components_.push_back(std::move(*it));
    list.erase(it);
  }
  if (!in_frame_ && defer_frees_ == 0) free_destroyed();
}

void Scene::free_destroyed() {
  if (!unstarted_.empty()) {
    unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(),
                                    [](Component* c) { return !c->is_alive() || c->started_; }),
                     unstarted_.end());
  }
  // The lists are walked only after something was destroyed: in a scene of thousands of
  // components the walk alone would cost more than a quiet physics step.
  if (!has_destroyed_) return;
  has_destroyed_ = false;
  // Destroyed objects leave the list in one pass, keeping the creation order of the others.
  auto live_end = std::stable_partition(objects_.begin(), objects_.end(),
                                        [](const auto& o) { return o->is_alive(); });
  for (auto it = live_end; it != objects_.end(); ++it) dead_objects_.push_back(std::move(*it));
  objects_.erase(live_end, objects_.end());
  const auto dead = [](Component* c) { return !c->is_alive(); };
  for (auto* list : {&components_, &fixed_step_calls_, &frame_calls_, &late_frame_calls_}) {
    list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
  }
  ++components_version_;
  dead_components_.clear();
  dead_objects_.clear();
}

void Scene::run_starts() {
  // Index loop: a start may add components, which start in the same pass.
  for (std::size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (c->is_alive() && c->live_enabled_ && !c->started_) {
      c->started_ = true;
      c->on_start();
    }
  }
}

void Scene::fixed_step() {
  time_.in_fixed_step = true;
  const float frame_delta = time_.delta;
  time_.delta = settings_.fixed_step;
  for (std::size_t i = 0; i < fixed_step_calls_.size(); ++i) {
    Component* c = fixed_step_calls_[i];
    if (c->is_alive() && c->live_enabled_ && c->started_) c->on_fixed_step();
  }
  world_->step(settings_.fixed_step);
  ++time_.fixed_steps;
  time_.delta = frame_delta;
  time_.in_fixed_step = false;
}

void Scene::frame(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  in_frame_ = true;
  time_.delta = dt;
  log_.frame = time_.frame;
  input_.begin_frame(time_.frame);
  run_starts();

  accumulator_ += dt;
  const double fixed = settings_.fixed_step;
  int steps = 0;
  // The small tolerance keeps a frame time that is an exact multiple of the step (1/50 s frames
  // with 0.02 s steps) from losing a step to rounding.
  while (accumulator_ + 1e-9 >= fixed) {
    if (steps == settings_.max_steps_per_frame) {
      accumulator_ = std::fmod(accumulator_, fixed);
      break;
    }
    fixed_step();
    accumulator_ -= fixed;
    ++steps;
  }
  if (accumulator_ < 0) accumulator_ = 0;

  run_starts();
  for (std::size_t i = 0; i < frame_calls_.size(); ++i) {
    Component* c = frame_calls_[i];
    if (c->is_alive() && c->live_enabled_ && c->started_) c->on_frame();
  }
  for (std::size_t i = 0; i < late_frame_calls_.size(); ++i) {
    Component* c = late_frame_calls_[i];
    if (c->is_alive() && c->live_enabled_ && c->started_) c->on_late_frame();
  }
  free_destroyed();
  time_.since_load += dt;
  ++time_.frame;
  in_frame_ = false;
}

void Scene::draw_gizmos() {
  gizmos_.clear();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->is_alive() && c->object().active_in_hierarchy() && c->enabled()) {
      c->on_draw_gizmos(gizmos_);
    }
  }
}

void Scene::validate_all() {
  for (const bool editor_pass : {true, false}) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i];
      if (c->is_alive() && c->runs_in_editor() == editor_pass) c->on_validate();
    }
  }
  report_hook_loops(*this);
}

void Scene::record_hook_call(const SceneObject& target, const std::string& component,
                             const std::string& operation) {
  ++hook_calls_made_;
  if (hook_calls_.size() >= kMaxHookCallsKept) return;
  // The path's length without making it: names and the slashes between them.
  std::size_t bytes = component.size() + operation.size();
  for (const SceneObject* o = &target; o != nullptr; o = o->parent()) bytes += o->name().size() + 1;
  if (hook_call_bytes_ + bytes > kMaxHookCallBytes) return;
  hook_call_bytes_ += bytes;
  hook_calls_.push_back({target.path(), component, operation});
}

std::shared_ptr<const Texture> Scene::texture(const std::string& path) {
  auto& t = textures_[path];
  if (!t) t = std::make_shared<const Texture>(Texture{path});
  return t;
}

void Scene::request_reload(int scene_index) {
  reload_requested_ = true;
  reload_index_ = scene_index;
}

const std::string& Scene::layer_name(int layer) const {
  static const std::string empty;
  if (layer < 0 || layer >= kLayerCount) return empty;
  return settings_.layer_names[static_cast<std::size_t>(layer)];
}

void Scene::set_layer_name(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) return;
  settings_.layer_names[static_cast<std::size_t>(layer)] = std::move(name);
}

int Scene::layer_of(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (settings_.layer_names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

void Scene::set_screen_size(int width, int height) {
  settings_.screen_width = std::max(1, width);
  settings_.screen_height = std::max(1, height);
}

}  // namespace p2d
