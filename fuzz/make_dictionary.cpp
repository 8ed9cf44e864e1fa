// Prints the fuzzers' dictionary: every name that a scene file or an input script can hold, as
// JSON strings and keys, made from the player's registry (each component type, its fields, its
// operations and the names of its enumerations), the scene's own keys and the input script's
// words. A type or a field registered tomorrow is in the dictionary of the next build.
#include "loop/input_script.h"

#include "app/leak_suppressions.h"
#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"
#include "platform/state/value.h"

#include <cstdio>
#include <iostream>
#include <set>
#include <string>

namespace {

// A libFuzzer dictionary entry: the bytes in double quotes, with quotes and backslashes escaped
// and control bytes (a newline) as \xNN, since an entry is one line.
std::string entry(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main() {
  std::set<std::string> values, keys;
  const p2d::Registry& registry = p2d::app::player_registry();
  for (const auto& type : registry.types()) {
    values.insert(type->name);
    for (const p2d::FieldInfo& f : type->fields) {
      keys.insert(f.name);
      for (const std::string& e : f.type.enum_names) values.insert(e);
    }
    for (const p2d::OperationInfo& op : type->operations) {
      values.insert(op.name);
      // The names of an operation's several arguments, as a listener gives them.
      if (op.argument && op.argument->parts) {
        for (const p2d::ArgumentPart& part : *op.argument->parts) keys.insert(part.name);
      }
    }
  }
  // State actions: each type's name, its inputs and the names of their enumerations.
  for (const auto& action : registry.action_types()) {
    values.insert(action->name);
    for (const p2d::InputInfo& in : action->inputs) {
      keys.insert(in.name);
      for (const std::string& e : in.type.enum_names) values.insert(e);
    }
  }
  // Variable kinds, and the words of machines, inputs and values.
  for (const auto& k : p2d::variable_kinds()) values.insert(k.name);
  for (const char* k :
       {"name", "kind", "value", "of", "names", "var", "start", "states", "actions", "transitions",
        "global_transitions", "variables", "logging", "items", "reference"}) {
    keys.insert(k);
  }
  for (const char* v : {"owner", p2d::kFinishedEvent, "go", "stop"}) values.insert(v);
  for (const auto& f : p2d::settings_fields().fields()) keys.insert(f.name);
  for (const auto& f : p2d::material_fields().fields()) keys.insert(f.name);
  for (const auto& f : p2d::object_fields().fields()) keys.insert(f.name);
  for (const char* k : {"format",      "version",   "settings",
                        "materials",   "objects",   "components",
                        "children",    "type",      "enabled",
                        "object",      "component", "operation",
                        "argument",    "template",  "outside",
                        "transient",   "var",       "kind",
                        "value",       "of",        "names",
                        "start",       "states",    "actions",
                        "transitions", "variables", "global_transitions"}) {
    keys.insert(k);
  }
  for (const std::string& w : p2d::input_script_words()) values.insert(w);
  values.insert(p2d::kSceneFormat);
  for (const char* v : {"Infinity", "-Infinity", "inf", "Default", "Ignore Raycast", "UI",
                        "Untagged", "Player", "Mirror", "Splitter", "Receiver", "temp_rigid"}) {
    values.insert(v);
  }
  for (const std::string& v : values) std::cout << entry("\"" + v + "\"") << "\n";
  // The line that starts another file of a multi-file input (fuzz_scene.cpp), and the names
  // of the template files such inputs hold.
  for (const char* raw : {"\n---- ", "\n---- t.json\n", "\n---- sub/u.json\n", "\"t.json\"",
                          "\"sub/u.json\"", "\"../t.json\""}) {
    std::cout << entry(raw) << "\n";
  }
  for (const std::string& k : keys) std::cout << entry("\"" + k + "\":") << "\n";
  // Numbers at the edges of what a value holds, and the JSON that every file is made of.
  for (const char* raw : {"1e38",
                          "3.5e38",
                          "1e400",
                          "-0",
                          "0.0001",
                          "4294967296",
                          "18446744073709551616",
                          "2147483648",
                          "-2147483649",
                          "1e-45",
                          "null",
                          "true",
                          "false",
                          "[",
                          "]",
                          "{",
                          "}",
                          ",",
                          ":",
                          "[0, 0]",
                          "[0, 0, 0]",
                          "[0, 0, 0, 1]",
                          "\"#ff00ff\""}) {
    std::cout << entry(raw) << "\n";
  }
  return 0;
}
