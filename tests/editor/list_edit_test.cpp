// Lists edited item by item without a window: a hook's listeners on the demo level flow (the
// restart button's click) and the points of an edge collider. Every edit is one undo step, the
// component holds the new list at once, and a refusal is the loader's and changes nothing.
#include "editor/list_edit.h"

#include "editor/inspector.h"

#include "app/registry.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/render/ui_button.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace p2d::editor {
namespace {

using json = nlohmann::json;

struct FlowHooks : ::testing::Test {
  EditModel model{app::player_registry()};
  void SetUp() override {
    std::vector<SceneFileError> errors;
    ASSERT_TRUE(model.open(std::string(P2D_SOURCE_DIR) + "/scenes/flow.json", errors));
    ASSERT_TRUE(model.select("restart button"));
  }
  // The button's listeners as the hook holds them: "component.operation" each.
  std::vector<std::string> wired() {
    std::vector<std::string> out;
    for (const HookListenerDesc& l :
         model.selected()->get_component<UIButton>()->on_click().listeners()) {
      out.push_back((l.target ? l.target->path() : "none") + ":" + l.component_type + "." +
                    l.operation);
    }
    return out;
  }
  const InspectorRow& on_click(const Inspector& in) {
    for (const InspectorRow& r : in.components[0].rows) {
      if (r.name == "on_click") return r;
    }
    ADD_FAILURE() << "no on_click row";
    return in.components[0].rows[0];
  }
};

TEST_F(FlowHooks, ListenerRowsCarryTheirChoices) {
  const Inspector in = inspect(model);
  const InspectorRow& row = on_click(in);
  EXPECT_EQ(row.widget, Widget::Listeners);
  ASSERT_EQ(row.listeners.size(), 1u);
  const ListenerRow& l = row.listeners[0];
  EXPECT_EQ(l.object, "level");
  EXPECT_EQ(l.component, "StateMachine");
  EXPECT_EQ(l.operation, "SendEvent");
  EXPECT_TRUE(l.has_argument);
  EXPECT_EQ(l.argument, "restart");
  ASSERT_TRUE(l.argument_type);
  EXPECT_EQ(l.argument_type->kind, FieldKind::String);
  EXPECT_FALSE(l.takes_hook_value);  // a click passes no value
  EXPECT_EQ(l.components, std::vector<std::string>{"StateMachine"});
  ASSERT_EQ(l.operations.size(), 1u);
  EXPECT_EQ(l.operations[0].label, "SendEvent(string)");
  // Objects a listener can call: the ball's Animation, the machine, the button itself...
  const std::vector<std::string> targets = listener_targets(model);
  for (const char* t : {"ball", "level", "restart button"}) {
    EXPECT_NE(std::find(targets.begin(), targets.end(), t), targets.end()) << t;
  }
  EXPECT_EQ(std::find(targets.begin(), targets.end(), "camera"), targets.end());
}

TEST_F(FlowHooks, ListenersAddedChangedMovedAndRemovedEachOneUndoStep) {
  const std::string start = model.text();
  ASSERT_TRUE(add_item(model, 0, "on_click", 1));  // a copy of the one above
  EXPECT_EQ(wired(), (std::vector<std::string>{"level:StateMachine.SendEvent",
                                               "level:StateMachine.SendEvent"}));
  // Another target: the ball has no StateMachine, so its first type with operations is taken,
  // and a click passes no value, so the operation is given its kind's default.
  ASSERT_TRUE(set_listener_target(model, 0, "on_click", 1, "ball"));
  EXPECT_EQ(wired()[1], "ball:SpriteRenderer.set_color");
  EXPECT_EQ(on_click(inspect(model)).listeners[1].argument, json::array({1.0, 1.0, 1.0, 1.0}));
  ASSERT_TRUE(set_listener_component(model, 0, "on_click", 1, "Animation"));
  EXPECT_EQ(wired()[1], "ball:Animation.play");
  EXPECT_EQ(on_click(inspect(model)).listeners[1].argument, "");
  ASSERT_TRUE(set_listener_argument(model, 0, "on_click", 1, json("reset")));
  ASSERT_TRUE(set_listener_operation(model, 0, "on_click", 1, "stop"));
  EXPECT_EQ(wired()[1], "ball:Animation.stop");
  EXPECT_FALSE(on_click(inspect(model)).listeners[1].has_argument);  // stop takes none
  ASSERT_TRUE(move_item(model, 0, "on_click", 1, -1));
  EXPECT_EQ(wired(),
            (std::vector<std::string>{"ball:Animation.stop", "level:StateMachine.SendEvent"}));
  EXPECT_EQ(model.undo_label(), "move listener 1 of UIButton.on_click");
  ASSERT_TRUE(remove_item(model, 0, "on_click", 1));
  EXPECT_EQ(wired(), std::vector<std::string>{"ball:Animation.stop"});
  const std::string end = model.text();

  // Seven steps back, one at a time.
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(wired().size(), 2u);
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(wired()[0], "level:StateMachine.SendEvent");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.text(), start);
  EXPECT_FALSE(model.can_undo());
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(model.redo());
  EXPECT_EQ(model.text(), end);
}

TEST_F(FlowHooks, ListenerEditsThatCannotApplyAreRefusedWithTheLoadersMessage) {
  const std::string before = model.text();
  struct Case {
    std::function<EditResult()> edit;
    const char* says;
  } cases[] = {
      {[&] { return set_listener_component(model, 0, "on_click", 0, "Animation"); },
       "UIButton.on_click/0/object: 'level' has no Animation"},
      {[&] { return set_listener_operation(model, 0, "on_click", 0, "SendEvnt"); },
       "StateMachine has no operation 'SendEvnt' (did you mean 'SendEvent'?)"},
      {[&] { return set_listener_argument(model, 0, "on_click", 0, json(3)); },
       "on_click/0/argument: expected a string"},
      {[&] { return set_listener_target(model, 0, "on_click", 0, "levle"); },
       "no object 'levle' (did you mean 'level'?)"},
      {[&] { return set_listener_target(model, 0, "on_click", 0, "camera"); },
       "'camera' has no component with an operation that a hook can call"},
      {[&] { return move_item(model, 0, "on_click", 0, -1); }, "already the first"},
      {[&] { return remove_item(model, 0, "on_click", 3); }, "has no listener 3 (it has 1)"},
      {[&] { return add_item(model, 0, "rect", 0); }, "UIButton.rect is no list"},
  };
  for (const Case& c : cases) {
    const EditResult r = c.edit();
    EXPECT_FALSE(r) << c.says;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
  EXPECT_EQ(model.text(), before);
  EXPECT_FALSE(model.can_undo());
}

// The first listener of an empty hook calls something on the hook's own object other than the
// hook's component; a hook that passes a value (the other collider) gives its operation none
// of its own only when the kinds match.
TEST_F(FlowHooks, FirstListenerOfAnEmptyHook) {
  ASSERT_TRUE(model.select("goal"));
  ASSERT_TRUE(model.add_component("ContactHooks2D"));
  ASSERT_TRUE(add_item(model, 2, "trigger_begins", 0));
  const nlohmann::ordered_json hooks = model.field_value(2, "trigger_begins");
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_EQ(hooks[0]["object"], "goal");
  EXPECT_EQ(hooks[0]["component"], "SpriteRenderer");
  EXPECT_EQ(hooks[0]["operation"], "set_color");
  EXPECT_TRUE(hooks[0].contains("argument"));  // a collider is no colour
}

TEST(ListEdit, PointsAsRowsOfNumbers) {
  EditModel model(app::player_registry());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(model.open_text(R"({"format": "puzzle2d-scene", "version": 1,
      "objects": [{"name": "edge", "components": [{"type": "EdgeCollider2D"}]}]})",
                              "t.json", ".", errors));
  ASSERT_TRUE(model.select("edge"));
  const std::string start = model.text();
  const Inspector in = inspect(model);
  const auto points = std::find_if(in.components[0].rows.begin(), in.components[0].rows.end(),
                                   [](const InspectorRow& r) { return r.name == "points"; });
  ASSERT_NE(points, in.components[0].rows.end());
  EXPECT_EQ(points->widget, Widget::List);
  EXPECT_EQ(points->element_widget, Widget::Vector);
  EXPECT_EQ(points->element_components, 2);
  const auto outline = [&] { return model.selected()->get_component<EdgeCollider2D>()->points(); };

  ASSERT_TRUE(set_item(model, 0, "points", 1, json::array({0.5, 1})));
  ASSERT_TRUE(add_item(model, 0, "points", 1));  // halfway between its neighbours
  EXPECT_EQ(outline(), (std::vector<Vec2>{{-0.5f, 0}, {0, 0.5f}, {0.5f, 1}}));
  ASSERT_TRUE(add_item(model, 0, "points", 3));  // after the last: halfway to the first
  EXPECT_EQ(outline()[3], (Vec2{0, 0.5f}));
  // A drag of one number is one step.
  for (double x = 0.1; x < 0.5; x += 0.1) {
    ASSERT_TRUE(set_item(model, 0, "points", 3, json::array({x, 0.5}), true));
  }
  model.end_drag();
  ASSERT_TRUE(remove_item(model, 0, "points", 0));
  ASSERT_TRUE(move_item(model, 0, "points", 0, 1));
  EXPECT_EQ(outline(), (std::vector<Vec2>{{0.5f, 1}, {0, 0.5f}, {0.4f, 0.5f}}));
  const EditResult bad = set_item(model, 0, "points", 0, json::array({"a", 1}));
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.message.find("EdgeCollider2D.points/0/0:"), std::string::npos) << bad.message;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(model.undo()) << i;
  EXPECT_EQ(model.text(), start);
  EXPECT_FALSE(model.can_undo());
  // An empty list starts from the element kind's default.
  ASSERT_TRUE(model.set_field(0, "points", json::array()));
  ASSERT_TRUE(add_item(model, 0, "points", 0));
  EXPECT_EQ(outline(), std::vector<Vec2>{Vec2{}});

  // Items without a widget of their own (values of any kind) are rows of their text.
  ASSERT_TRUE(model.add_component("ListProxy"));
  const int proxy = static_cast<int>(EditModel::components_of(*model.selected()).size()) - 1;
  const Inspector with_proxy = inspect(model);
  const auto& proxy_rows = with_proxy.components[static_cast<std::size_t>(proxy)].rows;
  const auto items_row = std::find_if(proxy_rows.begin(), proxy_rows.end(),
                                      [](const InspectorRow& r) { return r.name == "items"; });
  ASSERT_NE(items_row, proxy_rows.end());
  const InspectorRow& items = *items_row;
  EXPECT_EQ(items.name, "items");
  EXPECT_EQ(items.widget, Widget::List);
  EXPECT_EQ(items.element_widget, Widget::Json);
  ASSERT_TRUE(add_item(model, proxy, "items", 0));  // none
  ASSERT_TRUE(set_item(model, proxy, "items", 0, json({{"kind", "vec2"}, {"value", {1, 2}}})));
  ASSERT_TRUE(add_item(model, proxy, "items", 1));  // a copy
  EXPECT_EQ(model.field_value(proxy, "items").size(), 2u);
  EXPECT_FALSE(set_item(model, proxy, "items", 1, json::array({1, 2})));  // its kind unnamed
}

}  // namespace
}  // namespace p2d::editor
