// State machines edited without a window, on the demo level flow: states, transitions, actions
// with their editor reset and their inputs, variables, each edit one undo step and each refusal
// the loader's.
#include "editor/machine_edit.h"

#include "app/registry.h"
#include "platform/io/state_codecs.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace p2d::editor {
namespace {

using json = nlohmann::json;

// What makes a graph readable: boxes apart, every event's name apart from every other and
// from every box, each arrow from its source's border to its target's border, past every other
// box, and everything inside the graph's size.
void expect_readable(const MachineGraph& g) {
  const auto on_border = [](const GraphRect& r, GraphPoint p) {
    const bool in_x = p.x >= r.x - 0.5f && p.x <= r.x + r.width + 0.5f;
    const bool in_y = p.y >= r.y - 0.5f && p.y <= r.y + r.height + 0.5f;
    return in_x && in_y &&
           (std::abs(p.x - r.x) < 0.5f || std::abs(p.x - r.x - r.width) < 0.5f ||
            std::abs(p.y - r.y) < 0.5f || std::abs(p.y - r.y - r.height) < 0.5f);
  };
  const auto strictly_inside = [](const GraphRect& r, GraphPoint p) {
    return p.x > r.x + 1 && p.x < r.x + r.width - 1 && p.y > r.y + 1 && p.y < r.y + r.height - 1;
  };
  for (std::size_t i = 0; i < g.boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < g.boxes.size(); ++j) {
      EXPECT_FALSE(g.boxes[i].overlaps(g.boxes[j])) << g.boxes[i].state << " " << g.boxes[j].state;
    }
  }
  for (std::size_t i = 0; i < g.arrows.size(); ++i) {
    const GraphArrow& a = g.arrows[i];
    SCOPED_TRACE(a.event);
    EXPECT_GE(a.label.x, 0);
    EXPECT_GE(a.label.y, 0);
    EXPECT_LE(a.label.x + a.label.width, g.width);
    EXPECT_LE(a.label.y + a.label.height, g.height);
    for (const GraphBox& b : g.boxes) EXPECT_FALSE(a.label.overlaps(b)) << b.state;
    for (std::size_t j = i + 1; j < g.arrows.size(); ++j) {
      EXPECT_FALSE(a.label.overlaps(g.arrows[j].label)) << g.arrows[j].event;
    }
    ASSERT_GE(a.path.size(), 2u);
    const GraphBox& to = g.boxes[static_cast<std::size_t>(a.to)];
    EXPECT_TRUE(on_border(to, a.path.back())) << a.path.back().x << "," << a.path.back().y;
    if (a.from >= 0) {
      EXPECT_TRUE(on_border(g.boxes[static_cast<std::size_t>(a.from)], a.path.front()));
    }
    for (std::size_t k = 0; k < g.boxes.size(); ++k) {
      if (static_cast<int>(k) == a.from || static_cast<int>(k) == a.to) continue;
      for (std::size_t p = 1; p < a.path.size(); ++p) {
        for (float t = 0; t <= 1; t += 0.05f) {
          const GraphPoint q{a.path[p - 1].x + (a.path[p].x - a.path[p - 1].x) * t,
                             a.path[p - 1].y + (a.path[p].y - a.path[p - 1].y) * t};
          EXPECT_FALSE(strictly_inside(g.boxes[k], q)) << "through " << g.boxes[k].state;
        }
      }
    }
  }
}

// Where there is room, as on the demo level: each name crosses no arrow and lies nearer its own
// arrow than any other, so that it cannot be read as another's.
void expect_unambiguous(const MachineGraph& g) {
  const auto distance = [](const GraphArrow& a, GraphPoint p) {
    float best = 1e9f;
    for (std::size_t i = 1; i < a.path.size(); ++i) {
      for (float t = 0; t <= 1; t += 0.01f) {
        const float x = a.path[i - 1].x + (a.path[i].x - a.path[i - 1].x) * t;
        const float y = a.path[i - 1].y + (a.path[i].y - a.path[i - 1].y) * t;
        best = std::min(best, std::hypot(p.x - x, p.y - y));
      }
    }
    return best;
  };
  for (const GraphArrow& a : g.arrows) {
    SCOPED_TRACE(a.event);
    EXPECT_FALSE(a.label_moved);
    const GraphPoint c{a.label.x + a.label.width / 2, a.label.y + a.label.height / 2};
    for (const GraphArrow& other : g.arrows) {
      for (std::size_t i = 1; i < other.path.size(); ++i) {
        for (float t = 0; t <= 1; t += 0.02f) {
          const GraphPoint q{other.path[i - 1].x + (other.path[i].x - other.path[i - 1].x) * t,
                             other.path[i - 1].y + (other.path[i].y - other.path[i - 1].y) * t};
          EXPECT_FALSE(q.x > a.label.x && q.x < a.label.x + a.label.width && q.y > a.label.y &&
                       q.y < a.label.y + a.label.height)
              << "across the arrow on " << other.event;
        }
      }
      if (&other != &a) {
        EXPECT_LT(distance(a, c), distance(other, c)) << other.event;
      }
    }
  }
}

struct Flow : ::testing::Test {
  EditModel model{app::player_registry()};
  int machine = -1;
  void SetUp() override {
    std::vector<SceneFileError> errors;
    ASSERT_TRUE(model.open(std::string(P2D_SOURCE_DIR) + "/scenes/flow.json", errors));
    ASSERT_TRUE(model.select("level"));
    const auto comps = EditModel::components_of(*model.selected());
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (comps[i]->type_name() == "StateMachine") machine = static_cast<int>(i);
    }
    ASSERT_GE(machine, 0);
  }
  MachineView view() {
    MachineView v;
    EXPECT_TRUE(machine_view(model, machine, v));
    return v;
  }
  const StateMachine& live() { return *model.selected()->get_component<StateMachine>(); }
};

TEST_F(Flow, GraphHasABoxPerStateAndAnArrowPerTransition) {
  const MachineView v = view();
  const MachineGraph g = layout_graph(v);
  ASSERT_EQ(g.boxes.size(), v.states.size());
  EXPECT_EQ(g.boxes[0].state, "intro");
  EXPECT_TRUE(g.boxes[0].start);
  EXPECT_FALSE(g.boxes[1].start);
  std::size_t transitions = v.global_transitions.size();
  for (const MachineState& s : v.states) transitions += s.transitions.size();
  EXPECT_EQ(g.arrows.size(), transitions);
  const auto finished = std::find_if(g.arrows.begin(), g.arrows.end(),
                                     [](const GraphArrow& a) { return a.event == "FINISHED"; });
  ASSERT_NE(finished, g.arrows.end());
  EXPECT_EQ(g.boxes[static_cast<std::size_t>(finished->to)].state, "waiting");
  expect_readable(g);
  expect_unambiguous(g);
  // Inputs the file leaves out show the action's reset.
  const MachineAction& wait = v.states[0].actions[2];
  EXPECT_EQ(wait.type, "Wait");
  EXPECT_EQ(wait.inputs["time"], json({{"var", "intro_time"}}));
  EXPECT_TRUE(wait.inputs.contains("finishEvent"));
}

// Transitions crowded between two states, either way round, loops and global ones: every name
// is still apart from the others and from the boxes.
TEST(MachineGraph, NamesOfACrowdedMachineStayApart) {
  EditModel model(app::player_registry());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(model.open_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "m", "components": [{"type": "StateMachine", "start": "a",
        "states": [
          {"name": "a", "transitions": {"go": "b", "also go": "b", "jump": "a rather long name",
                                        "again": "a", "once more": "a", "skip": "c"}},
          {"name": "b", "transitions": {"back": "a", "FINISHED": "a", "on": "c"}},
          {"name": "c", "transitions": {"up": "b"}},
          {"name": "a rather long name", "transitions": {"home": "a"}}],
        "global_transitions": {"reset": "a", "restart": "a", "panic": "c"}}]}]})",
                              "crowded.json", ".", errors))
      << (errors.empty() ? "" : errors[0].to_string());
  ASSERT_TRUE(model.select("m"));
  MachineView v;
  ASSERT_TRUE(machine_view(model, 0, v));
  const MachineGraph g = layout_graph(v);
  EXPECT_EQ(g.arrows.size(), 14u);
  expect_readable(g);
}

TEST_F(Flow, StatesAndTransitionsEditAsOneStepEach) {
  const std::string before = model.text();
  ASSERT_TRUE(add_state(model, machine, "bonus"));
  ASSERT_TRUE(add_transition(model, machine, "won", "again", "bonus"));
  ASSERT_TRUE(add_transition(model, machine, "", "skip", "bonus"));
  EXPECT_NE(live().find_state("bonus"), nullptr);
  // Renaming follows into transitions and the start.
  ASSERT_TRUE(rename_state(model, machine, "intro", "opening"));
  EXPECT_EQ(live().start_state(), "opening");
  ASSERT_TRUE(rename_state(model, machine, "bonus", "extra"));
  const MachineView v = view();
  const auto won = std::find_if(v.states.begin(), v.states.end(),
                                [](const MachineState& s) { return s.name == "won"; });
  ASSERT_NE(won, v.states.end());
  EXPECT_NE(std::find(won->transitions.begin(), won->transitions.end(),
                      std::pair<std::string, std::string>{"again", "extra"}),
            won->transitions.end());
  // Refused as the loader refuses: a transition into no state, a second one on an event.
  EXPECT_NE(add_transition(model, machine, "won", "x", "nowhere").message.find("nowhere"),
            std::string::npos);
  EXPECT_FALSE(add_transition(model, machine, "won", "again", "intro"));
  EXPECT_FALSE(add_state(model, machine, "won"));
  // A transition renamed and sent elsewhere; another on an event already there is refused.
  ASSERT_TRUE(change_transition(model, machine, "rolling", "scored", "goal", "missed"));
  EXPECT_EQ(view().states[2].transitions[0],
            (std::pair<std::string, std::string>{"goal", "missed"}));
  EXPECT_FALSE(change_transition(model, machine, "rolling", "goal", "missed", "won"));
  ASSERT_TRUE(change_transition(model, machine, "", "skip", "skip", "won"));
  // Deleting the start state: the transitions into it go, the first state starts.
  ASSERT_TRUE(delete_state(model, machine, "opening"));
  EXPECT_EQ(live().start_state(), view().states[0].name);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(model.undo()) << i;
  EXPECT_EQ(model.text(), before);
}

TEST_F(Flow, ActionsGetTheirResetAndInputsTakeNoneLiteralsOrVariables) {
  ASSERT_TRUE(add_action(model, machine, "waiting", "Wait"));
  const MachineView v = view();
  const MachineAction& added = v.states[1].actions.back();
  EXPECT_EQ(added.type, "Wait");
  EXPECT_EQ(added.inputs, action_defaults(model.registry(), *added.info));
  const int index = static_cast<int>(v.states[1].actions.size()) - 1;
  ASSERT_TRUE(set_action_input(model, machine, "waiting", index, "time", 2.5));
  ASSERT_TRUE(
      set_action_input(model, machine, "waiting", index, "time", {{"var", "give_up_time"}}));
  ASSERT_TRUE(set_action_input(model, machine, "waiting", index, "time", nullptr));
  EXPECT_TRUE(view().states[1].actions.back().inputs["time"].is_null());
  // A variable of another kind, or none of that name: refused at the input.
  const EditResult wrong =
      set_action_input(model, machine, "waiting", index, "time", {{"var", "won"}});
  EXPECT_FALSE(wrong);
  EXPECT_NE(wrong.message.find("states"), std::string::npos) << wrong.message;
  EXPECT_FALSE(set_action_input(model, machine, "waiting", index, "time", "soon"));
  EXPECT_FALSE(add_action(model, machine, "waiting", "Wiat"));
  // What an input can name: variables of its kind.
  const InputInfo* time = model.registry().find_action("Wait")->input("time");
  EXPECT_EQ(variables_for(model, machine, time->type),
            (std::vector<std::string>{"intro_time", "give_up_time"}));
  ASSERT_TRUE(remove_action(model, machine, "waiting", index));
  EXPECT_EQ(view().states[1].actions.size(), v.states[1].actions.size() - 1);
}

TEST_F(Flow, VariablesEditInATableAndStayConsistentWithTheirInputs) {
  ASSERT_TRUE(add_variable(model, machine, "lives", "int"));
  ASSERT_TRUE(set_variable_value(model, machine, "lives", 3));
  EXPECT_EQ(live().variable("lives")->value.get_if<int>()
                ? *live().variable("lives")->value.get_if<int>()
                : -1,
            3);
  EXPECT_FALSE(set_variable_value(model, machine, "lives", "three"));
  // An input names it: removing it is refused, renaming it renames the input.
  const EditResult removal = remove_variable(model, machine, "intro_time");
  EXPECT_FALSE(removal);
  EXPECT_NE(removal.message.find("intro_time"), std::string::npos) << removal.message;
  ASSERT_TRUE(rename_variable(model, machine, "intro_time", "warmup"));
  EXPECT_EQ(view().states[0].actions[2].inputs["time"], json({{"var", "warmup"}}));
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(view().states[0].actions[2].inputs["time"], json({{"var", "intro_time"}}));
}

}  // namespace
}  // namespace p2d::editor
