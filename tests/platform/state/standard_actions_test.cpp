// The standard state actions beyond what the machine tests use: FormatText writing values of
// every kind into a pattern.
#include "platform/state/standard_actions.h"

#include "state_test_support.h"

#include "platform/io/scene_file.h"
#include "platform/state/value.h"

#include <gtest/gtest.h>

#include <string>

namespace p2d {
namespace {

using testing::kFrame;
using testing::machine_named;
using testing::state_test_registry;

TEST(StateMachine, FormatTextWritesValuesIntoAPattern) {
  SceneLoad l = load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "crate"},
      {"name": "level", "components": [{"type": "StateMachine", "name": "texts", "start": "s",
        "variables": [{"name": "n", "kind": "int", "value": 3}, {"name": "out", "kind": "string"}],
        "states": [{"name": "s", "actions": [{"type": "FormatText",
          "format": "{0} of {1}, {2} {3} {4} {5} {6}; {7} {x} {",
          "values": [{"var": "n"}, 0.5, true, "text", {"kind": "vec2", "value": [1, 2.5]},
                     {"kind": "object", "value": "crate"},
                     {"kind": "enum", "names": ["Low", "High"], "value": "High"}],
          "storeResult": {"var": "out"}, "everyFrame": true}]}]}]}]})",
                                "texts.json", ".", state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  StateMachine* m = machine_named(scene, "texts");
  scene.frame(kFrame);
  // A placeholder without a value and other braces stay as written.
  EXPECT_EQ(*m->variable("out")->value.get_if<std::string>(),
            "3 of 0.5, true text (1, 2.5) crate High; {7} {x} {");
  m->set_value("n", Value(12));
  scene.frame(kFrame);
  EXPECT_EQ(m->variable("out")->value.get_if<std::string>()->substr(0, 6), "12 of ");
}

}  // namespace
}  // namespace p2d
