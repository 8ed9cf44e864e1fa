/*
 * Turns the text of a command file into edits of a scene model. read_commands checks the JSON
 * shape and the command names and gives each command its place in the file; apply_commands then
 * runs the list in order through apply_command and stops at the first refusal. The commands work
 * together through the model's selection: one that names an object by path selects it on the way,
 * and one that acts on the selected object is refused when there is none. A save only queues the
 * scene's text as it stands at that point, and the writing is left to the caller.
 */
#include "editor/command_file.h"

#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/io/json_positions.h"
#include "platform/io/json_text.h"
#include "platform/io/read_context.h"
#include "platform/io/scene_check.h"

#include <filesystem>

namespace p2d::editor {

using json = nlohmann::json;

namespace {

// These must match the names that apply_command tests for: a command missing here is refused while
// reading and never reaches its branch. The suggestions for a misspelt command come from the same
// list.
const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {
      "select",     "set",       "add_component", "remove_component",
      "add_object", "duplicate", "delete",        "reparent",
      "rename",     "undo",      "redo",          "save"};
  return names;
}

EditResult expected(const std::string& what, const json& j) {
  return EditResult::refused("expected " + what + ", found " + json_type_name(j));
}

// Keys of an object argument: every one known, the required ones there.
EditResult check_keys(const json& j, const std::vector<std::string>& known,
                      const std::vector<std::string>& required) {
  // Unknown keys are looked for before missing ones, so that "feild" is reported as a misspelling
  // with a suggestion and not as a missing "field".
  for (const auto& [k, v] : j.items()) {
    if (std::find(known.begin(), known.end(), k) == known.end()) {
      return EditResult::refused("unknown key " + in_quotes(k) + did_you_mean(k, known));
    }
  }
  for (const std::string& k : required) {
    if (!j.contains(k)) return EditResult::refused("needs " + in_quotes(k));
  }
  return {};
}

// Looking an object up also selects it, so the selection moves even if the command is refused
// later. Callers test `r`, which holds the reason when the result is null.
SceneObject* object_at(EditModel& model, const json& path, EditResult& r) {
  if (!path.is_string()) {
    r = expected("an object's path (a string)", path);
    return nullptr;
  }
  r = model.select(path.get<std::string>());
  return r ? model.selected() : nullptr;
}

// The index of the `nth` component of `type` (or of a kind of it) on the selected object.
EditResult component_index(const EditModel& model, const json& type, const json* nth, int& out) {
  // Needs a selected object, which the callers check first. `out` is a position among all
  // components that components_of lists, as the model's methods expect it, while `nth` counts only
  // those that fit the type.
  if (!type.is_string()) return expected("a component type's name", type);
  const std::string name = type.get<std::string>();
  const TypeInfo* t = model.registry().find(name);
  if (t == nullptr) {
    std::vector<std::string> names;
    for (const auto& r : model.registry().types()) names.push_back(r->name);
    return EditResult::refused("unknown component type " + in_quotes(name) +
                               did_you_mean(name, names));
  }
  // Without an index the first component that fits is meant.
  long want = 0;
  if (nth != nullptr) {
    if (!nth->is_number_integer() || nth->get<long>() < 0) {
      return expected("an index of 0 or more", *nth);
    }
    want = nth->get<long>();
  }
  const std::vector<Component*> comps = EditModel::components_of(*model.selected());
  long seen = 0;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    // `seen` goes up only for components of the type, since the right side of && runs only for
    // those. With components A, B, B and index 1 of type B, the first B makes seen 1 and the
    // second matches, so out is 2.
    if (t->is_instance(*comps[i]) && seen++ == want) {
      out = static_cast<int>(i);
      return {};
    }
  }
  // Here `seen` is the number of components that fit. The message counts from 1: index 2 on an
  // object with two of them reads "has 2 B, not 3".
  return EditResult::refused(
      in_quotes(model.selected()->path()) + " has " +
      (seen == 0 ? "no " + name
                 : std::to_string(seen) + " " + name + ", not " + std::to_string(want + 1)));
}

EditResult need_selection(const EditModel& model) {
  return model.selected() ? EditResult{}
                          : EditResult::refused("no object is selected (select one first)");
}

// A save command: what would be written, checked to load again, and not over a file that is
// not a scene (a command file is outside input: it must not replace an unrelated file).
EditResult collect_save(const EditModel& model, const json& file, std::vector<PendingSave>& saves) {
  if (!file.is_string() || file.get<std::string>().empty()) return expected("a file name", file);
  const std::string target = file.get<std::string>();
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    std::string old, why;
    // A file that cannot be read gives null and text that does not parse gives a discarded value
    // instead of an exception. Neither is an object, so both are refused below.
    const json existing =
        read_text_file(target, old, why) ? json::parse(old, nullptr, false) : json();
    if (!existing.is_object() || existing.value("format", "") != kSceneFormat) {
      return EditResult::refused(target + " exists and is no scene file; it is not replaced");
    }
  }
  // Taken now and not when the file is written, so commands after this one do not show in it, and
  // two saves in one run can hold different texts.
  const std::string text = model.text();
  const std::vector<std::string> problems =
      scene_text_problems(text, model.registry(), &model.scene(), target);
  if (!problems.empty()) {
    return EditResult::refused("the scene would not load again, so it is not saved: " +
                               problems.front());
  }
  saves.push_back({target, text});
  return {};
}

}  // namespace

// Good commands are appended to `out` even when others are wrong, so `out` counts only if the
// result is true. `errors` must be empty at the call, since the result is judged by the whole
// list.
bool read_commands(std::string_view text, const std::string& file_name, std::vector<Command>& out,
                   std::vector<SceneFileError>& errors) {
  JsonPositions positions;
  positions.scan(text);
  json root;
  if (!parse_json_text(text, file_name, positions, root, errors)) return false;
  ReadContext cx(file_name, positions);
  const auto where = [&](const std::string& pointer) {
    const TextPosition p = positions.at(pointer);
    return file_name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
  };
  try {
    // The parsed object holds one value per key, so a repeated key can be seen only in the scan of
    // the text.
    for (const auto& d : positions.duplicates()) {
      cx.error(d.pointer, "duplicate key (a key may appear once)", true);
    }
    if (!root.is_array()) {
      cx.error("", std::string("a command file is a JSON array of commands, found ") +
                       json_type_name(root));
    } else {
      // A bad element is reported and passed over, so that one reading shows the errors of the
      // later ones too.
      for (std::size_t i = 0; i < root.size(); ++i) {
        const std::string p = "/" + std::to_string(i);
        const json& c = root[i];
        if (!c.is_object() || c.size() != 1) {
          cx.error(p,
                   "a command is an object with one key, the command, such as "
                   "{\"select\": \"ramp\"}");
          continue;
        }
        const std::string name = c.begin().key();
        const auto& names = command_names();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
          // The name becomes part of a JSON pointer, where "/" and "~" have a meaning of their
          // own, so it is escaped.
          cx.error(p + "/" + JsonPositions::escape(name),
                   "unknown command " + in_quotes(name) + did_you_mean(name, names), true);
          continue;
        }
        out.push_back({i, name, c.begin().value(), where(p)});
      }
    }
  } catch (const ErrorLimitReached&) {
  }
  // Reaching the error limit only ends the checking early; the errors collected until then are
  // still handed over.
  errors.insert(errors.end(), cx.errors.begin(), cx.errors.end());
  return errors.empty();
}

EditResult apply_command(EditModel& model, const Command& c, std::vector<PendingSave>& saves) {
  const json& a = c.argument;
  if (c.name == "select") {
    if (!a.is_string()) return expected("an object's path (a string)", a);
    return model.select(a.get<std::string>());
  }
  if (c.name == "set") {
    if (!a.is_object()) return expected("{\"component\": ..., \"field\": ..., \"value\": ...}", a);
    // This must come before the look at a["field"]: the argument is const, and [] on a const JSON
    // object needs the key to be there.
    if (EditResult r = check_keys(a, {"component", "index", "field", "value"}, {"field", "value"});
        !r) {
      return r;
    }
    if (EditResult r = need_selection(model); !r) return r;
    if (!a["field"].is_string()) return expected("a field's name", a["field"]);
    // Stays so when no component is named: the field is then one of the object's own keys.
    int component = kObjectKeys;
    if (a.contains("component")) {
      const json* nth = a.contains("index") ? &a["index"] : nullptr;
      if (EditResult r = component_index(model, a["component"], nth, component); !r) return r;
    } else if (a.contains("index")) {
      return EditResult::refused("\"index\" counts components of a \"component\" type");
    }
    return model.set_field(component, a["field"].get<std::string>(), a["value"]);
  }
  if (c.name == "add_component") {
    if (!a.is_string()) return expected("a component type's name", a);
    if (EditResult r = need_selection(model); !r) return r;
    return model.add_component(a.get<std::string>());
  }
  if (c.name == "remove_component") {
    if (EditResult r = need_selection(model); !r) return r;
    int index = 0;
    if (a.is_object()) {
      if (EditResult r = check_keys(a, {"type", "index"}, {"type"}); !r) return r;
      const json* nth = a.contains("index") ? &a["index"] : nullptr;
      if (EditResult r = component_index(model, a["type"], nth, index); !r) return r;
    } else if (EditResult r = component_index(model, a, nullptr, index); !r) {
      return r;
    }
    return model.remove_component(index);
  }
  if (c.name == "add_object") {
    if (!a.is_object()) return expected("{\"name\": ..., \"parent\": ...}", a);
    if (EditResult r = check_keys(a, {"name", "parent"}, {"name"}); !r) return r;
    if (!a["name"].is_string()) return expected("a name", a["name"]);
    SceneObject* parent = nullptr;
    if (a.contains("parent") && !a["parent"].is_null()) {
      EditResult r;
      // This selects the parent, which stays selected if the model then refuses the new object.
      parent = object_at(model, a["parent"], r);
      if (!r) return r;
    }
    return model.add_object(a["name"].get<std::string>(), parent);
  }
  if (c.name == "duplicate" || c.name == "delete") {
    EditResult r;
    SceneObject* o = object_at(model, a, r);
    if (!r) return r;
    return c.name == "duplicate" ? model.duplicate(*o) : model.delete_object(*o);
  }
  if (c.name == "reparent") {
    if (!a.is_object()) return expected("{\"object\": ..., \"parent\": ...}", a);
    if (EditResult r = check_keys(a, {"object", "parent"}, {"object", "parent"}); !r) return r;
    EditResult r;
    SceneObject* parent = nullptr;
    // The parent is looked up first so that the object is the one selected when the move begins.
    // The undo step records that selection and returns to it.
    if (!a["parent"].is_null()) {
      parent = object_at(model, a["parent"], r);
      if (!r) return r;
    }
    SceneObject* o = object_at(model, a["object"], r);
    if (!r) return r;
    return model.reparent(*o, parent);
  }
  if (c.name == "rename") {
    if (!a.is_string()) return expected("a name", a);
    if (EditResult r = need_selection(model); !r) return r;
    return model.rename(a.get<std::string>());
  }
  if (c.name == "undo" || c.name == "redo") {
    if (!a.is_number_integer() || a.get<long long>() < 1)
      return expected("a number of steps, 1 or more", a);
    const long long n = a.get<long long>();
    // Steps taken before a refusal are not taken back: "undo": 3 with two steps in the history
    // undoes both and then reports "only 2 steps to undo, not 3".
    for (long long i = 0; i < n; ++i) {
      const bool can = c.name == "undo" ? model.can_undo() : model.can_redo();
      if (!can) {
        return EditResult::refused("only " + std::to_string(i) + " step" + (i == 1 ? "" : "s") +
                                   " to " + c.name + ", not " + std::to_string(n));
      }
      if (EditResult r = c.name == "undo" ? model.undo() : model.redo(); !r) return r;
    }
    return {};
  }
  if (c.name == "save") return collect_save(model, a, saves);
  // Reached by a Command that was not made by read_commands, which lets through only the names it
  // knows.
  return EditResult::refused("unknown command " + in_quotes(c.name));
}

// A failure rolls nothing back: the model keeps the edits of the commands before it, and `saves`
// keeps what they queued. The caller must not write `saves` when the result is false.
bool apply_commands(EditModel& model, const std::vector<Command>& commands,
                    std::vector<PendingSave>& saves, std::string& error) {
  for (const Command& c : commands) {
    const EditResult r = apply_command(model, c, saves);
    if (!r) {
      error = c.where + ": command " + std::to_string(c.index) + " (" + c.name + "): " + r.message;
      return false;
    }
  }
  return true;
}

}  // namespace p2d::editor
