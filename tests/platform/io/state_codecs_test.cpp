// The state machines' codecs: every mistake of a machine in a file at its line and column, and
// machines written back as they were read (inputs in their form, defaults left out).
#include "platform/io/state_codecs.h"

#include "../state/state_test_support.h"
#include "test_support.h"

#include "platform/io/scene_file.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::fixture;
using testing::place_of;
using testing::read_file;
using testing::state_test_registry;

const std::filesystem::path kFixtures = std::filesystem::path(P2D_TEST_FIXTURES);

// Every mistake of a machine in a file is reported at its line and column with its JSON path,
// and nothing is half loaded: a variable's kind, value or key, an input's variable, name or
// kind, an action's type, a transition's state, a state listed twice, a machine without a start.
TEST(StateMachine, BadFilesGiveEveryErrorAtItsPlace) {
  struct Mistake {
    std::string path;
    std::string place;  // line:column
    const char* says;
  };
  const std::string bad_machine = read_file(kFixtures / "bad_machine.json");
  ASSERT_FALSE(bad_machine.empty());
  const std::string broken = "/objects/0/components/0";
  const std::string worked = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
  {"name": "label", "components": [{"type": "TextLabel"}]},
  {"name": "level", "components": [{"type": "StateMachine", "start": "intr",
    "variables": [
      {"name": "mode", "kind": "enum", "names": ["Easy", "Hard"], "value": "Hrad"},
      {"name": "marks", "kind": "array", "of": "vec", "value": []},
      {"name": "speed", "kind": "float", "vaule": 2},
      {"name": "out", "kind": "string"}
    ],
    "states": [
      {"name": "intro", "actions": [
        {"type": "SetText", "gameObject": "lable", "text": "hi"},
        {"type": "SetText", "gameObject": {"var": "speed"}, "text": "hi"},
        {"type": "FormatText", "format": "{0}", "values": [{"var": "sped"}], "storeResult": {"var": "out"}},
        {"type": "SendEvent", "sendEvent": 3}
      ], "transitons": {"go": "outro"}},
      {"name": "outro"}
    ],
    "global_transitions": {"back": "intor"}}]}]})";
  const std::string machine = "/objects/1/components/0";
  const struct {
    const char* what;
    std::function<SceneLoad()> load;
    std::vector<Mistake> mistakes;
  } files[] = {
      {"bad_machine.json",
       [] { return load_scene(kFixtures / "bad_machine.json", state_test_registry()); },
       {{broken + "/variables/2/kind", place_of(bad_machine, R"("flaot")"),
         "unknown kind 'flaot' (did you mean 'float'?)"},
        {broken + "/states/0/actions/0/time/var", place_of(bad_machine, R"("count")", 1),
         "'count' is a variable of kind int; this input takes a float variable"},
        {broken + "/states/0/actions/1/type", place_of(bad_machine, R"("Wiat")"),
         "unknown state action 'Wiat' (did you mean 'Wait'?)"},
        {broken + "/states/0/actions/2/tme", place_of(bad_machine, R"("tme")"),
         "unknown input 'tme' of Wait (did you mean 'time'?)"},
        {broken + "/states/0/actions/3/variable/var", place_of(bad_machine, R"("sped")"),
         "no variable 'sped' in this state machine (did you mean 'speed'?)"},
        {broken + "/states/0/transitions/go", place_of(bad_machine, R"("wating")"),
         "no state 'wating' (did you mean 'waiting'?)"},
        {broken + "/states/2/name", place_of(bad_machine, R"("intro")", 2),
         "the state 'intro' is listed twice"},
        {"/objects/0/components/1",
         place_of(bad_machine, R"({"type": "StateMachine", "name": "no start")"),
         "needs \"start\", the state it begins in"},
        {broken + "/states/0/actions/4/variable/var", place_of(bad_machine, R"("speed")", 1),
         "'speed' is a variable of kind float; this input takes an int variable"},
        {"/objects/0/components/2/start", place_of(bad_machine, R"("", "states")"),
         "the state's name is empty; name one of the states: 'only'"}}},
      {"worked.json",
       [&worked] { return load_scene_text(worked, "worked.json", ".", state_test_registry()); },
       {{machine + "/start", place_of(worked, R"("intr")"),
         "no state 'intr' (did you mean 'intro'?)"},
        {machine + "/variables/0/value", place_of(worked, R"("Hrad")"),
         "no value 'Hrad' (did you mean 'Hard'?)"},
        {machine + "/variables/1/of", place_of(worked, R"("vec")"),
         "unknown kind 'vec' (did you mean 'vec2'?)"},
        {machine + "/variables/2/vaule", place_of(worked, R"("vaule")"),
         "unknown key 'vaule' of a variable (did you mean 'value'?)"},
        {machine + "/states/0/actions/0/gameObject", place_of(worked, R"("lable")"),
         "no object 'lable' (did you mean 'label'?)"},
        {machine + "/states/0/actions/1/gameObject/var", place_of(worked, R"("speed")", 1),
         "'speed' is a variable of kind float; this input takes an object variable"},
        {machine + "/states/0/actions/2/values/0/var", place_of(worked, R"("sped")"),
         "no variable 'sped' in this state machine (did you mean 'speed'?)"},
        {machine + "/states/0/actions/3/sendEvent", place_of(worked, "3}\n"),
         "expected an event's name, or null"},
        {machine + "/states/0/transitons", place_of(worked, R"("transitons")"),
         "unknown key 'transitons' of a state (did you mean 'transitions'?)"},
        {machine + "/global_transitions/back", place_of(worked, R"("intor")"),
         "no state 'intor' (did you mean 'intro'?)"}}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    const SceneLoad r = f.load();
    EXPECT_FALSE(r.scene);  // nothing half-loaded
    std::string all;
    for (const auto& e : r.errors) all += e.to_string() + "\n";
    EXPECT_EQ(r.errors.size(), f.mistakes.size()) << all;
    for (const Mistake& want : f.mistakes) {
      const bool found =
          std::any_of(r.errors.begin(), r.errors.end(), [&](const SceneFileError& e) {
            return e.path == want.path &&
                   std::to_string(e.line) + ":" + std::to_string(e.column) == want.place &&
                   e.message.find(want.says) != std::string::npos;
          });
      EXPECT_TRUE(found) << want.place << ": " << want.path << ": " << want.says << "\n" << all;
    }
  }
}

std::string saved(const std::string& text, const std::string& name) {
  SceneLoad r = load_scene_text(text, name, "", state_test_registry(), SceneLoadOptions{false});
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  return r.scene ? save_scene(*r.scene) : "";
}

TEST(StateMachine, MachinesSaveAsTheyLoad) {
  for (const char* name : {"passes.json", "events.json", "inputs.json", "lists.json"}) {
    SCOPED_TRACE(name);
    const std::string once = saved(read_file(fixture(name)), name);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(saved(once, "saved.json"), once);
  }
  const std::string once = saved(read_file(fixture("inputs.json")), "inputs.json");
  // Inputs keep their form; those equal to the action's defaults are left out.
  for (const char* piece :
       {"\"value\": {\n", "\"var\": \"speed\"", "\"value\": 7.0", "\"gameObject\": \"label\"",
        "\"names\": [\"Low\", \"High\"]", "\"value\": \"High\""}) {
    EXPECT_NE(once.find(piece), std::string::npos) << piece << "\n" << once;
  }
  EXPECT_EQ(once.find("\"everyFrame\": false"), std::string::npos);
}

// Found by the soak. A quaternion of a file was normalised each time it was read, which moved
// its last bits: saved, loaded and saved again gave another text. And a machine whose variables
// code set anew without one its inputs named was saved naming it, a file that did not load: such
// an input reads as none, and is saved so.
TEST(StateMachine, WhatAMachineSavesLoadsAndSavesTheSame) {
  SceneLoad l = load_scene_text(
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "level", "components": [
      {"type": "StateMachine", "name": "m", "start": "s",
       "variables": [{"name": "q", "kind": "quat", "value": [0.3, -0.7, 0.2, 0.9]},
                     {"name": "t", "kind": "string"}, {"name": "n", "kind": "int"}],
       "states": [{"name": "s", "actions": [{"type": "SetText", "text": {"var": "t"}},
                                            {"type": "SetInt", "variable": {"var": "n"}}]}]}]}]})",
      "machine.json", ".", state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  scene.frame(1.0f / 60);
  const std::string once = save_scene(scene);
  EXPECT_EQ(saved(once, "saved.json"), once);
  StateMachine* m = scene.find("level")->get_component<StateMachine>();
  auto fewer = std::make_shared<VariablesData>();
  fewer->variables.push_back({"n", FieldType{FieldKind::String}, FieldValue(std::string("x"))});
  ASSERT_TRUE(m->set_variables_value(FieldValue(std::shared_ptr<const StructuredValue>(fewer))));
  const std::string after = save_scene(scene);
  EXPECT_EQ(after.find("\"var\""), std::string::npos) << after;
  EXPECT_FALSE(saved(after, "after.json").empty());
  // The inputs read as none in the machine as in the file: one error each, and nothing breaks.
  const std::size_t before = scene.log().written(LogLevel::Error);
  scene.frame(1.0f / 60);
  EXPECT_EQ(scene.log().written(LogLevel::Error), before + 2);
}

}  // namespace
}  // namespace p2d
