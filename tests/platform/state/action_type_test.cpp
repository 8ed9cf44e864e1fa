// Action types: an action added as the editor adds it gets its inputs from the type's reset and
// its working state from construction, and the listing shows the reset's inputs.
#include "platform/state/action_type.h"

#include "state_test_support.h"

#include "platform/io/state_codecs.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace p2d {
namespace {

using testing::Defaults;
using testing::defaults_seen;
using testing::DefaultsSeen;
using testing::kFrame;
using testing::load_text;
using testing::scene_text;
using testing::state_test_registry;

TEST(StateMachineWorked, EditorResetGivesTheInputsAndConstructionTheWorkingState) {
  defaults_seen().clear();
  // "speed" left out: the reset's 5; null: none, which reads 0; a literal: itself. The reset
  // also sets working state, which is not stored: every entry sees the construction value.
  auto scene = load_text(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "start": "s", "states": [{"name": "s", "actions": [
        {"type": "Defaults"}, {"type": "Defaults", "speed": null}, {"type": "Defaults", "speed": 2}]},
        {"name": "t"}], "global_transitions": {"t": "t"}}]})"));
  ASSERT_TRUE(scene);
  scene->frame(kFrame);
  StateMachine* m = scene->find_components<StateMachine>().front();
  // Added in code as the editor adds it: the reset's inputs, the construction's working state.
  State* t = m->find_state("t");
  ASSERT_NE(t->add_action<Defaults>(), nullptr);
  m->send_event("t");
  const std::vector<DefaultsSeen>& seen = defaults_seen();
  ASSERT_EQ(seen.size(), 4u);
  const float speeds[] = {5, 0, 2, 5};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].speed, speeds[i]);
    EXPECT_FALSE(seen[i].resetRan);
  }
  EXPECT_EQ(
      action_defaults(state_test_registry(), *state_test_registry().find_action("Defaults")).dump(),
      R"({"speed":5.0})");
}

}  // namespace
}  // namespace p2d
