// A scene: its objects and components, the frame loop that calls them, and the services they
// share (physics, time, random, input, log, layers, sorting layers, screen, gizmos).
//
// [SECTION] Frame loop, in order, for each rendered frame of duration dt:
//   1. input for the frame
//   2. start of every component not yet started (creation order)
//   3. fixed physics steps from an accumulator: each runs the fixed step of every component,
//      then the physics step, then the contact callbacks
//   4. start of components added during the fixed steps
//   5. rendered frame of every component, then the late frame
//   6. destroyed objects and components are freed
#pragma once

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_world.h"
#include "platform/scene/sorting_layers.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace p2d {

class Camera;
class Physics;
class Registry;
struct SurfaceMaterial;
struct Texture;

struct SceneSettings {
  Vec2 gravity{0, -9.81f};
  // Seconds per fixed physics step; must be positive and finite.
  float fixed_step = 0.02f;
  // A slow frame runs at most this many fixed steps; the time beyond them is dropped so that a
  // stall never snowballs.
  int max_steps_per_frame = 8;
  int screen_width = 960;
  int screen_height = 540;
  Color background{0.12f, 0.13f, 0.16f, 1};
  // Names of layers 0 to 31; an unnamed layer has an empty name.
  std::array<std::string, 32> layer_names = default_layer_names();
  // Sorting layer names in drawing order; "Default" is placed first when not listed. Empty: only
  // "Default".
  std::vector<std::string> sorting_layers;
  std::uint64_t seed = 1;

  static std::array<std::string, 32> default_layer_names();
};

class Scene {
 public:
  // `registry` gives component types by name and their companions; nullptr uses the engine's
  // own types.
  explicit Scene(SceneSettings settings = {}, const Registry* registry = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // [SECTION] Objects
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  // Destroys the object, its children and their components now: they stop receiving calls and
  // every reference to them reads as none. Their memory is released at the end of the frame.
  void destroy(SceneObject& object);
  void destroy(Component& component);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  // "a/b/c": names from the root; nullptr when no such object.
  SceneObject* find(std::string_view path) const;
  // Every live object in creation order.
  std::vector<SceneObject*> objects() const;
  template <class T>
  T* find_component() const {
    for (const auto& [c, t] : typed<T>()) {
      if (c->is_alive()) return static_cast<T*>(t);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_components() const {
    std::vector<T*> out;
    for (const auto& [c, t] : typed<T>()) {
      if (c->is_alive()) out.push_back(static_cast<T*>(t));
    }
    return out;
  }
  // The first enabled camera on an active object, in creation order; nullptr when none. Defined
  // with the camera (render/camera.cpp): the scene part knows no camera type.
  Camera* main_camera() const;

  // [SECTION] Building from data
  // Between these two calls components are added without running their creation, so that a
  // loader can set every stored field first; finish_loading runs creation and enable of every
  // component of an active object, in creation order.
  void begin_loading();
  void finish_loading();
  bool loading() const { return loading_; }
  // True while finish_loading runs the creation and enable of the loaded components. The
  // physics builds the shapes of colliders enabled then at the end of it, once every component
  // has set them up, so that a scene gives the same world whether a collider's shape was stored
  // in the file or made by a component as the scene loaded.
  bool finishing_load() const { return finishing_load_; }

  // [SECTION] Frame loop
  // Runs one rendered frame of `dt` seconds (the player's fixed frame time, or the window's).
  void frame(float dt);
  // Runs the gizmo call point of every active component into gizmos() (cleared first).
  void draw_gizmos();
  // Runs editor validation on every component (the editor's call after loading): first the
  // components whose type runs in the editor, which may rebuild other components' data (a shape
  // collider writes its collider's outline), then the others, whose checks then see the result.
  // Each group in creation order.
  void validate_all();
  // False while the scene is only edited (validation tools): then only components that run in
  // the editor get their creation and enable.
  bool is_playing() const { return playing_; }
  void set_playing(bool playing) { playing_ = playing; }

  // Asks the player to reload the scene with this index in its scene list after the frame
  // (-1: the current one).
  void request_reload(int scene_index = -1);
  bool reload_requested() const { return reload_requested_; }
  void cancel_reload() { reload_requested_ = false; }
  int reload_index() const { return reload_index_; }
  int scene_index() const { return scene_index_; }
  void set_scene_index(int index) { scene_index_ = index; }

  // [SECTION] Services
  Physics& physics() { return *physics_; }
  const Physics& physics() const { return *physics_; }
  // The same physics as the scene sees it (engine internals: the scene graph tells it of moves).
  SceneWorld& world() { return *world_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Log& log() { return log_; }
  Gizmos& gizmos() { return gizmos_; }
  const Gizmos& gizmos() const { return gizmos_; }
  SortingLayers& sorting_layers() { return sorting_layers_; }
  const SortingLayers& sorting_layers() const { return sorting_layers_; }
  const Registry& registry() const { return *registry_; }
  const SceneSettings& settings() const { return settings_; }
  // Layer names 0 to 31, empty for an unnamed layer.
  const std::string& layer_name(int layer) const;
  void set_layer_name(int layer, std::string name);
  // -1 when no layer has that name.
  int layer_of(std::string_view name) const;
  int screen_width() const { return settings_.screen_width; }
  int screen_height() const { return settings_.screen_height; }
  void set_screen_size(int width, int height);
  Color background() const { return settings_.background; }
  void set_background(Color c) { settings_.background = c; }
  // Physics materials by name, as the scene file defines them.
  std::map<std::string, std::shared_ptr<SurfaceMaterial>>& materials() { return materials_; }
  const std::map<std::string, std::shared_ptr<SurfaceMaterial>>& materials() const {
    return materials_;
  }
  // The texture of an image path relative to the asset folder: the same one for the same path.
  std::shared_ptr<const Texture> texture(const std::string& path);
  // Folder that the scene's assets (sprite images) are relative to; empty for none.
  const std::string& asset_folder() const { return asset_folder_; }
  void set_asset_folder(std::string folder) { asset_folder_ = std::move(folder); }
  // The text of every template file the scene was loaded with, by its path relative to the
  // asset folder: the writer compares each copy with a fresh copy made from the same text.
  const std::map<std::string, std::string>& template_texts() const { return template_texts_; }
  void set_template_texts(std::map<std::string, std::string> texts) {
    template_texts_ = std::move(texts);
  }
  // The paths a template file names in "outside": the objects of the scenes that copy it which
  // it reaches (opened alone, they are placeholders).
  const std::vector<std::string>& outside_paths() const { return outside_paths_; }
  void set_outside_paths(std::vector<std::string> paths) { outside_paths_ = std::move(paths); }
  // Names of the physics materials that came from templates rather than from the scene's own
  // "materials" (the writer leaves them to the templates).
  const std::set<std::string>& template_materials() const { return template_materials_; }
  void add_template_material(std::string name) { template_materials_.insert(std::move(name)); }

  // Calls of stored hook listeners, in order, since the last clear (the player's trace reads
  // them once per frame). At most kMaxHookCallsKept calls, and kMaxHookCallBytes of their texts,
  // are kept between two clears; later ones are only counted, so that a run that never clears
  // (or hooks that fire by the thousand on objects with long names) stays bounded.
  static constexpr std::size_t kMaxHookCallsKept = 10'000;
  static constexpr std::size_t kMaxHookCallBytes = std::size_t{4} << 20;  // 4 MiB
  struct HookCall {
    std::string target;  // object path
    std::string component;
    std::string operation;
  };
  const std::vector<HookCall>& hook_calls() const { return hook_calls_; }
  // Calls since the last clear, kept or not.
  std::size_t hook_calls_made() const { return hook_calls_made_; }
  void record_hook_call(const SceneObject& target, const std::string& component,
                        const std::string& operation);
  void clear_hook_calls() {
    hook_calls_.clear();
    hook_calls_made_ = 0;
    hook_call_bytes_ = 0;
  }

  // While one lives, objects and components destroyed outside a frame keep their memory until
  // the last one ends (as they do until the end of a frame), so that code still running on them
  // stays valid: a state machine whose action destroys the machine's own object, say.
  class DeferFrees {
   public:
    explicit DeferFrees(Scene& scene) : scene_(scene) { ++scene_.defer_frees_; }
    ~DeferFrees() {
      if (--scene_.defer_frees_ == 0 && !scene_.in_frame_) scene_.free_destroyed();
    }
    DeferFrees(const DeferFrees&) = delete;
    DeferFrees& operator=(const DeferFrees&) = delete;

   private:
    Scene& scene_;
  };

  // Engine internals.
  void register_component(Component& c);
  void component_enabled_changed(Component& c);
  void object_activation_changed(SceneObject& o);
  void object_parent_changed(SceneObject& o, SceneObject* old_parent);
  const std::vector<Component*>& components() const { return components_; }

 private:
  // The components of type T (alive or not, in creation order), each with its T*: worked out
  // once for each version of the component list rather than at every call, since the frame loop
  // asks for a dozen types every frame and a dynamic_cast that fails walks the type's bases
  // (comparing type names, in the browser build).
  struct TypedComponents {
    const std::type_info* type = nullptr;
    std::uint64_t version = 0;
    std::vector<std::pair<Component*, void*>> found;
  };
  template <class T>
  const std::vector<std::pair<Component*, void*>>& typed() const {
    TypedComponents* entry = nullptr;
    for (TypedComponents& e : typed_) {
      if (e.type == &typeid(T)) entry = &e;
    }
    if (entry == nullptr) {
      entry = &typed_.emplace_back();
      entry->type = &typeid(T);
      entry->version = components_version_ - 1;
    }
    if (entry->version != components_version_) {
      entry->found.clear();
      for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c)) entry->found.emplace_back(c, t);
      }
      entry->version = components_version_;
    }
    return entry->found;
  }

  void create_and_enable(Component& c);
  void update_live_enabled(Component& c);
  void run_starts();
  void fixed_step();
  void mark_subtree_destroyed(SceneObject& root);
  void tear_down_subtree(SceneObject& root);
  void free_destroyed();

  SceneSettings settings_;
  const Registry* registry_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<Component*> components_;    // creation order; destroyed ones removed after the frame
  std::uint64_t components_version_ = 1;  // changes whenever components_ does
  mutable std::vector<TypedComponents> typed_;
  // The components that a frame pass calls, in creation order: those whose type overrides the
  // call point (every unregistered type), and those not started yet. Most components (bodies,
  // colliders, renderers) are in none of them.
  std::vector<Component*> fixed_step_calls_;
  std::vector<Component*> frame_calls_;
  std::vector<Component*> late_frame_calls_;
  std::vector<Component*> unstarted_;
  std::vector<std::unique_ptr<SceneObject>> dead_objects_;
  std::vector<std::unique_ptr<Component>> dead_components_;
  std::unique_ptr<SceneWorld> world_;
  Physics* physics_ = nullptr;  // the same object as world_
  Time time_;
  Random random_;
  Input input_;
  Log log_;
  Gizmos gizmos_;
  SortingLayers sorting_layers_;
  std::map<std::string, std::shared_ptr<SurfaceMaterial>> materials_;
  std::string asset_folder_;
  std::map<std::string, std::string> template_texts_;
  std::set<std::string> template_materials_;
  std::vector<std::string> outside_paths_;
  std::map<std::string, std::shared_ptr<const Texture>> textures_;
  std::vector<HookCall> hook_calls_;
  std::size_t hook_calls_made_ = 0;
  std::size_t hook_call_bytes_ = 0;
  double accumulator_ = 0;
  bool loading_ = false;
  bool finishing_load_ = false;
  bool playing_ = true;
  bool in_frame_ = false;
  int defer_frees_ = 0;
  bool has_destroyed_ = false;  // objects or components destroyed since the last free_destroyed
  bool reload_requested_ = false;
  int reload_index_ = -1;
  int scene_index_ = 0;
};

}  // namespace p2d
