// Hooks: listeners called in order with or without the hook's argument, listeners on destroyed
// objects skipped, unknown operations warned about once, and operations of several arguments
// given by name in scene files.
#include "platform/scene/event_hook.h"

#include "gadget.h"

#include "platform/io/scene_file.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::Gadget;
using testing::make_registry;

TEST(EventHook, CallsListenersInOrderWithOrWithoutArguments) {
  const Registry r = make_registry();
  Scene s(SceneSettings{}, &r);
  SceneObject& a = s.create_object("a");
  SceneObject& b = s.create_object("b");
  auto* ga = a.add_component<Gadget>();
  auto* gb = b.add_component<Gadget>();

  std::vector<std::string> order;
  ga->on_fire.add_listener(b, "Gadget", "Fire");
  ga->on_fire.add_listener(b, "Gadget", "Set_Count", FieldValue(4));
  ga->on_fire.add_listener([&] { order.push_back("code"); });
  ga->on_fire.invoke();
  EXPECT_EQ(gb->calls, (std::vector<std::string>{"Fire", "Set_Count 4"}));
  EXPECT_EQ(order, std::vector<std::string>{"code"});

  // The hook's own argument goes to an operation that takes one.
  ga->on_touch.add_listener(b, "Gadget", "Touched");
  ga->on_touch.invoke(a.get_component<BoxCollider2D>());
  EXPECT_EQ(gb->calls.back(), "Touched a");

  // An empty hook does nothing; a listener on a destroyed object is skipped.
  EventHook<> empty;
  empty.invoke();
  s.destroy(b);
  ga->on_fire.invoke();
  EXPECT_EQ(order.size(), 2u);

  // A listener naming an operation that does not exist warns once.
  ga->on_fire.add_listener(a, "Gadget", "Explode");
  ga->on_fire.invoke();
  ga->on_fire.invoke();
  EXPECT_EQ(s.log().count("hook listener: Gadget has no operation Explode"), 1u);
}

// Hook calls between two reads of the trace: kept up to their bounds, all counted.
TEST(EventHook, CallsAreRecordedUpToTheirBoundsAndAllCounted) {
  const Registry r = make_registry();
  Scene s(SceneSettings{}, &r);
  SceneObject& target = s.create_object("target");
  target.add_component<Gadget>();
  auto* source = s.create_object("source").add_component<Gadget>();
  source->on_fire.add_listener(target, "Gadget", "Fire");
  for (std::size_t i = 0; i < Scene::kMaxHookCallsKept + 5; ++i) source->on_fire.invoke();
  EXPECT_EQ(s.hook_calls().size(), Scene::kMaxHookCallsKept);
  EXPECT_EQ(s.hook_calls_made(), Scene::kMaxHookCallsKept + 5);
  s.clear_hook_calls();
  EXPECT_EQ(s.hook_calls_made(), 0u);
  // A name of 1 MiB: three calls fit in the 4 MiB.
  target.set_name(std::string(std::size_t{1} << 20, 't'));
  for (int i = 0; i < 10; ++i) source->on_fire.invoke();
  EXPECT_EQ(s.hook_calls().size(), 3u);
  EXPECT_EQ(s.hook_calls_made(), 10u);
}

// An operation of several arguments: a listener gives them by name; the file is checked against
// their names and kinds, and written back as it was given.
TEST(EventHook, OperationsOfSeveralArgumentsTakeThemByName) {
  const Registry r = make_registry();
  auto scene_with = [](const std::string& argument) {
    return R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "a", "components": [{"type": "Gadget", "on_fire": [
        {"object": "a", "component": "Gadget", "operation": "Aim", "argument": )" +
           argument + "}]}]}]}";
  };
  SceneLoad ok = load_scene_text(scene_with(R"({"times": 2, "angle": 45, "at": [1, -1]})"),
                                 "aim.json", ".", r);
  for (const auto& e : ok.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(ok);
  auto* g = ok.scene->find("a")->get_component<Gadget>();
  g->on_fire.invoke();
  EXPECT_EQ(g->calls, std::vector<std::string>{"Aim 45.000000 1.000000,-1.000000 x2"});
  // Written in the operation's order, and read back the same.
  const std::string saved = save_scene(*ok.scene);
  EXPECT_NE(saved.find(R"("argument": {)"), std::string::npos) << saved;
  SceneLoad again = load_scene_text(saved, "saved.json", ".", r);
  ASSERT_TRUE(again);
  EXPECT_EQ(save_scene(*again.scene), saved);

  const struct {
    const char* argument;
    const char* message;
  } bad[] = {
      {R"({"angle": 45, "at": [1, -1]})", "missing argument 'times' (int)"},
      {R"({"angle": 45, "at": [1, -1], "times": 2, "tims": 3})",
       "unknown argument 'tims' (did you mean 'times'?)"},
      {R"({"angle": "up", "at": [1, -1], "times": 2})", "/argument/angle: expected a number"},
      {"[45, [1, -1], 2]", "expected the arguments by name"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.argument);
    SceneLoad l = load_scene_text(scene_with(b.argument), "aim.json", ".", r);
    EXPECT_FALSE(l);
    std::string all;
    for (const auto& e : l.errors) all += e.to_string() + "\n";
    EXPECT_NE(all.find(b.message), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace p2d
