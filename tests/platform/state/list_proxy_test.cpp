// List proxies: found by object and reference name among several per object, their errors, item
// kinds from the file, and the list actions changing them while the level plays.
#include "platform/state/list_proxy.h"

#include "state_test_support.h"

#include <gtest/gtest.h>

namespace p2d {
namespace {

TEST(ListProxy, FoundByObjectAndReferenceWithAnErrorWhenNothingMatches) {
  auto scene = testing::load_fixture("lists.json");
  ASSERT_TRUE(scene);
  SceneObject* bag = scene->find("bag");
  SceneObject* single = scene->find("single");
  struct Case {
    SceneObject* target;
    const char* reference;
    const char* found;  // reference of the proxy found, or nullptr
    const char* error;
  } cases[] = {
      {bag, "found", "found", ""},
      {bag, "mixed", "mixed", ""},
      {single, "", "only", ""},  // the object's only list
      {bag, "", nullptr,
       "ListProxy: 'bag' has 3 lists ('found', 'names', 'mixed'); name one by its reference"},
      {bag, "fund", nullptr,
       "ListProxy: 'bag' has no list named 'fund' (did you mean 'found'?); it has 'found', "
       "'names', 'mixed'"},
      {single, "other", nullptr, "ListProxy: 'single' has no list named 'other'; it has 'only'"},
      {scene->find("thing"), "found", nullptr, "ListProxy: 'thing' has no list"},
      {nullptr, "found", nullptr, ""},  // no object: nothing found, nothing said
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    std::string error;
    const ListProxy* p = find_list_proxy(c.target, c.reference, error);
    if (c.found != nullptr) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->reference(), c.found);
    } else {
      EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(error, c.error);
  }

  // Items keep the kinds the file gives them; a destroyed object reads as none.
  std::string error;
  const ListProxy* mixed = find_list_proxy(bag, "mixed", error);
  ASSERT_EQ(mixed->count(), 6);
  const FieldKind kinds[] = {FieldKind::Float, FieldKind::Vec3, FieldKind::ObjectRef,
                             FieldKind::None,  FieldKind::Bool, FieldKind::Enum};
  AnyValue item;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(mixed->item(i, item, error));
    EXPECT_EQ(item.type.kind, kinds[i]) << i;
  }
  ASSERT_TRUE(mixed->item(2, item, error));
  EXPECT_EQ(item.value.scene_object(), scene->find("thing"));
  scene->destroy(*scene->find("thing"));
  ASSERT_TRUE(mixed->item(2, item, error));
  EXPECT_EQ(item.value.scene_object(), nullptr);
  EXPECT_FALSE(mixed->item(6, item, error));
  EXPECT_EQ(error, "ListProxy 'mixed': no item 6 in a list of 6");
  EXPECT_FALSE(mixed->item(-1, item, error));
}

TEST(ListProxy, ListActionsChangeTheListsWhileTheLevelPlays) {
  auto scene = testing::load_fixture("lists.json");
  ASSERT_TRUE(scene);
  scene->frame(1.0f / 60);
  std::string error;
  const auto ints = [&](const char* object, const char* reference) {
    std::vector<int> out;
    const ListProxy* p = find_list_proxy(scene->find(object), reference, error);
    for (const AnyValue& v : p->items())
      out.push_back(v.value.get_if<int>() ? *v.value.get_if<int>() : -99);
    return out;
  };
  EXPECT_EQ(ints("bag", "found"), (std::vector<int>{2, 2, 3, 7}));  // 7 added, item 0 removed
  EXPECT_TRUE(ints("single", "").empty());                          // cleared
  const ListProxy* names = find_list_proxy(scene->find("bag"), "names", error);
  ASSERT_EQ(names->count(), 3);
  EXPECT_EQ(names->items()[2].type.kind, FieldKind::Vec2);
  // The misspelt reference: the add-on's warning, with the machine's object as context.
  EXPECT_TRUE(scene->log().contains(
      "ListProxy: 'bag' has no list named 'fund' (did you mean 'found'?); it has 'found', "
      "'names', 'mixed'"));
  // Removing what is not there sends the failure event.
  const StateMachine* m = testing::machine_named(*scene, "lists");
  EXPECT_EQ(m->current_state_name(), "done");
  EXPECT_EQ(m->log_entries().at(m->log_entries().size() - 2).text,
            "ListRemoveAt: ListProxy 'found': no item 9 in a list of 4");
}

// A flow that adds in a loop of transitions (100 entries a frame) stops at the list's bounds.
TEST(ListProxy, AListStopsGrowingAtItsBoundsWithOneError) {
  SceneLoad l = load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "bag", "components": [{"type": "ListProxy", "reference": "found"},
        {"type": "StateMachine", "name": "adder", "start": "add",
         "variables": [{"name": "v", "kind": "string", "value": "x"}],
         "states": [{"name": "add", "actions": [{"type": "ListAdd", "gameObject": "owner",
           "reference": "found", "value": {"var": "v"}}], "transitions": {"FINISHED": "add"}}]}]}]})",
                                "lists.json", ".", testing::state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  ListProxy* list = scene.find("bag")->get_component<ListProxy>();
  list->set_items(std::vector<AnyValue>(ListProxy::kMaxItems - 30,
                                        AnyValue{FieldType{FieldKind::Int}, Value(1)}));
  scene.frame(1.0f / 60);
  EXPECT_EQ(static_cast<std::size_t>(list->count()), ListProxy::kMaxItems);
  const std::string error =
      "adder: ListAdd in state 'add': ListProxy 'found': the list is full (100000 items or 16 "
      "MiB); the value is not added";
  EXPECT_EQ(scene.log().count(error), 1u);
  scene.frame(1.0f / 60);
  EXPECT_EQ(scene.log().count(error), 1u);
  // Bytes: texts of 1 MiB fill 16 MiB after 15 of them.
  list->clear();
  const AnyValue big{FieldType{FieldKind::String}, Value(std::string(kMaxMachineTextBytes, 'b'))};
  std::string why;
  int added = 0, raised = 0;
  list->on_added().add_listener([&] { ++raised; });
  while (list->add(big, why)) ++added;
  EXPECT_EQ(added, 15);
  EXPECT_EQ(raised, 15);  // the refused one raises nothing
  EXPECT_LE(list->bytes(), ListProxy::kMaxBytes);
  // Removing makes room again.
  ASSERT_TRUE(list->remove_at(0, why));
  EXPECT_TRUE(list->add(big, why));
  // A file's list beyond the bound does not load, at its place.
  std::string items = "[1";
  for (std::size_t i = 1; i <= ListProxy::kMaxItems; ++i) items += ",1";
  SceneLoad too_long = load_scene_text(
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "bag", "components": [
      {"type": "ListProxy", "items": )" +
          items + "]}]}]}",
      "long.json", ".", testing::state_test_registry());
  ASSERT_FALSE(too_long.scene);
  EXPECT_EQ(too_long.errors.at(0).to_string(),
            "long.json:2:38: /objects/0/components/0/items: a list holds at most 100000 items, "
            "this one 100001");
}

}  // namespace
}  // namespace p2d
