/*
 * Builds a random but repeatable 2D physics scene as JSON text, driven by a registry of component
 * and action types and a seed. A generator first lays out objects and component names, and then
 * fills in field values, so that a reference can name an object made later. It may also turn one
 * root object into a template and place copies of it. State machines are filled by a path of their
 * own: variables, then state names, then the actions and transitions that use them. The draws
 * share one number stream, so adding, removing or reordering a draw changes what follows it for
 * the same seed. Counts of what was made are gathered on the way.
 */
#include "soak/random_scene.h"

#include "platform/core/float_math.h"
#include "platform/physics/collider_2d.h"
#include "platform/state/value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeindex>
#include <vector>

namespace p2d::soak {

// SplitMix64: the state moves on by a fixed odd step, and the output is a scrambled copy of it.
// Unsigned overflow wraps, which the method relies on, and the state itself is not scrambled, so
// equal seeds give equal sequences.
std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits of one draw, a whole number from 0 to 16777215 that a float holds exactly.
// Dividing by 16777215 gives 0 to 1 with both ends possible: for lo -8 and hi 8, a unit of 0 gives
// -8 and a unit of 1 gives 8.
float Rng::uniform(float lo, float hi) {
  const float unit = static_cast<float>(next() >> 40) / 16777215.0f;
  return lo + (hi - lo) * unit;
}

// Sums the counts of another scene into this one. Each map is merged by key, and a key not seen
// before starts at zero, so the totals cover the union of the types met.
void Generated::add(const Generated& g) {
  machines += g.machines;
  states += g.states;
  transitions += g.transitions;
  global_transitions += g.global_transitions;
  actions += g.actions;
  variables += g.variables;
  list_proxies += g.list_proxies;
  collider_generators += g.collider_generators;
  inputs_left_out += g.inputs_left_out;
  inputs_none += g.inputs_none;
  inputs_literal += g.inputs_literal;
  inputs_variable += g.inputs_variable;
  inputs_bad_variable += g.inputs_bad_variable;
  templates += g.templates;
  copies += g.copies;
  for (const auto& [k, n] : g.component_types) component_types[k] += n;
  for (const auto& [k, n] : g.action_types) action_types[k] += n;
  for (const auto& [k, n] : g.variable_kinds) variable_kinds[k] += n;
}

namespace {

using ojson = nlohmann::ordered_json;

// Events that actions send and transitions take, from one pool so that they often meet; "" is
// an unset event.
const char* const kEvents[] = {"go", "stop", "next", "again", "done", "hit", "FINISHED", ""};
// Reference names of list proxies, and the list actions' references.
const char* const kListNames[] = {"bag", "found", "names", ""};

// A state machine being made: its variables (name and kind) and its states' names, which its
// actions' inputs and transitions name.
struct Machine {
  struct Var {
    std::string name;
    FieldType type;
  };
  std::vector<Var> vars;
  std::vector<std::string> states;
  ojson* vars_json = nullptr;  // the machine's "variables", which an action may add one to
};

// A component as it will be written: its registered type name and the fields chosen so far. Fields
// set while the scene is laid out are kept, since fill() passes over names already present, except
// for a state machine, whose fields are written without that check.
struct Comp {
  std::string type;
  ojson fields = ojson::object();
  bool random_fields = true;  // the other stored fields get random values too
  bool extreme = false;       // and they go to extremes more often (collider generators)
};

// An object of the scene. Its children are indices into the generator's object list, and its path
// is the text that references use, such as "b0/part". Non-root objects are written inside their
// parent and not in the top list.
struct Obj {
  std::string name, path;
  ojson keys = ojson::object();  // position, rotation, scale...
  std::vector<Comp> comps;
  std::vector<std::size_t> children;
  bool root = true;
};

// Holds the state for one scene: the object list, the number stream, the counts and the flags for
// the bad reference. scene() appends to that state without clearing it, so a generator is meant
// for a single call.
class Generator {
 public:
  Generator(const Registry& registry, std::uint64_t seed) : reg_(registry), rng_(seed) {}

  // Structure, generators and machines come first because filling a field may pick from the
  // finished object list. No object is added to that list once filling begins, so the paths chosen
  // as references stay valid.
  std::string scene(std::map<std::string, std::string>* templates) {
    build_structure();
    add_collider_generators();
    add_machines();
    // Drawn before the filling, which reads it. About one scene in ten is hostile, but it ends up
    // without a bad reference if no machine input or transition takes the chance.
    hostile_ = rng_.chance(0.1f);
    for (Obj& o : objs_) {
      for (Comp& c : o.comps) fill(c);
    }
    for (const Obj& o : objs_) {
      // Counts the components of the object list, and not those written as overrides on template
      // copies. The machine, state and action counts do include the machines made for such
      // overrides.
      for (const Comp& c : o.comps) ++made_.component_types[c.type];
    }
    ojson copies = ojson::array();
    // With no place to put templates, this step is skipped along with its draws. The settings are
    // drawn after it, so the same seed can give other settings with and without a template map.
    if (templates != nullptr) copies = make_template(*templates);
    ojson root = {{"format", "puzzle2d-scene"}, {"version", 1}};
    root["settings"] = settings();
    // These two names are the ones that colliders and material references choose from, so a rename
    // has to be made in those places too.
    root["materials"] = {{"rubber", {{"friction", 0.8}, {"bounciness", 0.6}}},
                         {"ice", {{"friction", 0.0}, {"bounciness", 0.0}}}};
    ojson list = ojson::array();
    for (std::size_t i = 0; i < objs_.size(); ++i) {
      if (objs_[i].root) list.push_back(object_json(i));
    }
    for (auto& c : copies) list.push_back(std::move(c));
    root["objects"] = std::move(list);
    // The ordered JSON type keeps keys in the order they were inserted, and the indent is one
    // space, so equal scenes give equal text.
    return root.dump(1);
  }

 private:
  // [SECTION] Templates
  // One of the extra objects or a machine's own object, as it is, becomes a template of the same
  // root name (its paths to itself then name each copy, its other paths the scene's objects); a few
  // copies are placed with random keys and a random field of one of its components, or a component
  // added.
  ojson make_template(std::map<std::string, std::string>& templates) {
    ojson copies = ojson::array();
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < objs_.size(); ++i) {
      // The extra objects, and the objects of their own that machines sit on (a flow copied).
      if (objs_[i].root && (objs_[i].name[0] == 'x' || objs_[i].name[0] == 'm')) {
        candidates.push_back(i);
      }
    }
    // An empty candidate list ends the test before the draw, which also keeps below() from being
    // called with zero on the next line.
    if (candidates.empty() || !rng_.chance(0.6f)) return copies;
    const std::size_t t = candidates[rng_.below(candidates.size())];
    ojson doc = {{"format", "puzzle2d-scene"}, {"version", 1}};
    // Writes the object with its children exactly as they were filled. The object stays in the
    // scene as well, so its own paths still lead somewhere.
    doc["objects"] = ojson::array({object_json(t)});
    const std::string file = rng_.chance(0.5f) ? "soak_template.json" : "templates/soak.json";
    templates[file] = doc.dump(1);
    ++made_.templates;
    // One to four copies, whose names end in " copy 0", " copy 1" and so on.
    const std::size_t n = 1 + rng_.below(4);
    made_.copies += static_cast<long>(n);
    for (std::size_t k = 0; k < n; ++k) {
      ojson c = {{"name", objs_[t].name + " copy " + std::to_string(k)}, {"template", file}};
      c["position"] = {rng_.uniform(-8, 8), rng_.uniform(-4, 5)};
      if (rng_.chance(0.3f)) c["rotation"] = rng_.uniform(-180, 180);
      if (rng_.chance(0.2f)) c["active"] = rng_.chance(0.5f);
      const Obj& o = objs_[t];
      if (!o.comps.empty() && rng_.chance(0.6f)) {
        // An override reuses the type name of one of the template's components but starts with no
        // fields, so fill() draws new ones and does not repeat what the template holds.
        Comp over{o.comps[rng_.below(o.comps.size())].type, ojson::object(), true};
        fill(over);
        // A machine given anew is given whole: new states without a start, or without the
        // states that the template's global transitions name, make a copy the loader rightly
        // refuses, which would only cost the soak the scene; with no states, it keeps the
        // template's.
        if (over.fields.contains("states")) {
          // A machine that drew no states gets no start state, because fill_machine() picks the
          // start from the names it made. That is the case where the machine's keys are removed.
          if (!over.fields.contains("start")) {
            for (const char* key : {"states", "variables", "global_transitions"}) {
              over.fields.erase(key);
            }
          } else if (!over.fields.contains("global_transitions")) {
            // An explicit empty object is written, since leaving the key out would let the
            // template's transitions, with their old state names, apply to the new states.
            over.fields["global_transitions"] = ojson::object();
          }
        }
        ojson cj = {{"type", over.type}};
        for (const auto& [key, v] : over.fields.items()) cj[key] = v;
        c["components"] = ojson::array({cj});
      }
      copies.push_back(std::move(c));
    }
    return copies;
  }

  // [SECTION] Structure

  std::size_t add(const std::string& name, std::size_t parent = static_cast<std::size_t>(-1)) {
    // The largest size_t stands for no parent. The returned index stays good because objects are
    // not removed, while a reference into the list may be broken by the next add().
    Obj o;
    o.name = name;
    o.path = name;
    if (parent != static_cast<std::size_t>(-1)) {
      o.root = false;
      o.path = objs_[parent].path + "/" + name;
      // The size before the push is the index the new object is about to get. The link therefore
      // has to be written before push_back.
      objs_[parent].children.push_back(objs_.size());
    }
    objs_.push_back(std::move(o));
    return objs_.size() - 1;
  }
  // The reference returned is good until the next component is added to the same object, so
  // callers finish with it first. With random_fields false, fill() adds hooks but leaves the other
  // fields to what the caller set.
  Comp& comp(std::size_t obj, const std::string& type, bool random_fields = false) {
    objs_[obj].comps.push_back({type, ojson::object(), random_fields});
    return objs_[obj].comps.back();
  }

  void build_structure() {
    const std::size_t cam = add("camera");
    objs_[cam].keys["position"] = {0, 0, -10};
    comp(cam, "Camera").fields["orthographic_size"] = rng_.uniform(4, 10);
    // Types named directly here are looked up first, so that a registry without this one still
    // gives a usable scene. The check comes before the draw, so a missing type uses up no number.
    if (reg_.find("_2D_Drag_Manager") != nullptr && rng_.chance(0.7f)) {
      comp(cam, "_2D_Drag_Manager");
      const std::size_t drag_body = add("temp_rigid", cam);
      comp(drag_body, "RigidBody2D").fields["body_type"] = "Kinematic";
    }
    const std::size_t floor = add("floor");
    objs_[floor].keys["position"] = {0, -4};
    comp(floor, "BoxCollider2D").fields["size"] = {20, 1};
    comp(floor, "SpriteRenderer").fields["size"] = {20, 1};

    // 3 to 20 bodies, named "b0" upwards.
    const std::size_t bodies = 3 + rng_.below(18);
    for (std::size_t i = 0; i < bodies; ++i) body("b" + std::to_string(i));
    // A second pass, so that a joint can connect to a body made after its own.
    for (std::size_t i = 0; i < bodies; ++i) {
      if (rng_.chance(0.3f)) joint(body_ids_[i]);
    }
    const std::size_t buttons = rng_.below(4);
    for (std::size_t i = 0; i < buttons; ++i) {
      const std::size_t b = add("button" + std::to_string(i));
      // Left without random fields on purpose of the rule in fill(): the hooks of such a component
      // are wired every time, not half of the time.
      Comp& c = comp(b, "UIButton");
      c.fields["rect"] = {rng_.uniform(0, 280), rng_.uniform(0, 160), rng_.uniform(-20, 120),
                          rng_.uniform(-10, 60)};
    }
    // Every type of the registry that can be added, on objects of their own or on the bodies.
    std::vector<const TypeInfo*> creatable;
    // Types without a create function are passed over, as the scene could not ask for one by name.
    for (const auto& t : reg_.types()) {
      if (t->create) creatable.push_back(t.get());
    }
    // 2 to 9 rounds, each adding one to three random components. The "x" prefix matters:
    // make_template() finds its candidates by the first letter of the name.
    const std::size_t extra = 2 + rng_.below(8);
    for (std::size_t i = 0; i < extra; ++i) {
      std::size_t o = 0;
      if (rng_.chance(0.5f) || body_ids_.empty()) {
        o = add("x" + std::to_string(i));
        objs_[o].keys["position"] = {rng_.uniform(-8, 8), rng_.uniform(-4, 5)};
      } else {
        // The same body can be chosen in several rounds, and can then hold the same component type
        // more than once.
        o = body_ids_[rng_.below(body_ids_.size())];
      }
      const std::size_t n = 1 + rng_.below(3);
      for (std::size_t k = 0; k < n; ++k)
        comp(o, creatable[rng_.below(creatable.size())]->name, true);
    }
  }

  void body(const std::string& name) {
    const std::size_t o = add(name);
    body_ids_.push_back(o);
    // This reference is used for the keys below and must not be used after the "part" child is
    // added, which may move the whole object list.
    Obj& ob = objs_[o];
    ob.keys["position"] = {rng_.uniform(-8, 8), rng_.uniform(-3, 6)};
    if (rng_.chance(0.5f)) ob.keys["rotation"] = rng_.uniform(-180, 180);
    if (rng_.chance(0.15f)) ob.keys["scale"] = edge_scale();
    // Finished with before collider() adds to the same component list, which may move the
    // component it refers to.
    Comp& rb = comp(o, "RigidBody2D", rng_.chance(0.3f));
    // One draw decides the body type so that the two cases exclude each other: 0.95 gives Static,
    // 0.85 gives Kinematic, and 0.8 or less writes nothing here, which leaves the type to its
    // default or to the random fields.
    const float kind = rng_.uniform(0, 1);
    if (kind > 0.9f) rb.fields["body_type"] = "Static";
    if (kind > 0.8f && kind <= 0.9f) rb.fields["body_type"] = "Kinematic";
    // The two masses differ by a factor of ten million, which puts very light and very heavy
    // bodies into the same contacts and joints.
    if (rng_.chance(0.3f)) rb.fields["mass"] = rng_.chance(0.5f) ? 0.0001f : 1000.0f;
    collider(o);
    if (rng_.chance(0.2f)) {
      // The child gets a collider but no body of its own here. Its path is the parent's plus
      // "/part", such as "b3/part".
      const std::size_t child = add("part", o);
      objs_[child].keys["position"] = {rng_.uniform(-1, 1), rng_.uniform(-1, 1)};
      collider(child);
    }
    if (rng_.chance(0.4f)) {
      Comp& sprite = comp(o, "SpriteRenderer");
      if (rng_.chance(0.3f)) {
        // The last entry is a text file, not an image, so that reading something of the wrong
        // format is tried as well. The count in the draw below has to match this list.
        const char* images[] = {"images/circle.png", "images/triangle.png", "images/none.png",
                                "../README.md"};
        sprite.fields["image"] = images[rng_.below(4)];
      }
    }
    if (rng_.chance(0.3f)) {
      const char* drag = rng_.chance(0.5f) ? "_2D_Kinematic_Drag" : "_2D_Hinge_Drag";
      if (reg_.find(drag) != nullptr) comp(o, drag, true);
    }
    if (rng_.chance(0.2f) && reg_.find("_2D_Active_Object") != nullptr) {
      comp(o, "_2D_Active_Object");
    }
  }

  // Adds one of four shapes. The shape is the last component of the object when the switch ends,
  // which is what the trigger and material lines below rely on when they use back().
  void collider(std::size_t o) {
    switch (rng_.below(4)) {
      case 0: {
        Comp& c = comp(o, "BoxCollider2D");
        c.fields["size"] = {size(), size()};
        break;
      }
      case 1:
        // Halved so that the diameter has the same spread as the side of a box.
        comp(o, "CircleCollider2D").fields["radius"] = size() / 2;
        break;
      case 2:
        // 2 to 7 points for an open edge; the polygon below gets 3 to 12, so neither falls under
        // the fewest points its shape needs.
        comp(o, "EdgeCollider2D").fields["points"] = points(2 + rng_.below(6), false);
        break;
      default:
        comp(o, "PolygonCollider2D").fields["points"] = points(3 + rng_.below(10), true);
        break;
    }
    if (rng_.chance(0.2f)) objs_[o].comps.back().fields["is_trigger"] = true;
    if (rng_.chance(0.3f))
      objs_[o].comps.back().fields["material"] = rng_.chance(0.5f) ? "rubber" : "ice";
  }

  void joint(std::size_t o) {
    // In about a third of the joints the fields not set here are open to random values in fill(),
    // while those set below are kept.
    Comp& j = comp(o, "HingeJoint2D", rng_.chance(0.3f));
    if (rng_.chance(0.7f)) {
      // The draw covers all bodies, this one included, so a joint may name its own body. In the
      // remaining cases no connected body is set here.
      const std::size_t other = body_ids_[rng_.below(body_ids_.size())];
      j.fields["connected_body"] = objs_[other].path;
    }
    // Anchors near the body, or (rarely) far outside it, which blows a simulation up.
    const float reach = rng_.chance(0.1f) ? rng_.uniform(100, 100000) : 1.0f;
    j.fields["anchor"] = {rng_.uniform(-reach, reach), rng_.uniform(-reach, reach)};
    if (rng_.chance(0.5f))
      j.fields["connected_anchor"] = {rng_.uniform(-2, 2), rng_.uniform(-2, 2)};
    if (rng_.chance(0.3f)) {
      // The lower angle is at most 0 and the upper at least 0, so the two limits set here are in
      // order.
      j.fields["use_limits"] = true;
      j.fields["lower_angle"] = rng_.uniform(-90, 0);
      j.fields["upper_angle"] = rng_.uniform(0, 90);
    }
    if (rng_.chance(0.3f)) {
      j.fields["use_motor"] = true;
      j.fields["motor_speed"] = rng_.uniform(-720, 720);
    }
  }

  // [SECTION] Values

  float size() { return rng_.chance(0.05f) ? rng_.uniform(0, 0.01f) : rng_.uniform(0.2f, 2.5f); }

  // Gives either one number or a pair. In a pair the first part comes from the list and the second
  // from -2 to 2, so zero, mirrored, tiny and uneven scales all turn up.
  ojson edge_scale() {
    const float choices[] = {0, -1, 0.001f, 50, 2, 0.5f};
    const float s = choices[rng_.below(6)];
    return rng_.chance(0.5f) ? ojson(s) : ojson({s, rng_.uniform(-2, 2)});
  }

  ojson points(std::size_t n, bool around) {
    ojson a = ojson::array();
    for (std::size_t i = 0; i < n; ++i) {
      // Points around the origin at even angles with a random distance: for n 4 they lie at 0, 90,
      // 180 and 270 degrees. The outline may be concave, but with three points or more it does not
      // cross itself. Without this flag the points are scattered, and the line may cross itself.
      if (around) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float r = rng_.uniform(0.2f, 1.5f);
        a.push_back({r * p2d::cos(angle), r * p2d::sin(angle)});
      } else {
        a.push_back({rng_.uniform(-2, 2), rng_.uniform(-1, 1)});
      }
    }
    return a;
  }

  // A float for a field: mostly ordinary, sometimes at the edges of what it holds.
  double number(const FieldDesc* f) {
    // A null description counts as having no limits, which is how arguments, curve keys and
    // variables call it.
    const bool limited = f != nullptr && (f->min_allowed || f->max_allowed);
    if (limited) {
      const float lo = f->min_allowed.value_or(*f->max_allowed - 100);
      const float hi = f->max_allowed.value_or(*f->min_allowed + 100);
      // With limits 0 and 1000000, a pick of 0.05 gives 0, one of 0.15 gives 1000000, and the rest
      // give 0 to 100. Capping the span at 100 keeps ordinary values small even when the upper
      // limit is huge.
      const float pick = rng_.uniform(0, 1);
      if (pick < 0.1f) return lo;
      if (pick < 0.2f) return hi;
      return rng_.uniform(lo, std::min(hi, lo + 100));
    }
    // The thresholds build on each other: 5% zero, 3% a million of either sign, 2% a millionth,
    // then 1% far ends, or 20% for an extreme component. What is left is -10 to 10.
    const float pick = rng_.uniform(0, 1);
    if (pick < 0.05f) return 0;
    if (pick < 0.08f) return rng_.chance(0.5f) ? 1e6 : -1e6;
    if (pick < 0.1f) return 1e-6;
    // The far ends of a float, now and then (and often for a collider generator).
    if (pick < (extreme_ ? 0.3f : 0.11f)) {
      const double ends[] = {1e20, -1e20, 1e-30, 3e38, -3e38, 1e5, 1e-45, 100000};
      return ends[rng_.below(std::size(ends))];
    }
    return rng_.uniform(-10, 10);
  }

  ojson float_value(const FieldDesc* f) {
    // JSON has no infinity, so it is written as a string. Testing the described field's own kind
    // keeps it out of lists: an element of a float list arrives here with the list's description,
    // whose kind is not Float.
    if (f != nullptr && !f->finite && f->type.kind == FieldKind::Float && rng_.chance(0.02f)) {
      return "Infinity";
    }
    return number(f);
  }

  ojson int_value(const FieldDesc* f) {
    // Drawn even when the next lines replace it, so an unlimited integer takes more numbers from
    // the stream than a limited one.
    double d = std::round(number(f));
    if (f == nullptr || (!f->min_allowed && !f->max_allowed)) {
      d = std::round(rng_.uniform(-3, 40));
      // Counts far beyond the usual, now and then (and often for a collider generator).
      if (rng_.chance(extreme_ ? 0.3f : 0.02f)) {
        const double ends[] = {0, -1, 1, 2, 100000, 1000000, 2147483647, -2147483648.0};
        d = ends[rng_.below(std::size(ends))];
      }
    }
    // Clamped to the 32-bit range, and cast so that the JSON holds an integer rather than a number
    // with a fraction part.
    return static_cast<long long>(std::clamp(d, -2147483648.0, 2147483647.0));
  }

  // Makes a value in the JSON shape of the given kind, calling itself for lists and arguments. The
  // description supplies limits and may be null. A discarded result means that nothing can be
  // written, and callers have to test for it before storing the value.
  ojson value(const FieldType& t, const FieldDesc* f) {
    switch (t.kind) {
      case FieldKind::Bool:
        return rng_.chance(0.5f);
      case FieldKind::Int:
        return int_value(f);
      case FieldKind::Float:
        return float_value(f);
      // Some of these words match names used elsewhere in the scene, such as the body "b0", the
      // list name "bag" and the event "go", so that a random string sometimes hits something real.
      case FieldKind::String: {
        static const char* words[] = {"",        "a",        "door_open", "button_on", "open",
                                      "Default", "Player",   "Mirror",    "Receiver",  "spin",
                                      "b0",      "Splitter", "Untagged",  "go",        "stop",
                                      "next",    "bag",      "found",     "{0} of {1}"};
        return words[rng_.below(sizeof words / sizeof *words)];
      }
      case FieldKind::Vec2:
        return {number(f), number(f)};
      case FieldKind::Vec3:
        return {number(f), number(f), number(f)};
      case FieldKind::Color:
        return {rng_.uniform(0, 1), rng_.uniform(0, 1), rng_.uniform(0, 1), rng_.uniform(0, 1)};
      case FieldKind::Rect:
        return {rng_.uniform(-1, 300), rng_.uniform(-1, 170), rng_.uniform(-50, 200),
                rng_.uniform(-50, 100)};
      case FieldKind::LayerMask:
        // Two spellings of a mask: a 32-bit number, or a list of two layer numbers, which may be
        // equal.
        return rng_.chance(0.5f) ? ojson(rng_.next() & 0xFFFFFFFFull)
                                 : ojson({rng_.below(32), rng_.below(32)});
      case FieldKind::Quat:
        // Four independent numbers, so the rotation is usually not of unit length and can be all
        // zeros.
        return {number(nullptr), number(nullptr), number(nullptr), number(nullptr)};
      case FieldKind::Enum:
        return t.enum_names.empty() ? ojson(0)
                                    : ojson(t.enum_names[rng_.below(t.enum_names.size())]);
      case FieldKind::ObjectRef:
        // References are written as paths. The list has at least the camera and the floor by now,
        // so below() is not given zero.
        return rng_.chance(0.2f) ? ojson(nullptr) : ojson(objs_[rng_.below(objs_.size())].path);
      case FieldKind::ComponentRef:
        return component_ref(t);
      case FieldKind::MaterialRef:
        return rng_.chance(0.5f) ? ojson(nullptr) : ojson(rng_.chance(0.5f) ? "rubber" : "ice");
      case FieldKind::Hook:
        return listeners();
      case FieldKind::List: {
        ojson a = ojson::array();
        // A fixed count is respected, otherwise there are 0 to 8 items. Items get the list's
        // description, so its limits hold for each number inside.
        const std::size_t n = t.count != 0 ? t.count : rng_.below(9);
        for (std::size_t i = 0; i < n && t.element; ++i) {
          ojson item = value(*t.element, f);
          // One item that cannot be written drops the whole list, so that no discarded value ends
          // up inside the JSON.
          if (item.is_discarded()) return item;
          a.push_back(std::move(item));
        }
        return a;
      }
      case FieldKind::Layer:
        return rng_.below(32);
      case FieldKind::EulerDegrees:
        return rng_.uniform(-360, 360);
      case FieldKind::Scale:
        return rng_.uniform(0.2f, 3);
      case FieldKind::UInt64:
        return rng_.next();
      case FieldKind::Arguments: {
        ojson args = ojson::object();
        if (t.parts) {
          for (const ArgumentPart& part : *t.parts) {
            // Parts get no description, so their numbers are drawn without limits.
            ojson v = value(part.type, nullptr);
            if (v.is_discarded()) return v;
            args[part.name] = std::move(v);
          }
        }
        return args;
      }
      case FieldKind::Curve: {
        ojson keys = ojson::array();
        float time = 0;
        for (std::size_t i = 0, n = rng_.below(5); i < n; ++i) {
          // Time grows by at least 0.01 per key, so the keys come out in rising order without two
          // at the same time.
          time += rng_.uniform(0.01f, 2);
          keys.push_back({time, number(nullptr)});
        }
        return keys;
      }
      case FieldKind::Texture:
        return rng_.chance(0.5f) ? ojson(nullptr) : ojson("images/circle.png");
      case FieldKind::EngineObject:
        return rng_.chance(0.3f) ? ojson(nullptr) : ojson(objs_[rng_.below(objs_.size())].path);
      case FieldKind::Event:
        return kEvents[rng_.below(std::size(kEvents))];
      case FieldKind::AnyValue:
        return any_value();
      default:
        // Kinds with a structure of their own (a state machine's states and variables, an
        // action's inputs): left out, so the field keeps its default.
        return ojson::value_t::discarded;
    }
  }

  // Whether `type` is `kind` or registered as derived from it.
  bool is_kind(const TypeInfo* type, const TypeInfo* kind) const {
    // Follows the base names upward until the wanted type, an empty base name or an unregistered
    // name. A null type gives false, so lookups can be passed in unchecked.
    for (const TypeInfo* t = type; t != nullptr; t = reg_.find(t->base_name)) {
      if (t == kind) return true;
      if (t->base_name.empty()) break;
    }
    return false;
  }

  ojson component_ref(const FieldType& t) {
    // If the field names no component type, or one that is not registered, this is null and any
    // object with a component will do.
    const TypeInfo* kind =
        t.component_type ? reg_.find(std::type_index(*t.component_type)) : nullptr;
    std::vector<const Obj*> candidates;
    for (const Obj& o : objs_) {
      for (const Comp& c : o.comps) {
        if (kind == nullptr || is_kind(reg_.find(c.type), kind)) {
          candidates.push_back(&o);
          // One match is enough, so an object with several matching components is listed once and
          // is no more likely to be drawn.
          break;
        }
      }
    }
    if (candidates.empty() || rng_.chance(0.15f)) return nullptr;
    return candidates[rng_.below(candidates.size())]->path;
  }

  // Up to three listeners. A draw that hits an object without components, or a component without
  // public operations, is skipped and not repeated, so the list can come out shorter.
  ojson listeners() {
    ojson a = ojson::array();
    const std::size_t n = rng_.below(4);
    for (std::size_t i = 0; i < n; ++i) {
      const Obj& o = objs_[rng_.below(objs_.size())];
      if (o.comps.empty()) continue;
      const Comp& c = o.comps[rng_.below(o.comps.size())];
      std::vector<const OperationInfo*> ops;
      // Operations of the base types are collected too, as a component can be called through what
      // it inherits.
      for (const TypeInfo* t = reg_.find(c.type); t != nullptr; t = reg_.find(t->base_name)) {
        for (const OperationInfo& op : t->operations) {
          if (op.is_public) ops.push_back(&op);
        }
        if (t->base_name.empty()) break;
      }
      if (ops.empty()) continue;
      const OperationInfo* op = ops[rng_.below(ops.size())];
      ojson l = {{"object", o.path}, {"component", c.type}, {"operation", op->name}};
      if (op->argument && rng_.chance(0.6f)) {
        ojson arg = value(*op->argument, nullptr);
        // An argument that cannot be written is left out, and the listener is kept without it.
        if (!arg.is_discarded()) l["argument"] = std::move(arg);
      }
      a.push_back(std::move(l));
    }
    return a;
  }

  // Gives a component its random fields. An unregistered type is left with the fields it already
  // has. A type with a States field is handed to fill_machine() and returns at once, so the
  // extreme numbers and the chance of being disabled below do not reach machines.
  void fill(Comp& c) {
    const TypeInfo* t = reg_.find(c.type);
    if (t == nullptr) return;
    for (const FieldInfo* f : reg_.all_fields(*t)) {
      if (f->type.kind == FieldKind::States) {
        fill_machine(c, *t);
        return;
      }
    }
    // number() and int_value() read this flag, which saves passing it through every nested value.
    // It is cleared after the loop so that later values are ordinary again.
    extreme_ = c.extreme;
    for (const FieldInfo* f : reg_.all_fields(*t)) {
      if (!f->stored || !f->set || c.fields.contains(f->name)) continue;
      // Three cases: a hook on a component without random fields is filled every time, a component
      // with random fields gets each field half of the time, and other fields are skipped. The
      // draw is made just for components with random fields.
      const bool hook = f->type.kind == FieldKind::Hook;
      // Hooks of the buttons and active objects are always wired; other fields now and then.
      if (!(hook && !c.random_fields) && !(c.random_fields && rng_.chance(0.5f))) continue;
      if (f->type.kind == FieldKind::Collision || f->type.kind == FieldKind::None) continue;
      ojson v = value(f->type, f);
      if (!v.is_discarded()) c.fields[f->name] = std::move(v);
    }
    extreme_ = false;
    // Written last, so it replaces an "enabled" value drawn in the loop.
    if (rng_.chance(0.05f)) c.fields["enabled"] = false;
  }

  // Each setting besides the screen size and the seed is written in a fifth of the scenes. The
  // scene's seed is cut to 16 bits, 0 to 65535.
  ojson settings() {
    ojson s = {{"screen_size", {320, 180}}, {"seed", rng_.next() & 0xFFFF}};
    if (rng_.chance(0.2f)) s["gravity"] = {rng_.uniform(-30, 30), rng_.uniform(-30, 30)};
    if (rng_.chance(0.2f)) s["fixed_step"] = rng_.chance(0.5f) ? 0.001 : rng_.uniform(0.005f, 0.1f);
    if (rng_.chance(0.2f)) s["layers"] = {{"8", "Walls"}, {"9", "Mirrors"}};
    return s;
  }

  // Writes an object and, by recursion, its children. It makes no draws and changes nothing, so an
  // object written as a template and again in the scene has the same text both times.
  ojson object_json(std::size_t i) {
    const Obj& o = objs_[i];
    ojson j = {{"name", o.name}};
    for (const auto& [k, v] : o.keys.items()) j[k] = v;
    if (!o.comps.empty()) {
      ojson comps = ojson::array();
      for (const Comp& c : o.comps) {
        ojson cj = {{"type", c.type}};
        for (const auto& [k, v] : c.fields.items()) cj[k] = v;
        comps.push_back(std::move(cj));
      }
      j["components"] = std::move(comps);
    }
    if (!o.children.empty()) {
      ojson ch = ojson::array();
      for (std::size_t k : o.children) ch.push_back(object_json(k));
      j["children"] = std::move(ch);
    }
    return j;
  }

  // [SECTION] Collider generators: the types that build colliders (they require one as a
  // companion, or keep a reference to one), with extreme parameters.

  bool is_collider_type(const TypeInfo* t) const {
    const TypeInfo* collider = reg_.find<Collider2D>();
    return t != nullptr && collider != nullptr && is_kind(t, collider);
  }

  // Collider types themselves are ruled out first. A type then qualifies by requiring a collider,
  // or by a component reference whose declared type is a collider or derived from one.
  bool builds_colliders(const TypeInfo& t) const {
    if (!t.create || is_collider_type(&t)) return false;
    for (const std::string& r : t.required) {
      if (is_collider_type(reg_.find(r))) return true;
    }
    for (const FieldInfo* f : reg_.all_fields(t)) {
      if (f->type.kind == FieldKind::ComponentRef && f->type.component_type != nullptr &&
          is_collider_type(reg_.find(std::type_index(*f->type.component_type)))) {
        return true;
      }
    }
    return false;
  }

  void add_collider_generators() {
    std::vector<const TypeInfo*> generators;
    for (const auto& t : reg_.types()) {
      if (builds_colliders(*t)) generators.push_back(t.get());
    }
    // Leaves before any draw, so a registry without such types does not spend numbers here.
    if (generators.empty()) return;
    const std::size_t n = rng_.below(4);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t o = add("g" + std::to_string(i));
      objs_[o].keys["position"] = {rng_.uniform(-8, 8), rng_.uniform(-4, 5)};
      if (rng_.chance(0.2f)) objs_[o].keys["scale"] = edge_scale();
      if (rng_.chance(0.3f)) comp(o, "RigidBody2D").fields["gravity_scale"] = rng_.uniform(-1, 1);
      Comp& c = comp(o, generators[rng_.below(generators.size())]->name, true);
      // Read later by fill(), which turns it into more frequent far-end numbers for this component
      // alone. The rigid body beside it keeps ordinary ones.
      c.extreme = true;
      ++made_.collider_generators;
    }
  }

  // [SECTION] State machines

  void add_machines() {
    // The machine type is found by having a States field and not by its name. If several types
    // qualify, the last one in the registry is used.
    const TypeInfo* machine = nullptr;
    for (const auto& t : reg_.types()) {
      for (const FieldInfo* f : reg_.all_fields(*t)) {
        if (f->type.kind == FieldKind::States && t->create) machine = t.get();
      }
    }
    // Without action types there would be nothing for the states to do, and action() could not
    // draw one.
    if (machine == nullptr || reg_.action_types().empty()) return;
    const std::size_t n = 1 + rng_.below(3);
    for (std::size_t i = 0; i < n; ++i) {
      // On an object of its own (a level's flow, with lists), or on a body that its actions
      // shake, scale and size as their owner.
      std::size_t o = 0;
      if (body_ids_.empty() || rng_.chance(0.6f)) {
        // The "m" prefix makes the object a candidate for make_template(), which goes by the first
        // letter. A machine put on a body is not copied that way.
        o = add("m" + std::to_string(i));
        objs_[o].keys["position"] = {rng_.uniform(-8, 8), rng_.uniform(-4, 5)};
      } else {
        o = body_ids_[rng_.below(body_ids_.size())];
      }
      // Up to three lists, whose names are drawn independently and may repeat or be empty. The
      // reference is set here, so fill() leaves it alone.
      for (std::size_t k = 0, lists = rng_.below(4); k < lists; ++k) {
        Comp& list = comp(o, "ListProxy", true);
        list.fields["reference"] = kListNames[rng_.below(std::size(kListNames))];
        ++made_.list_proxies;
      }
      comp(o, machine->name, true);
    }
  }

  ojson variable_value(const FieldType& t) {
    // An engine object can also be a component, which takes an object and a type name to write. If
    // the drawn object has no components, the plain form below is used.
    if (t.kind == FieldKind::EngineObject && rng_.chance(0.4f)) {
      const Obj& o = objs_[rng_.below(objs_.size())];
      if (!o.comps.empty()) {
        return {{"object", o.path}, {"component", o.comps[rng_.below(o.comps.size())].type}};
      }
    }
    return value(t, nullptr);
  }

  // A kind of variable, an array's items or an enumeration's names included.
  FieldType variable_type(bool allow_array = true) {
    const auto& kinds = variable_kinds();
    const VariableKindName& k = kinds[rng_.below(kinds.size())];
    FieldType t{k.kind};
    if (k.kind == FieldKind::List) {
      // Arrays do not nest. Drawing an array kind again here just draws once more, until some
      // other kind comes up.
      if (!allow_array) return variable_type(false);
      t.element = std::make_shared<const FieldType>(variable_type(false));
    } else if (k.kind == FieldKind::Enum) {
      static const char* const names[] = {"Low", "High", "Off", "On", "Easy"};
      // Takes the first one to four names in order, so an enumeration has no repeated name.
      for (std::size_t i = 0, n = 1 + rng_.below(4); i < n; ++i) t.enum_names.push_back(names[i]);
    }
    return t;
  }

  // Writes the type next to a value: the kind, for an array the kind of its items, and for an
  // enumeration its names. Names of an array's enumeration go in the same key, as an array and an
  // enumeration cannot both be the outer kind.
  void write_kind(const FieldType& t, ojson& out) {
    out["kind"] = variable_kind_name(t.kind);
    if (t.kind == FieldKind::List && t.element) {
      out["of"] = variable_kind_name(t.element->kind);
      if (t.element->kind == FieldKind::Enum) out["names"] = t.element->enum_names;
    }
    if (t.kind == FieldKind::Enum) out["names"] = t.enum_names;
  }

  // Makes 0 to 8 variables, "v0" to "v7", and records each in the machine as well as in the JSON.
  // The recorded types are what variable_of() later matches against. About a third have no
  // starting value.
  ojson variables(Machine& m) {
    ojson a = ojson::array();
    for (std::size_t i = 0, n = rng_.below(9); i < n; ++i) {
      Machine::Var v{"v" + std::to_string(i), variable_type()};
      ojson j = {{"name", v.name}};
      write_kind(v.type, j);
      if (rng_.chance(0.7f)) {
        ojson value = variable_value(v.type);
        if (!value.is_discarded()) j["value"] = std::move(value);
      }
      ++made_.variables;
      ++made_.variable_kinds[variable_type_text(v.type)];
      a.push_back(std::move(j));
      m.vars.push_back(std::move(v));
    }
    return a;
  }

  // A value of any kind as AnyVar literals and list items write it.
  ojson any_value() {
    if (rng_.chance(0.1f)) return nullptr;
    const FieldType t = variable_type();
    ojson v = variable_value(t);
    if (v.is_discarded()) return nullptr;
    // These kinds can be written bare because the JSON form shows the kind. The others, such as a
    // vector that looks like a plain list of numbers, need the wrapper with the kind beside the
    // value. Plain ones are wrapped too in 30% of cases.
    const bool plain = t.kind == FieldKind::Bool || t.kind == FieldKind::Int ||
                       t.kind == FieldKind::String ||
                       (t.kind == FieldKind::Float && v.is_number_float());
    if (plain && rng_.chance(0.7f)) return v;
    ojson out = ojson::object();
    write_kind(t, out);
    out["value"] = std::move(v);
    return out;
  }

  // {"var": NAME} of a variable `want` can take (any kind when null), or discarded when the
  // machine has none.
  ojson variable_of(const Machine& m, const FieldType* want) {
    // Matches by type and not by name. A discarded result tells the caller to fall back to a
    // literal, or to add a variable.
    std::vector<const Machine::Var*> fits;
    for (const Machine::Var& v : m.vars) {
      if (want == nullptr || same_variable_type(*want, v.type)) fits.push_back(&v);
    }
    if (fits.empty()) return ojson::value_t::discarded;
    return {{"var", fits[rng_.below(fits.size())]->name}};
  }

  // Once in a hostile scene: a variable of the wrong kind, or one the machine lacks.
  bool bad_variable(const Machine& m, const FieldType* want, ojson& out) {
    // The flags are tested before the draw, so ordinary scenes spend no number here. The bad
    // reference is shared with transitions(): whichever writes it first sets the flag, and the
    // other then stops trying.
    if (!hostile_ || hostile_done_ || !rng_.chance(0.3f)) return false;
    for (const Machine::Var& v : m.vars) {
      if (want != nullptr && !same_variable_type(*want, v.type)) {
        out = {{"var", v.name}};
        hostile_done_ = true;
        return true;
      }
    }
    out = {{"var", "missing"}};
    hostile_done_ = true;
    return true;
  }

  // One input of a variable reference kind: null, a literal or a machine's variable.
  ojson var_ref(const Machine& m, const FieldType& t, const FieldDesc* f) {
    // Null when the input takes a variable of any kind.
    const FieldType* want = t.element.get();
    ojson out;
    if (bad_variable(m, want, out)) {
      ++made_.inputs_bad_variable;
      return out;
    }
    // Below 0.1 gives null, 0.1 to 0.5 a variable, the rest a literal. When no variable fits, the
    // case falls through to a literal, so a machine without variables still gets its inputs
    // filled.
    const float pick = rng_.uniform(0, 1);
    if (pick < 0.1f) {
      ++made_.inputs_none;
      return nullptr;
    }
    if (pick < 0.5f) {
      out = variable_of(m, want);
      if (!out.is_discarded()) {
        ++made_.inputs_variable;
        return out;
      }
    }
    ++made_.inputs_literal;
    if (want == nullptr) return any_value();
    // A third or so of string literals use a list name, so that list actions often find a list
    // proxy with the same reference.
    out = want->kind == FieldKind::String && rng_.chance(0.3f)
              ? ojson(kListNames[rng_.below(std::size(kListNames))])
              : variable_value(*want);
    (void)f;
    return out.is_discarded() ? ojson(nullptr) : out;
  }

  ojson target(const Machine& m) {
    const float pick = rng_.uniform(0, 1);
    if (pick < 0.05f) {
      ++made_.inputs_none;
      return nullptr;
    }
    // Between 0.05 and 0.2 a variable holding an object is tried. If there is none, the same pick
    // is below 0.55 and gives "owner", so a scene path needs a pick of 0.55 or more.
    if (pick < 0.2f) {
      const FieldType object{FieldKind::ObjectRef};
      ojson out;
      if (bad_variable(m, &object, out)) {
        ++made_.inputs_bad_variable;
        return out;
      }
      out = variable_of(m, &object);
      if (!out.is_discarded()) {
        ++made_.inputs_variable;
        return out;
      }
    }
    ++made_.inputs_literal;
    if (pick < 0.55f) return "owner";
    const std::string& path = objs_[rng_.below(objs_.size())].path;
    // Two spellings of the same target, the longer one used rarely.
    if (rng_.chance(0.1f)) return {{"object", path}};
    return path;
  }

  // An action of a random registered type with random inputs, driven by its registered inputs.
  ojson action(Machine& m) {
    // Types without a create function are left out, as for components.
    std::vector<const ActionTypeInfo*> types;
    for (const auto& t : reg_.action_types()) {
      if (t->create) types.push_back(t.get());
    }
    const ActionTypeInfo& type = *types[rng_.below(types.size())];
    ++made_.actions;
    ++made_.action_types[type.name];
    ojson a = {{"type", type.name}};
    // Actions that reach a field by name name one that is there, with a value of its kind, so
    // that they load and run: a random name refuses the whole scene at load (the loader's
    // errors of unknown names are the fuzzer's, and the table test's, to find).
    const FieldDesc* reached = nullptr;
    if (has_input(type, "component") && has_input(type, "field")) {
      reached = reachable_field(a);
    }
    for (const InputInfo& in : type.inputs) {
      if (!in.stored || !in.set) continue;
      // These two were already written by reachable_field(); a random value here would break the
      // pair.
      if (reached != nullptr && (in.name == "component" || in.name == "field")) continue;
      // An untyped variable reference in such an action stands for the field's value, so it has to
      // fit the field. "storeValue" receives a result and therefore must be a variable. When no
      // value can be made, the general handling below takes over.
      if (reached != nullptr && in.type.kind == FieldKind::VarRef && in.type.element == nullptr) {
        ojson v = field_value(m, *reached, in.name == "storeValue");
        if (!v.is_discarded()) {
          a[in.name] = std::move(v);
          continue;
        }
      }
      if (rng_.chance(0.25f)) {
        ++made_.inputs_left_out;
        continue;
      }
      ojson v;
      switch (in.type.kind) {
        case FieldKind::VarRef:
          v = var_ref(m, in.type, &in);
          break;
        case FieldKind::Target:
          v = target(m);
          break;
        case FieldKind::Event:
          ++made_.inputs_literal;
          v = rng_.chance(0.1f) ? ojson(nullptr) : ojson(kEvents[rng_.below(std::size(kEvents))]);
          break;
        case FieldKind::List:
          v = ojson::array();
          for (std::size_t i = 0, n = rng_.below(5); i < n && in.type.element; ++i) {
            // List items that are variable references go through var_ref(), which counts them one
            // by one.
            v.push_back(in.type.element->kind == FieldKind::VarRef
                            ? var_ref(m, *in.type.element, &in)
                            : value(*in.type.element, &in));
          }
          break;
        default:
          ++made_.inputs_literal;
          v = value(in.type, &in);
          break;
      }
      if (!v.is_discarded()) a[in.name] = std::move(v);
    }
    return a;
  }

  // Uses the same stored and settable test as the loop in action(), so an input that would not be
  // written does not count as present.
  static bool has_input(const ActionTypeInfo& type, const char* name) {
    for (const InputInfo& in : type.inputs) {
      if (in.name == name && in.stored && in.set) return true;
    }
    return false;
  }

  // A component type of the scene's objects and one of its stored fields of a kind a variable
  // holds, written into the action as "component" and "field"; nullptr when there is none.
  const FieldDesc* reachable_field(ojson& a) {
    std::vector<std::pair<std::string, const FieldDesc*>> fits;
    for (const Obj& o : objs_) {
      for (const Comp& c : o.comps) {
        const TypeInfo* t = reg_.find(c.type);
        if (t == nullptr) continue;
        for (const FieldInfo* f : reg_.all_fields(*t)) {
          if (!f->stored || !f->set || !f->get) continue;
          switch (f->type.kind) {
            case FieldKind::Float:
            case FieldKind::Int:
            case FieldKind::Bool:
            case FieldKind::Vec2:
            case FieldKind::Vec3:
            case FieldKind::Color:
            case FieldKind::Enum:
              // One entry for each component and field, so a type that occurs on many objects is
              // chosen more often. The action is not touched until a choice has been made.
              fits.emplace_back(c.type, f);
              break;
            default:
              break;
          }
        }
      }
    }
    if (fits.empty()) return nullptr;
    const auto& [type, f] = fits[rng_.below(fits.size())];
    a["component"] = type;
    a["field"] = f->name;
    ++made_.inputs_literal;
    return f;
  }

  // The value of a field action: a variable of the field's kind (one is added to the machine
  // when it has none and a variable is needed), else a literal of that kind.
  ojson field_value(Machine& m, const FieldDesc& f, bool variable_only) {
    // Enumerations are matched with string variables, because a variable's names need not be those
    // of the field.
    FieldType want{f.type.kind};
    if (f.type.kind == FieldKind::Enum) want = FieldType{FieldKind::String};
    if (variable_only || rng_.chance(0.4f)) {
      ojson v = variable_of(m, &want);
      // The new variable goes into both the JSON and the machine's own list, so later actions can
      // use it too. Its number is the current count: after "v0" to "v2" it is "f3". The list only
      // grows, so the name is new.
      if (v.is_discarded() && m.vars_json != nullptr) {
        Machine::Var added{"f" + std::to_string(m.vars.size()), want};
        ojson j = {{"name", added.name}};
        write_kind(want, j);
        m.vars_json->push_back(std::move(j));
        ++made_.variables;
        ++made_.variable_kinds[variable_type_text(want)];
        v = {{"var", added.name}};
        m.vars.push_back(std::move(added));
      }
      if (!v.is_discarded()) {
        ++made_.inputs_variable;
        return v;
      }
    }
    // A result cannot be stored in a literal, so there is nothing to write.
    if (variable_only) return ojson::value_t::discarded;
    ++made_.inputs_literal;
    if (f.type.kind == FieldKind::Enum && !f.type.enum_names.empty()) {
      // The name is written bare, without the kind wrapper used for the other literals below.
      return f.type.enum_names[rng_.below(f.type.enum_names.size())];
    }
    ojson v = value(f.type, &f);
    if (v.is_discarded()) return v;
    ojson out = ojson::object();
    write_kind(want, out);
    out["value"] = std::move(v);
    return out;
  }

  // Makes an object from event to state name and adds to the counter it is given, which lets
  // states and the machine's global transitions share it. Repeated events are skipped, so up to
  // three entries can end up as fewer, and a machine without states gets none.
  ojson transitions(const Machine& m, long& count) {
    ojson t = ojson::object();
    for (std::size_t i = 0, n = rng_.below(4); i < n && !m.states.empty(); ++i) {
      const char* event = kEvents[rng_.below(std::size(kEvents) - 1)];  // not the unset one
      if (t.contains(event)) continue;  // written again, it would replace the first
      // In a hostile scene this may be the one bad reference. State names are "s0" and up, so
      // "nowhere" does not match any. The comma expression sets the flag and the count only when
      // this branch is taken.
      t[event] = hostile_ && !hostile_done_ && rng_.chance(0.05f)
                     ? (hostile_done_ = true, ++made_.inputs_bad_variable, std::string("nowhere"))
                     : m.states[rng_.below(m.states.size())];
      ++count;
    }
    return t;
  }

  ojson states(Machine& m) {
    // All names are made before the first state is written, so a transition can lead forward to a
    // later state as well as back or to itself.
    for (std::size_t i = 0, n = rng_.below(7); i < n; ++i)
      m.states.push_back("s" + std::to_string(i));
    ojson a = ojson::array();
    for (const std::string& name : m.states) {
      ojson s = {{"name", name}};
      ojson actions = ojson::array();
      for (std::size_t i = 0, n = rng_.below(6); i < n; ++i) actions.push_back(action(m));
      // An empty list is written in half of the cases and left out in the others, so both forms
      // are met.
      if (!actions.empty() || rng_.chance(0.5f)) s["actions"] = std::move(actions);
      ojson t = transitions(m, made_.transitions);
      if (!t.empty()) s["transitions"] = std::move(t);
      a.push_back(std::move(s));
      ++made_.states;
    }
    return a;
  }

  // The fields of a state machine, whatever their order in the registry: the variables first,
  // which the states' inputs name, then the states, which the start and the transitions name.
  void fill_machine(Comp& c, const TypeInfo& t) {
    Machine m;
    ++made_.machines;
    ojson vars = variables(m);
    // Actions may append to this JSON while the states are made, so it has to stay alive until
    // states() returns and must be copied into the component after that, as the loop below does.
    m.vars_json = &vars;
    ojson sts = states(m);
    for (const FieldInfo* f : reg_.all_fields(t)) {
      if (!f->stored || !f->set) continue;
      switch (f->type.kind) {
        case FieldKind::Variables:
          c.fields[f->name] = vars;
          break;
        case FieldKind::States:
          c.fields[f->name] = sts;
          break;
        case FieldKind::StateName:
          // Left out when no states were drawn, as there is no name to give.
          if (!m.states.empty()) c.fields[f->name] = m.states[rng_.below(m.states.size())];
          break;
        case FieldKind::Transitions:
          if (rng_.chance(0.6f)) c.fields[f->name] = transitions(m, made_.global_transitions);
          break;
        default:
          if (rng_.chance(0.5f)) {
            ojson v = value(f->type, f);
            if (!v.is_discarded()) c.fields[f->name] = std::move(v);
          }
          break;
      }
    }
    // Mostly logging, so that the machine's own log is exercised.
    for (const FieldInfo* f : reg_.all_fields(t)) {
      if (f->type.kind == FieldKind::Bool && f->name == "logging" && rng_.chance(0.7f)) {
        c.fields[f->name] = true;
      }
    }
  }

 public:
  // Complete after scene() has returned, since the counts grow while it runs.
  const Generated& generated() const { return made_; }

 private:
  // Held by reference, so the registry has to outlive the generator. Type and field pointers used
  // during generation also lead into it.
  const Registry& reg_;
  Rng rng_;
  std::vector<Obj> objs_;
  // Indices into the object list in the order of the names, so "b2" is entry 2. Indices are kept
  // because references would not survive the list growing.
  std::vector<std::size_t> body_ids_;
  Generated made_;
  bool hostile_ = false;       // the scene holds one bad reference (a scene the loader refuses)
  bool hostile_done_ = false;  // and it has been written
  bool extreme_ = false;       // the component being filled takes extreme numbers more often
};

}  // namespace

// The same registry and seed give the same text, provided the template map is given in both runs
// or in neither. Both pointers may be null. The counts replace what the caller passed in, so
// totals over many scenes are made with Generated::add(), while a template is added to the map
// under its file name, replacing an entry of that name.
std::string random_scene(const Registry& registry, std::uint64_t seed, Generated* generated,
                         std::map<std::string, std::string>* templates) {
  Generator g(registry, seed);
  std::string text = g.scene(templates);
  if (generated != nullptr) *generated = g.generated();
  return text;
}

}  // namespace p2d::soak
