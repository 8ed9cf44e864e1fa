// The depth-sorted ray query against real scene files and real Box2D queries: which hit wins,
// the working state it leaves, and the example that picks, enlarges and shuffles sprites.
#include "test_support.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/render/text_label.h"
#include "rays/sorting_raycast_example.h"
#include "rays/zorvane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace p2d::rays {
namespace {

using testing::hit_name;

const float kInf = std::numeric_limits<float>::infinity();

// A 200 x 100 screen under an orthographic camera of size 5: 10 pixels per unit, world (0, 0) at
// pixel (100, 50). Sorting layers by value: Back 0, Default 1, Front 2.
std::unique_ptr<Scene> load(const std::string& objects) {
  const std::string text = std::string(R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "layers": {"8": "Other"},
                 "sorting_layers": ["Back", "Default", "Front"]},
    "objects": [
      {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})") +
                           (objects.empty() ? "" : ",\n") + objects + "]}";
  SceneLoad l = load_scene_text(text, "sorting.json", ".", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// A unit box collider at (x, y, z), with a sprite renderer when `sprite` is not null (its extra
// fields, such as a sorting layer and order).
std::string box(const std::string& name, float x, const char* sprite, const std::string& extra = "",
                float y = 0, float z = 0) {
  std::string s = R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " +
                  std::to_string(y) + ", " + std::to_string(z) + "]" + extra +
                  R"(, "components": [{"type": "BoxCollider2D"})";
  if (sprite != nullptr) s += R"(, {"type": "SpriteRenderer")" + std::string(sprite) + "}";
  return s + "]}";
}

TEST(SortingRaycast, RanksByLayerThenOrderThenDistance) {
  // Boxes along +x from the origin; the nearest is listed first.
  struct Case {
    const char* what;
    std::vector<std::string> boxes;
    int mask = -1;
    float max_depth = kInf;
    const char* winner;
  } cases[] = {
      {"a ray that hits nothing", {box("off", 3, "", "", 5)}, -1, kInf, ""},
      {"hits without sprite renderers", {box("a", 2, nullptr), box("b", 4, nullptr)}, -1, kInf, ""},
      {"order 5 farther beats order 3",
       {box("near", 2, R"(, "sorting_order": 3)"), box("far", 4, R"(, "sorting_order": 5)")},
       -1,
       kInf,
       "far"},
      {"equal keys: the nearer",
       {box("near", 2, R"(, "sorting_order": 4)"), box("far", 4, R"(, "sorting_order": 4)")},
       -1,
       kInf,
       "near"},
      {"a higher layer with order -10 beats a lower one with 100",
       {box("low", 2, R"(, "sorting_order": 100)"),
        box("high", 4, R"(, "sorting_layer": "Front", "sorting_order": -10)")},
       -1,
       kInf,
       "high"},
      {"the first layer's sprite alone still wins",
       {box("bare", 2, nullptr), box("back", 4, R"(, "sorting_layer": "Back")")},
       -1,
       kInf,
       "back"},
      {"an order below the starting order still wins alone",
       {box("bare", 2, nullptr), box("deep", 4, R"(, "sorting_order": -2000000)")},
       -1,
       kInf,
       "deep"},
      {"the layer mask leaves the top sprite out",
       {box("below", 2, ""), box("top", 4, R"(, "sorting_order": 9)", R"(, "layer": 8)")},
       1,
       kInf,
       "below"},
      {"the depth range leaves the top sprite out",
       {box("below", 2, ""), box("top", 4, R"(, "sorting_order": 9)", "", 0, 5)},
       -1,
       1,
       "below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string objects;
    for (const std::string& b : c.boxes) objects += (objects.empty() ? "" : ",\n") + b;
    auto scene = load(objects);
    ASSERT_TRUE(scene);
    const RayHit2D hit =
        _2D_Zorvane::Sorting_Raycast(*scene, {0, 0}, {1, 0}, 100, c.mask, -kInf, c.max_depth);
    EXPECT_EQ(hit_name(hit), c.winner);
    if (*c.winner == '\0') {
      EXPECT_EQ(hit.point, (Vec2{}));
      EXPECT_EQ(hit.normal, (Vec2{}));
      EXPECT_EQ(hit.distance, 0.0f);
      EXPECT_EQ(hit.fraction, 0.0f);
      EXPECT_FALSE(hit.object);
    } else {
      // The winner's own hit record, not the nearest one's.
      EXPECT_EQ(hit.object.get(), scene->find(c.winner));
      EXPECT_NEAR(hit.point.x, hit.collider->transform().position().x - 0.5f, 1e-4f);
    }
    EXPECT_TRUE(scene->log().entries().empty());
  }
}

TEST(SortingRaycast, WorkingStateOfTheLatestQuery) {
  auto scene = load(box("bare", 2, nullptr) + ",\n" +
                    box("front 1", 4, R"(, "sorting_layer": "Front", "sorting_order": 1)") + ",\n" +
                    box("default 7", 6, R"(, "sorting_order": 7)") + ",\n" +
                    box("front 4", 8, R"(, "sorting_layer": "Front", "sorting_order": 4)"));
  ASSERT_TRUE(scene);
  const int front = scene->sorting_layers().id_of("Front");
  const RayHit2D hit = _2D_Zorvane::Sorting_Raycast(*scene, {0, 0}, {1, 0}, kInf, -1, -kInf, kInf);
  EXPECT_EQ(hit_name(hit), "front 4");
  EXPECT_EQ(_2D_Zorvane::Sorting_ID_Array(), (std::vector<int>{-1, front, 0, front}));
  EXPECT_EQ(_2D_Zorvane::Sorting_Value_Array(), (std::vector<int>{-100000, 2, 1, 2}));
  EXPECT_EQ(_2D_Zorvane::Max_Sorting_Layer_Value(), 2);
  EXPECT_EQ(_2D_Zorvane::Sorting_Order_Array(), (std::vector<int>{1, 4}));
  EXPECT_EQ(_2D_Zorvane::Max_S_Order(), 4);
  ASSERT_EQ(_2D_Zorvane::Max_Layer_Sorted_Raycasts().size(), 2u);
  EXPECT_EQ(hit_name(_2D_Zorvane::Max_Layer_Sorted_Raycasts()[0]), "front 1");

  // The next query starts over: a ray that misses leaves the starting values.
  EXPECT_FALSE(_2D_Zorvane::Sorting_Raycast(*scene, {0, 0}, {0, 1}, kInf, -1, -kInf, kInf));
  EXPECT_TRUE(_2D_Zorvane::Sorting_ID_Array().empty());
  EXPECT_TRUE(_2D_Zorvane::Max_Layer_Sorted_Raycasts().empty());
  EXPECT_EQ(_2D_Zorvane::Max_Sorting_Layer_Value(), 0);
  EXPECT_EQ(_2D_Zorvane::Max_S_Order(), _2D_Zorvane::kStartOrder);

  // Bad numbers give an empty hit (and the physics' one error line), never a crash in Box2D.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(_2D_Zorvane::Sorting_Raycast(*scene, {nan, 0}, {1, 0}, kInf, -1, -kInf, kInf));
}

TEST(SortingRaycast, ZeroDirectionPicksTheTopSpriteUnderThePoint) {
  auto scene = load(box("under", 0, R"(, "sorting_order": 2)") + ",\n" +
                    box("over", 0.3f, R"(, "sorting_layer": "Front")") + ",\n" +
                    box("aside", 3, R"(, "sorting_layer": "Front", "sorting_order": 50)"));
  ASSERT_TRUE(scene);
  EXPECT_EQ(hit_name(_2D_Zorvane::Sorting_Raycast(*scene, {0.1f, 0}, {0, 0}, kInf, 1, -kInf, kInf)),
            "over");
  EXPECT_EQ(
      hit_name(_2D_Zorvane::Sorting_Raycast(*scene, {-0.4f, 0}, {0, 0}, kInf, 1, -kInf, kInf)),
      "under");
  EXPECT_EQ(hit_name(_2D_Zorvane::Sorting_Raycast(*scene, {1.5f, 0}, {0, 0}, kInf, 1, -kInf, kInf)),
            "");
}

// [SECTION] Sorting_Raycast_Example

// Three overlapping unit boxes (a at x = -0.3, b at 0, c at 0.3, orders 0, 1, 2), their labels, a
// button at pixels 0..40 x 0..20, a sprite without a collider far aside, and the example; `example`
// replaces the example's fields.
std::string example_scene(const std::string& example) {
  return box("a", -0.3f, R"(, "sorting_order": 0)") + ",\n" +
         box("b", 0, R"(, "sorting_order": 1)") + ",\n" +
         box("c", 0.3f, R"(, "sorting_order": 2)") + ",\n" +
         R"({"name": "la", "components": [{"type": "TextLabel", "text": "a"}]},
            {"name": "lb", "components": [{"type": "TextLabel", "text": "b"}]},
            {"name": "lc", "components": [{"type": "TextLabel", "text": "c"}]},
            {"name": "button", "components": [{"type": "UIButton", "rect": [0, 0, 40, 20]}]},
            {"name": "loose", "position": [8, 4], "components": [{"type": "SpriteRenderer"}]},
            {"name": "example", "components": [{"type": "Sorting_Raycast_Example")" +
         example + "}]}";
}
const char* kFullExample = R"(, "random_btn": "button", "sprite_rends": ["a", "b", "c"],
                               "text_meshes": ["la", "lb", "lc"])";

struct Driven {
  std::unique_ptr<Scene> scene;
  ManualInput input;
  explicit Driven(const std::string& example) : scene(load(example_scene(example))) {
    if (!scene) return;
    scene->input().set_source(&input);
    scene->frame(1.0f / 60);
  }
  void frame() { scene->frame(1.0f / 60); }
  float scale_of(const char* name) { return scene->find(name)->transform().local_scale().x; }
  std::string label(const char* name) {
    return scene->find(name)->get_component<TextLabel>()->text();
  }
  int order(const char* name) {
    return scene->find(name)->get_component<SpriteRenderer>()->sorting_order();
  }
};

TEST(SortingRaycastExample, EnlargesTheTopSpriteWhileThePointerIsHeld) {
  Driven d(kFullExample);
  ASSERT_TRUE(d.scene);
  auto* example = d.scene->find("example")->get_component<Sorting_Raycast_Example>();
  // World (0.1, 0) is inside all three boxes: c (order 2) is drawn on top.
  d.input.press({101, 50});
  d.frame();
  EXPECT_EQ(example->selected(), d.scene->find("c")->get_component<Collider2D>());
  EXPECT_EQ(d.scale_of("c"), 3);
  EXPECT_EQ(d.scale_of("b"), 1);
  d.frame();
  EXPECT_EQ(d.scale_of("c"), 3);  // only the press frame adds
  d.input.release();
  d.frame();
  EXPECT_EQ(d.scale_of("c"), 1);
  EXPECT_EQ(example->selected(), nullptr);

  // A press that picks nothing selects nothing and its release changes no scale.
  d.input.press({180, 90});
  d.frame();
  EXPECT_EQ(example->selected(), nullptr);
  d.input.release();
  d.frame();
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(d.scale_of(n), 1) << n;

  // A click on a sprite in one frame leaves its scale as it was.
  d.input.press({97, 50});
  d.input.release();
  d.frame();
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(d.scale_of(n), 1) << n;

  // A release missed while the example was disabled: the next press gives the sprite its scale
  // back before picking again, so none stays enlarged for good.
  d.input.press({101, 50});
  d.frame();
  example->set_enabled(false);
  d.input.release();
  d.frame();
  example->set_enabled(true);
  EXPECT_EQ(d.scale_of("c"), 3);
  d.input.press({180, 90});
  d.frame();
  d.input.release();
  d.frame();
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(d.scale_of(n), 1) << n;
  EXPECT_TRUE(d.scene->log().entries().empty());
}

TEST(SortingRaycastExample, EachShuffleLabelsTheOrdersItGave) {
  Driven d(kFullExample);
  ASSERT_TRUE(d.scene);
  // Until the first click the scene's orders and texts stay.
  for (int i = 0; i < 3; ++i) d.frame();
  EXPECT_EQ(d.label("la"), "a");
  EXPECT_EQ(d.order("c"), 2);

  std::set<std::vector<int>> seen;
  for (int i = 0; i < 30; ++i) {
    d.input.press({20, 10});
    d.input.release();
    d.frame();
    const std::vector<int> orders{d.order("a"), d.order("b"), d.order("c")};
    std::vector<int> sorted = orders;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(d.label("la"), "Sorting order - " + std::to_string(orders[0]));
    EXPECT_EQ(d.label("lb"), "Sorting order - " + std::to_string(orders[1]));
    EXPECT_EQ(d.label("lc"), "Sorting order - " + std::to_string(orders[2]));
    seen.insert(orders);
    // The pick follows the new orders: the sprite given order 2 is the one on top.
    const char* top = orders[0] == 2 ? "a" : orders[1] == 2 ? "b" : "c";
    EXPECT_EQ(hit_name(_2D_Zorvane::Sorting_Raycast(*d.scene, {0.1f, 0}, {}, kInf, 1, -kInf, kInf)),
              top);
  }
  EXPECT_EQ(seen.size(), 6u);  // every one of the six orderings comes up
  EXPECT_EQ(d.scene->find("button")->get_component<UIButton>()->click_count(), 30);
}

TEST(SortingRaycastExample, FewerThanThreeEntriesSkipTheMissingOnes) {
  struct Case {
    const char* what;
    const char* fields;
    const char* warning;
    // After a click: which labels show an order, and which keep their text.
    std::vector<const char*> labelled, unchanged;
  } cases[] = {
      {"two sprites",
       R"(, "random_btn": "button", "sprite_rends": ["a", "b"],
                        "text_meshes": ["la", "lb", "lc"])",
       "example: Sorting_Raycast_Example has 2 of 3 sprite renderers and 3 of 3 text labels; the "
       "missing entries are skipped",
       {"la", "lb"},
       {"lc"}},
      {"a none label",
       R"(, "random_btn": "button", "sprite_rends": ["a", "b", "c"],
                         "text_meshes": ["la", null])",
       "example: Sorting_Raycast_Example has 3 of 3 sprite renderers and 1 of 3 text labels; the "
       "missing entries are skipped",
       {"la"},
       {"lb", "lc"}},
      {"no button",
       R"(, "sprite_rends": ["a", "b", "c"], "text_meshes": ["la", "lb", "lc"])",
       "example: Sorting_Raycast_Example has no random_btn, so the orders are never shuffled",
       {},
       {"la", "lb", "lc"}},
      {"a sprite that cannot be picked",
       R"(, "random_btn": "button", "sprite_rends": ["a", "b", "loose"],
           "text_meshes": ["la", "lb", "lc"])",
       "example: Sorting_Raycast_Example sprites without a collider on layer 0 are never picked: "
       "loose",
       {"la", "lb", "lc"},
       {}},
      {"nothing set",
       "",
       "example: Sorting_Raycast_Example has 0 of 3 sprite renderers and 0 of 3 text labels; the "
       "missing entries are skipped; it has no random_btn, so the orders are never shuffled",
       {},
       {"la", "lb", "lc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driven d(c.fields);
    ASSERT_TRUE(d.scene);
    for (int i = 0; i < 4; ++i) {
      d.input.press({20, 10});
      d.input.release();
      d.frame();
      d.input.press({101, 50});  // the pick works whatever the lists hold
      d.frame();
      d.input.release();
      d.frame();
    }
    ASSERT_EQ(d.scene->log().entries().size(), 1u);
    EXPECT_EQ(d.scene->log().entries()[0].text, c.warning);
    EXPECT_EQ(d.scene->log().entries()[0].level, LogLevel::Warning);
    for (const char* l : c.labelled) EXPECT_EQ(d.label(l).rfind("Sorting order - ", 0), 0u) << l;
    for (const char* l : c.unchanged) EXPECT_EQ(d.label(l), std::string(l).substr(1)) << l;
    for (const char* n : {"a", "b", "c"}) EXPECT_EQ(d.scale_of(n), 1) << n;
  }
}

TEST(SortingRaycastExample, ValidationReportsMissingEntries) {
  SceneLoad l = load_scene_text(
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "example",
          "components": [{"type": "Sorting_Raycast_Example", "sprite_rends": [null]}]}]})",
      "example.json", ".", app::player_registry(), SceneLoadOptions{false});
  ASSERT_TRUE(l);
  l.scene->validate_all();
  ASSERT_EQ(l.scene->log().entries().size(), 1u);
  EXPECT_EQ(l.scene->log().entries()[0].text,
            "example: Sorting_Raycast_Example has 0 of 3 sprite renderers and 0 of 3 text labels; "
            "the missing entries are skipped; it has no random_btn, so the orders are never "
            "shuffled");
}

}  // namespace
}  // namespace p2d::rays
