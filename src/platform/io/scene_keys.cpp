// The settings, material and object keys of scene files, as field lists.
#include "platform/io/scene_keys.h"

#include "platform/physics/surface_material.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <cmath>
#include <set>

namespace p2d {

namespace {

// Builds the tables that tie each settings, material and object key of a scene file to a getter, a
// setter, its limits and its description. Keys whose file form matches a member or accessor are
// bound to it directly; the others use a pair of functions that trade in FieldValue, and those
// setters return false without changing anything when the value has the wrong kind. The loader
// runs the object table through read_fields for fresh objects and for overrides laid on a
// template's copy. Each table is made at its first call and shared from then on.
FieldType list_of(FieldKind element, std::size_t count = 0) {
  FieldType t{FieldKind::List};
  t.element = std::make_shared<const FieldType>(element);
  t.count = count;
  return t;
}

}  // namespace

const FieldList<SceneSettings>& settings_fields() {
  // The list is allocated once, on the first call, and never deleted, so references to it stay
  // valid even while other static objects are destroyed at exit. The two field lists below do the
  // same.
  static const auto* list = [] {
    auto* l = new FieldList<SceneSettings>();
    l->field("gravity", &SceneSettings::gravity)
        .describe("acceleration of every dynamic body, in world units per second squared")
        .field("fixed_step", &SceneSettings::fixed_step)
        .allowed(0.001f, 1)
        .describe("seconds per fixed physics step")
        .field("max_steps_per_frame", &SceneSettings::max_steps_per_frame)
        .allowed(1, 100)
        .describe(
            "most fixed steps a slow frame runs; the time beyond them is dropped so that a stall "
            "does not snowball")
        .custom(
            "layers", FieldType{FieldKind::LayerNames},
            [](const SceneSettings& s) {
              // Only the names that differ from the built-in ones are the file's.
              const auto built_in = SceneSettings::default_layer_names();
              // One entry per layer, so the index is the layer number. With layer 4 still called
              // "Water", entry 4 stays default-constructed; renamed to "Lava", it carries that
              // string.
              std::vector<FieldValue> names(s.layer_names.size());
              for (std::size_t i = 0; i < names.size(); ++i) {
                if (s.layer_names[i] != built_in[i]) names[i] = FieldValue(s.layer_names[i]);
              }
              return FieldValue(std::move(names));
            },
            [](SceneSettings& s, const FieldValue& v) {
              const auto* names = v.get_if<std::vector<FieldValue>>();
              // The size is compared before any name is written, so a list of another length
              // changes nothing and the loop can index both lists together.
              if (names == nullptr || names->size() != s.layer_names.size()) return false;
              for (std::size_t i = 0; i < names->size(); ++i) {
                // An entry that holds no string leaves the name the settings already have, which
                // is how a file can rename one layer and keep the others.
                if (const auto* n = (*names)[i].get_if<std::string>()) s.layer_names[i] = *n;
              }
              return true;
            })
        .describe(
            "names of layers by number; 0 \"Default\", 1 \"Transparent\", 2 \"Ignore Raycast\", "
            "4 \"Water\" and 5 \"UI\" are named unless the file renames them")
        .custom(
            "sorting_layers", list_of(FieldKind::String),
            [](const SceneSettings& s) {
              std::vector<FieldValue> names;
              for (const auto& n : s.sorting_layers) names.emplace_back(n);
              return FieldValue(std::move(names));
            },
            [](SceneSettings& s, const FieldValue& v) {
              const auto* names = v.get_if<std::vector<FieldValue>>();
              if (names == nullptr) return false;
              // The file's list replaces the old one rather than adding to it. The clear comes
              // after the null test, so a value of the wrong kind keeps the previous layers.
              s.sorting_layers.clear();
              for (const FieldValue& n : *names) {
                if (const auto* str = n.get_if<std::string>()) s.sorting_layers.push_back(*str);
              }
              return true;
            })
        .check([](const FieldValue& v) -> std::string {
          std::set<std::string> seen;
          // Both get_if results are dereferenced untested, so this check relies on getting a value
          // already read as a list of strings.
          for (const FieldValue& n : *v.get_if<std::vector<FieldValue>>()) {
            const std::string& name = *n.get_if<std::string>();
            if (name.empty()) return "a sorting layer needs a name";
            // insert reports false in second when the name is already in the set: for ["Back",
            // "Front", "Back"] the third entry gives the error. The comparison is exact, so "back"
            // and "Back" are two layers, and the first fault found ends the check.
            if (!seen.insert(name).second) return "sorting layer '" + name + "' is listed twice";
          }
          return {};
        })
        .describe(
            "sorting layer names in drawing order, later ones drawn on top; \"Default\" comes "
            "first when the list does not place it")
        .custom(
            "screen_size", list_of(FieldKind::Int, 2),
            [](const SceneSettings& s) {
              return FieldValue(std::vector<FieldValue>{FieldValue(s.screen_width),
                                                        FieldValue(s.screen_height)});
            },
            [](SceneSettings& s, const FieldValue& v) {
              const auto* wh = v.get_if<std::vector<FieldValue>>();
              // The size test has to come before the indexing. Both entries are tested before
              // either is stored, so a bad height cannot leave a new width behind.
              if (wh == nullptr || wh->size() != 2 || !(*wh)[0].get_if<int>() ||
                  !(*wh)[1].get_if<int>()) {
                return false;
              }
              s.screen_width = *(*wh)[0].get_if<int>();
              s.screen_height = *(*wh)[1].get_if<int>();
              return true;
            })
        .allowed(1, 16384)
        .describe("[width, height] of the screen in pixels, each 1 to 16384")
        .field("background", &SceneSettings::background)
        .describe("colour behind everything the cameras draw")
        .field("seed", &SceneSettings::seed)
        .describe("seed of the scene's random numbers: the same seed repeats a run exactly");
    return l;
  }();
  return *list;
}

// A material's name is not a field here; the loader uses it as the key under which the scene keeps
// the material.
const FieldList<SurfaceMaterial>& material_fields() {
  static const auto* list = [] {
    auto* l = new FieldList<SurfaceMaterial>();
    l->field("friction", &SurfaceMaterial::friction)
        .at_least(0)
        .describe(
            "friction coefficient; two colliders mix as the square root of the product of "
            "theirs")
        .field("bounciness", &SurfaceMaterial::bounciness)
        .allowed(0, 1)
        .describe("restitution, 0 (no bounce) to 1 (elastic); two colliders take the larger");
    return l;
  }();
  return *list;
}

// Because overrides use these setters too, each must work on an object that already holds its
// template's values, not only on a new one.
const FieldList<SceneObject>& object_fields() {
  static const auto* list = [] {
    auto* l = new FieldList<SceneObject>();
    l->property("name", &SceneObject::name, &SceneObject::set_name)
        .check([](const FieldValue& v) -> std::string {
          const std::string& n = *v.get_if<std::string>();
          // Paths are split at '/', so an object named "a/b" would be looked up as a child "b" of
          // "a", and an empty name would leave a step with nothing in it.
          return n.empty() || n.find('/') != std::string::npos
                     ? "a name is a non-empty string without '/'"
                     : "";
        })
        .describe(
            "the object's name; references give paths of names from the root (\"ground/floor\")")
        .property("tag", &SceneObject::tag, &SceneObject::set_tag)
        .describe("a word that components compare exactly (\"Player\", \"Mirror\")")
        .custom(
            "layer", FieldType{FieldKind::Layer},
            [](const SceneObject& o) { return FieldValue(o.layer()); },
            [](SceneObject& o, const FieldValue& v) {
              const int* layer = v.get_if<int>();
              if (layer == nullptr) return false;
              // Only a number arrives here; a layer the file gives by name must have been turned
              // into its number beforehand.
              o.set_layer(*layer);
              return true;
            })
        .describe("the object's layer, 0 to 31, by number or by name; ray casts skip layer 2")
        .property("active", &SceneObject::active_self, &SceneObject::set_active)
        .describe("false: the object and its children take no part in the scene until activated")
        .custom(
            "position", FieldType{FieldKind::Vec3},
            [](const SceneObject& o) { return FieldValue(o.transform().local_position()); },
            [](SceneObject& o, const FieldValue& v) {
              const Vec3* p = v.get_if<Vec3>();
              if (p == nullptr) return false;
              o.transform().set_local_position(*p);
              return true;
            })
        .describe("position relative to the parent, in world units")
        .custom(
            "rotation", FieldType{FieldKind::EulerDegrees},
            [](const SceneObject& o) {
              const Quat q = o.transform().local_rotation();
              // An unrotated object gives exact zeros and skips the angle search below.
              if (q == Quat::identity()) return FieldValue(Vec3{});
              // Degrees through a quaternion come back with float noise (30.000004); a
              // ten-thousandth of a degree is finer than anything a designer sets.
              // An angle rounded to 360 is 0 again, so that a save of a loaded file writes
              // what the file said.
              auto round4 = [](float d) {
                const float r = static_cast<float>(std::round(d * 1e4f) / 1e4f);
                return r >= 360 ? r - 360 : r;
              };
              const Vec3 e = o.transform().local_euler_degrees();
              // With x and y both zero the turn is about z alone, so a single angle describes it
              // and can be searched for.
              if (q.x == 0 && q.y == 0) {
                // Angles read back in [0, 360); a file that said -20 gets -20 again rather than
                // 340, whose quaternion differs in the last bits and so would change the run.
                // The angle read back can be a float or two from the one that gives this very
                // quaternion: the neighbours are tried too, so that saving a loaded scene
                // writes the same text again.
                float up = e.z, down = e.z;
                // Step 0 tries the angle as read back, with up and down equal; each later step
                // moves one float further out, up to eight on either side.
                for (int step = 0; step <= 8; ++step) {
                  for (float near : {up, down}) {
                    // The rounded form is tried first so that a short decimal wins over a noisy
                    // one. For a file's -20 read back as 340, the candidates 340 and 340 are
                    // rejected and 340 - 360 = -20 matches.
                    for (float c : {round4(near), near, round4(near) - 360, near - 360}) {
                      // A candidate counts only when it rebuilds a quaternion equal to the stored
                      // one; being close is not enough, since the reloaded scene must start from
                      // the same rotation.
                      if (Quat::from_euler_degrees({0, 0, c}).normalized() == q) {
                        return FieldValue(Vec3{0, 0, c});
                      }
                    }
                  }
                  // nextafter moves to the adjacent float; the large second argument only sets the
                  // direction.
                  up = std::nextafter(up, 1e9f);
                  down = std::nextafter(down, -1e9f);
                }
                // Reached when no candidate rebuilds the quaternion; the rounded angle is then the
                // nearest short answer, and loading it may give slightly different bits.
                return FieldValue(Vec3{0, 0, round4(e.z)});
              }
              // Turns that involve x or y are rounded per axis without a search.
              return FieldValue(Vec3{round4(e.x), round4(e.y), round4(e.z)});
            },
            [](SceneObject& o, const FieldValue& v) {
              const Vec3* e = v.get_if<Vec3>();
              if (e == nullptr) return false;
              // The transform hands back a quaternion, not the angles given here, which is why the
              // getter has to recover them.
              o.transform().set_local_euler_degrees(*e);
              return true;
            })
        .describe(
            "rotation relative to the parent in degrees: one number turns about z (positive "
            "anticlockwise); [x, y, z] are Euler angles applied z, then x, then y")
        .custom(
            "scale", FieldType{FieldKind::Scale},
            [](const SceneObject& o) { return FieldValue(o.transform().local_scale()); },
            [](SceneObject& o, const FieldValue& v) {
              const Vec3* s = v.get_if<Vec3>();
              if (s == nullptr) return false;
              o.transform().set_local_scale(*s);
              return true;
            })
        .describe("scale relative to the parent, per axis");
    return l;
  }();
  return *list;
}

// The loader passes the same four names to read_fields as keys to skip, so its list and this one
// have to change together.
const std::vector<StructuralKey>& object_structural_keys() {
  static const std::vector<StructuralKey> keys = {
      {"components", "the object's components, in order: {\"type\": TYPE, field: value...}"},
      {"children", "child objects, placed relative to this one"},
      {"template",
       "path of a template file (a scene file of one object), relative to this file's folder "
       "and inside the scene's folder: the object is a copy of the template's object, its own "
       "keys, components and children over the template's (a component overrides the template's "
       "k-th of its type, a child the template's k-th of its name; others are added)"},
      {"transient",
       "true: made while the scene played (`run --save-at` marks it so); loading leaves it out, "
       "since the game makes it again"},
  };
  return keys;
}

}  // namespace p2d
