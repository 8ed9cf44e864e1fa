// The editing model without a window: inspector rows against the registry, components added
// with their companions and removals refused, values refused at the field with the loader's
// message, undo and redo of every kind of step, saving, picking and the handles.
#include "editor/edit_model.h"

#include "editor/inspector.h"
#include "editor/scene_view.h"
#include "test_support.h"

#include "app/registry.h"
#include "platform/io/scene_check.h"
#include "platform/physics/polygon_collider_2d.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace p2d::editor {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const Registry& reg() { return app::player_registry(); }
const std::string kScenes = std::string(P2D_SOURCE_DIR) + "/scenes/";

using testing::read_file;

// A model with the demo scene of shape colliders open.
struct Edited : ::testing::Test {
  EditModel model{reg()};
  void SetUp() override {
    std::vector<SceneFileError> errors;
    ASSERT_TRUE(model.open(kScenes + "colliders_edit.json", errors));
  }
  int component(const std::string& type) {
    const auto comps = EditModel::components_of(*model.selected());
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (comps[i]->type_name() == type) return static_cast<int>(i);
    }
    return -2;
  }
  std::vector<Vec2> ramp_outline() {
    return model.scene().find("shapes/ramp")->get_component<PolygonCollider2D>()->points();
  }
};

// Every registered type, added to an object: its panel shows exactly the stored fields that are
// not hidden, in the registered order, with the registered presentation.
TEST(Inspector, RowsOfEveryTypeFollowItsRegisteredPresentation) {
  for (const auto& t : reg().types()) {
    if (!t->create) continue;
    EditModel model(reg());
    std::vector<SceneFileError> errors;
    ASSERT_TRUE(model.open_text(R"({"format": "puzzle2d-scene", "version": 1,
                                    "objects": [{"name": "a"}]})",
                                "t.json", ".", errors));
    ASSERT_TRUE(model.select("a"));
    ASSERT_TRUE(model.add_component(t->name)) << t->name;
    const Inspector in = inspect(model);
    const ComponentPanel* panel = nullptr;
    for (const ComponentPanel& p : in.components) {
      if (p.type == t->name) panel = &p;
    }
    ASSERT_NE(panel, nullptr) << t->name;
    std::vector<const FieldInfo*> shown;
    for (const FieldInfo* f : reg().all_fields(*t)) {
      if (f->stored && !f->hidden) shown.push_back(f);
    }
    ASSERT_EQ(panel->rows.size(), shown.size()) << t->name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const InspectorRow& r = panel->rows[i];
      const FieldInfo& f = *shown[i];
      SCOPED_TRACE(t->name + "." + f.name);
      EXPECT_EQ(r.name, f.name);
      EXPECT_EQ(r.header, f.header);
      EXPECT_EQ(r.blank_line_before, f.blank_line_before);
      EXPECT_EQ(r.gap_before, f.gap_before);
      EXPECT_EQ(r.tooltip, f.tooltip);
      EXPECT_EQ(r.range.has_value(), f.range.has_value());
      if (r.range && f.range) {
        EXPECT_EQ(r.range->min, f.range->min);
        EXPECT_EQ(r.range->max, f.range->max);
      }
      EXPECT_EQ(r.enum_names, f.type.enum_names);
      EXPECT_FALSE(r.value.is_null() && f.type.kind == FieldKind::Float);
    }
  }
}

// What a designer sees of two types with a presentation of their own.
TEST_F(Edited, InspectorShowsHeadersTooltipsRangesAndHidesWhatIsHidden) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  const Inspector in = inspect(model);
  const auto panel =
      std::find_if(in.components.begin(), in.components.end(),
                   [](const ComponentPanel& p) { return p.type == "Skew_Collider_2D"; });
  ASSERT_NE(panel, in.components.end());
  std::vector<std::string> names;
  for (const InspectorRow& r : panel->rows) names.push_back(r.name);
  // polyCol2D and points are stored but hidden.
  EXPECT_EQ(names, (std::vector<std::string>{"width", "height", "skew_top", "skew_bottom",
                                             "top_balance", "bottom_balance"}));
  EXPECT_EQ(panel->rows[0].widget, Widget::Number);
  EXPECT_EQ(panel->rows[0].value, 3.6);
  ASSERT_TRUE(panel->rows[4].range);
  EXPECT_FLOAT_EQ(panel->rows[4].range->max, 0.99f);
  EXPECT_EQ(in.object_rows[0].name, "name");

  // The kinematic drag: blank lines, the "Optional" header and its tooltip.
  EditModel other(reg());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(other.open(kScenes + "drag.json", errors));
  SceneObject* box = nullptr;
  for (SceneObject* o : other.scene().objects()) {
    if (o->get_component("_2D_Kinematic_Drag")) box = o;
  }
  ASSERT_NE(box, nullptr);
  other.select(box);
  const Inspector drag = inspect(other);
  const auto kd =
      std::find_if(drag.components.begin(), drag.components.end(),
                   [](const ComponentPanel& p) { return p.type == "_2D_Kinematic_Drag"; });
  ASSERT_NE(kd, drag.components.end());
  const auto optional = std::find_if(kd->rows.begin(), kd->rows.end(),
                                     [](const InspectorRow& r) { return r.header == "Optional"; });
  ASSERT_NE(optional, kd->rows.end());
  EXPECT_EQ(optional->tooltip,
            "if this null , The sprite renderer on this gameobject will be picked");
  EXPECT_TRUE(std::any_of(kd->rows.begin(), kd->rows.end(),
                          [](const InspectorRow& r) { return r.blank_line_before; }));
}

TEST_F(Edited, MenuListsRegisteredPathsAndAddsCompanionsWithTheOutline) {
  const auto menu = model.component_menu();
  const auto skew = std::find_if(menu.begin(), menu.end(),
                                 [](const MenuEntry& e) { return e.type == "Skew_Collider_2D"; });
  ASSERT_NE(skew, menu.end());
  EXPECT_EQ(skew->path, "Physics 2D/Skew Collider 2D");
  EXPECT_TRUE(std::none_of(menu.begin(), menu.end(),
                           [](const MenuEntry& e) { return e.type == "Collider2D"; }));  // abstract

  ASSERT_TRUE(model.add_object("wedge", nullptr));
  ASSERT_TRUE(model.add_component("Skew_Collider_2D"));
  const auto comps = EditModel::components_of(*model.selected());
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(comps[0]->type_name(), "PolygonCollider2D");
  EXPECT_EQ(comps[1]->type_name(), "Skew_Collider_2D");
  // Built in the editor at once: the default square.
  EXPECT_EQ(static_cast<PolygonCollider2D*>(comps[0])->points(),
            (std::vector<Vec2>{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}));
  EXPECT_FALSE(model.add_component("Collider2D"));
  EXPECT_NE(model.add_component("Skew_Colider_2D").message.find("did you mean 'Skew_Collider_2D'"),
            std::string::npos);
}

TEST_F(Edited, RemovingARequiredComponentIsRefusedWithTheReason) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  const std::string before = model.text();
  const EditResult r = model.remove_component(component("PolygonCollider2D"));
  EXPECT_FALSE(r);
  EXPECT_EQ(r.message,
            "Skew_Collider_2D requires PolygonCollider2D; remove Skew_Collider_2D first");
  EXPECT_EQ(model.text(), before);
  ASSERT_TRUE(model.remove_component(component("Skew_Collider_2D")));
  ASSERT_TRUE(model.remove_component(component("PolygonCollider2D")));
  EXPECT_EQ(component("PolygonCollider2D"), -2);
}

// A field change runs the component's editor validation at once: the outline follows.
TEST_F(Edited, FieldChangeRebuildsTheOutlineAndUndoRedoPutItBack) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  const std::string before = model.text();
  const std::vector<Vec2> outline = ramp_outline();
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "width", 5));
  EXPECT_FLOAT_EQ(ramp_outline()[2].x - ramp_outline()[3].x, 5);
  EXPECT_TRUE(model.dirty());
  EXPECT_EQ(model.undo_label(), "set Skew_Collider_2D.width");
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(ramp_outline(), outline);
  EXPECT_EQ(model.text(), before);
  ASSERT_TRUE(model.redo());
  EXPECT_FLOAT_EQ(ramp_outline()[2].x - ramp_outline()[3].x, 5);
}

TEST_F(Edited, BadValuesAreRefusedWithTheLoadersMessageAndChangeNothing) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  const std::string before = model.text();
  struct Case {
    int component;
    const char* field;
    json value;
    const char* says;
  } cases[] = {
      {component("Skew_Collider_2D"), "width", "wide", "Skew_Collider_2D.width: expected a number"},
      {component("Skew_Collider_2D"), "width", "Infinity", "Skew_Collider_2D.width:"},
      {kObjectKeys, "layer", 40, "layer:"},
      {kObjectKeys, "name", "a/b", "name:"},
      {kObjectKeys, "name", "mound", "already has an object named 'mound'"},
      {component("Skew_Collider_2D"), "widht", 1, "did you mean 'width'"},
      {component("Show_2D_Collider"), "in_collision", true, "working state"},
  };
  for (const Case& c : cases) {
    const EditResult r = model.set_field(c.component, c.field, c.value);
    EXPECT_FALSE(r) << c.field;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
  EXPECT_EQ(model.text(), before);
  EXPECT_FALSE(model.can_undo());
}

// What the window's widgets read from a value as the file writes it, and typed text.
TEST_F(Edited, VectorRowsAndTypedTextReadValuesAsTheFileDoes) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  ASSERT_TRUE(model.set_field(kObjectKeys, "rotation", -18));
  const Inspector in = inspect(model);
  const auto rotation = std::find_if(in.object_rows.begin(), in.object_rows.end(),
                                     [](const InspectorRow& r) { return r.name == "rotation"; });
  ASSERT_NE(rotation, in.object_rows.end());
  EXPECT_EQ(rotation->value, -18);  // an angle alone is written about z...
  // ...and shown so: not as -18 about every axis, which an edit of one would then store.
  EXPECT_EQ(vector_numbers(rotation->type, rotation->value), (std::array<float, 4>{0, 0, -18, 0}));
  struct Case {
    FieldKind kind;
    json value;
    std::array<float, 4> shown;
  } cases[] = {
      {FieldKind::Scale, 2, {2, 2, 2, 0}},
      {FieldKind::Scale, {2, 3}, {2, 3, 1, 0}},
      {FieldKind::Vec3, {1, 2}, {1, 2, 0, 0}},
      {FieldKind::Color, {0.5, 0.25, 1, 1}, {0.5f, 0.25f, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vector_numbers(FieldType{c.kind}, c.value), c.shown) << c.value.dump();
  }
  json out;
  std::string why;
  EXPECT_TRUE(parse_value_text("[[0, 1], [2, 3]]", out, why));
  EXPECT_EQ(out, json({{0, 1}, {2, 3}}));
  EXPECT_FALSE(parse_value_text("[[0, 1], [2, 3]", out, why));
  EXPECT_NE(why.find("not a value: 1:"), std::string::npos) << why;
  EXPECT_FALSE(parse_value_text(std::string(100000, '[') + std::string(100000, ']'), out, why));
  EXPECT_NE(why.find("nest deeper than"), std::string::npos) << why;
}

// A drag of a slider is one step however many values it went through.
TEST_F(Edited, SliderDragIsOneUndoStep) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  const int skew = component("Skew_Collider_2D");
  const std::string before = model.text();
  for (int i = 0; i <= 8; ++i) ASSERT_TRUE(model.set_field(skew, "width", 3.7 + 0.1 * i, true));
  model.end_drag();
  ASSERT_TRUE(model.set_field(skew, "width", 6, true));  // a second drag
  model.end_drag();
  ASSERT_TRUE(model.undo());
  EXPECT_NEAR(model.field_value(skew, "width").get<double>(), 4.5, 1e-6);
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.text(), before);
  EXPECT_FALSE(model.can_undo());
  ASSERT_TRUE(model.redo());
  EXPECT_NEAR(model.field_value(skew, "width").get<double>(), 4.5, 1e-6);
}

TEST_F(Edited, ReparentAndDeleteUndoToTheSameTextAndReferences) {
  const std::string start = model.text();
  SceneObject* ramp = model.scene().find("shapes/ramp");
  SceneObject* balls = model.scene().find("balls");
  ASSERT_TRUE(model.reparent(*ramp, balls));
  EXPECT_NE(model.scene().find("balls/ramp"), nullptr);
  // The button's listener follows the object in memory and in the text.
  EXPECT_NE(model.text().find("\"object\": \"balls/ramp\""), std::string::npos);
  ASSERT_TRUE(model.delete_object(*model.scene().find("balls")));
  EXPECT_EQ(model.scene().find("balls"), nullptr);
  ASSERT_TRUE(model.undo());
  EXPECT_NE(model.scene().find("balls/ramp"), nullptr);
  EXPECT_NE(model.text().find("\"object\": \"balls/ramp\""), std::string::npos);
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.text(), start);
  ASSERT_TRUE(model.redo());
  ASSERT_TRUE(model.redo());
  EXPECT_EQ(model.scene().find("balls"), nullptr);
  // The listener's object was deleted with it: none.
  EXPECT_EQ(model.text().find("balls/ramp"), std::string::npos);
  // A move under its own child is refused.
  SceneObject* shapes = model.scene().find("shapes");
  EXPECT_FALSE(model.reparent(*shapes, model.scene().find("shapes/mound")));
}

TEST_F(Edited, DuplicateTakesTheNextNameAndPointsItsReferencesAtTheCopy) {
  SceneObject* mound = model.scene().find("shapes/mound");
  ASSERT_TRUE(model.duplicate(*mound));
  SceneObject* copy = model.selected();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->path(), "shapes/mound 2");
  // The copy's skew writes into the copy's polygon, not the original's.
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "width", 1));
  EXPECT_FLOAT_EQ(copy->get_component<PolygonCollider2D>()->points()[2].x, 0.5f);
  EXPECT_FLOAT_EQ(
      model.scene().find("shapes/mound")->get_component<PolygonCollider2D>()->points()[2].x, 1.6f);
  ASSERT_TRUE(model.duplicate(*copy));
  EXPECT_EQ(model.selected()->name(), "mound 3");
}

TEST_F(Edited, SaveWritesWhatLoadsAgainAndRefusesAnOutlineThatWouldNot) {
  const fs::path dir = fs::temp_directory_path() / ("p2d_editor_save_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "saved.json";
  ASSERT_TRUE(model.select("shapes/ramp"));
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "height", 2));
  ASSERT_TRUE(model.save(out.string()));
  EditModel again(reg());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(again.open(out.string(), errors));
  EXPECT_EQ(again.text(), model.text());
  EXPECT_EQ(read_file(out), model.text());

  // Sizes whose corners overflow a float: the outline holds infinities, which no file holds.
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "skew_top", 3.4e38));
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "width", 3.4e38));
  const std::string saved = read_file(out);
  const EditResult r = model.save(out.string());
  EXPECT_FALSE(r);
  EXPECT_NE(r.message.find("shapes/ramp: PolygonCollider2D.points"), std::string::npos)
      << r.message;
  EXPECT_EQ(read_file(out), saved);
  fs::remove_all(dir);
}

// A copy of a template says so in the inspector (and so does a part of one); an edit of the
// copy is saved as its override, and the scene saves beside its templates but not away from
// them, where its copies would find none.
TEST(EditModel, CopiesOfTemplatesAreShownAndSavedWhereTheirTemplatesAre) {
  EditModel model(reg());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(model.open(kScenes + "collect.json", errors));
  ASSERT_TRUE(model.select("coins/coin 2"));
  Inspector in = inspect(model);
  EXPECT_EQ(in.template_ref, "templates/coin.json");
  ASSERT_TRUE(model.set_field(kObjectKeys, "position", json::array({1, 2, 0})));
  const json saved = json::parse(model.text());
  std::string coin;
  for (const json& o : saved["objects"]) {
    for (const json& c : o.value("children", json::array())) {
      if (c["name"] == "coin 2") coin = c.dump();
    }
  }
  EXPECT_NE(coin.find("\"template\":\"templates/coin.json\""), std::string::npos) << coin;
  EXPECT_EQ(coin.find("CircleCollider2D"), std::string::npos) << "only what differs: " << coin;
  const SceneObject* part = nullptr;
  for (const SceneObject* c : model.scene().find("coins/coin 2")->children()) part = c;
  if (part != nullptr) {
    ASSERT_TRUE(model.select(part->path()));
    EXPECT_EQ(inspect(model).copy_of, "coins/coin 2");
  }

  const fs::path dir =
      fs::temp_directory_path() / ("p2d_editor_copies_" + std::to_string(getpid()));
  fs::create_directories(dir);
  EXPECT_FALSE(model.save((dir / "level.json").string()));
  EXPECT_FALSE(fs::exists(dir / "level.json"));
  fs::remove_all(dir);
}

// Unsaved changes are the difference from the file: undoing back to what was saved is none.
TEST(EditModel, UnsavedChangesFollowTheSavedStep) {
  const fs::path dir = fs::temp_directory_path() / ("p2d_editor_dirty_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "scene.json";
  fs::copy_file(kScenes + "colliders_edit.json", file, fs::copy_options::overwrite_existing);
  EditModel model(reg());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(model.open(file.string(), errors));
  ASSERT_TRUE(model.select("shapes/ramp"));
  const auto width = [&](double w, bool drag = false) {
    return model.set_field(1, "width", w, drag);  // the ramp's Skew_Collider_2D
  };
  ASSERT_EQ(EditModel::components_of(*model.selected())[1]->type_name(), "Skew_Collider_2D");
  EXPECT_FALSE(model.dirty());
  ASSERT_TRUE(width(4));
  EXPECT_TRUE(model.dirty());
  ASSERT_TRUE(model.undo());
  EXPECT_FALSE(model.dirty());
  ASSERT_TRUE(model.redo());
  ASSERT_TRUE(model.save());
  EXPECT_FALSE(model.dirty());
  ASSERT_TRUE(model.undo());
  EXPECT_TRUE(model.dirty());  // the file has the width of 4
  ASSERT_TRUE(model.redo());
  EXPECT_FALSE(model.dirty());
  // A drag saved half way and then taken on is a change again.
  ASSERT_TRUE(width(4.5, true));
  ASSERT_TRUE(model.save());
  ASSERT_TRUE(width(5, true));
  model.end_drag();
  EXPECT_TRUE(model.dirty());
  // Undone and replaced by another edit, the saved step is out of reach.
  ASSERT_TRUE(model.undo());
  ASSERT_TRUE(width(6));
  ASSERT_TRUE(model.undo());
  EXPECT_TRUE(model.dirty());
  fs::remove_all(dir);
}

TEST_F(Edited, ProblemsFollowEditsAndNameTheirObject) {
  EXPECT_TRUE(model.problems().empty());
  ASSERT_TRUE(model.select("shapes/ramp"));
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "top_balance", 2));
  ASSERT_FALSE(model.problems().empty());
  const Problem& p = model.problems().front();
  // The skew names the field at fault before the physics refuses the outline.
  EXPECT_NE(p.text.find("shapes/ramp: Skew_Collider_2D top_balance 2 is above 1"),
            std::string::npos)
      << p.text;
  ASSERT_TRUE(p.has_object);
  EXPECT_EQ(resolve(model.scene(), p.object), model.scene().find("shapes/ramp"));
  ASSERT_TRUE(model.undo());
  EXPECT_TRUE(model.problems().empty());
}

// Play runs a copy through the frame loop; the edited scene stays as it was.
TEST_F(Edited, PlayRunsACopyApartFromTheEditedScene) {
  ASSERT_TRUE(model.select("shapes/ramp"));
  ASSERT_TRUE(model.set_field(component("Skew_Collider_2D"), "width", 5));
  const std::string before = model.text();
  std::ostringstream echo;
  FrameLoop loop(reg(), echo);
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(model.play_source(), LoopOptions{}, errors));
  // The copy has the edit, not the file's value.
  EXPECT_FLOAT_EQ(
      loop.scene().find("shapes/ramp")->get_component<PolygonCollider2D>()->points()[2].x -
          loop.scene().find("shapes/ramp")->get_component<PolygonCollider2D>()->points()[3].x,
      5);
  const Vec3 start = loop.scene().find("balls/ball 1")->transform().position();
  for (int i = 0; i < 30; ++i) loop.advance(1.0f / 60);
  EXPECT_LT(loop.scene().find("balls/ball 1")->transform().position().y, start.y);
  EXPECT_EQ(model.text(), before);
  EXPECT_EQ(model.scene().find("balls/ball 1")->transform().position(), start);
}

TEST_F(Edited, PickMoveAndTurnThroughTheView) {
  SceneView view;
  const Scene& s = model.scene();
  // The game's view: the camera shows 10 units of height on 540 pixels.
  const CameraView v = view.view(s);
  PixelPoint p;
  ASSERT_TRUE(v.project({1.1f, 3.6f, 0}, p));  // ball 2
  const Vec2 at = view.to_world(s, p);
  EXPECT_NEAR(at.x, 1.1f, 1e-4);
  // Picked through the plan, with the collider outlines the editor shows.
  PlanOptions shown;
  shown.colliders = true;
  FramePlan plan;
  plan_frame(s, s.screen_width(), s.screen_height(), shown, plan);
  const auto pick_at = [&](Vec3 world) {
    PixelPoint q;
    EXPECT_TRUE(v.project(world, q));
    return pick(s, plan, q, 3);
  };
  EXPECT_EQ(pick_at({1.1f, 3.6f, 0}), s.find("balls/ball 2"));
  // The ramp has no sprite: inside the outline planned from its collider's data.
  EXPECT_EQ(pick_at({-6.2f, 0.3f, 0}), s.find("shapes/ramp"));
  EXPECT_EQ(pick_at({0, 2.5f, 0}), nullptr);
  EXPECT_EQ(pick_at({0, -4.6f, 0}), s.find("shapes/floor"));

  // Pan and zoom move the picture, never the camera.
  const Vec3 camera = s.find("camera")->transform().position();
  view.zoom(s, 2, p);
  EXPECT_NEAR(view.to_world(s, p).x, 1.1f, 1e-4);
  view.pan(s, 54, 0);
  EXPECT_NEAR(view.to_world(s, p).x, 1.1f - 54 / 108.0f, 1e-4);
  EXPECT_EQ(s.find("camera")->transform().position(), camera);

  model.select(s.find("balls/ball 2"));
  for (float x = 1.2f; x < 2; x += 0.2f) ASSERT_TRUE(move_selected_to(model, {x, 3}, true));
  model.end_drag();
  ASSERT_TRUE(turn_selected_towards(model, {1.8f, 4}, false));
  EXPECT_NEAR(model.selected()->transform().euler_degrees().z, 90, 1e-3);
  ASSERT_TRUE(model.undo());
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.selected()->transform().position(), (Vec3{1.1f, 3.6f, 0}));
}

}  // namespace
}  // namespace p2d::editor
