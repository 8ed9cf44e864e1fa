// Saving scenes: defaults left out and the round trip, transient objects and components left out,
// a NaN saved so that loading refuses it where it stands, and references that no path names
// alone saved as none, and the check that commands run before they write a scene.
#include "platform/io/scene_check.h"
#include "platform/io/scene_file.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace p2d {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(P2D_TEST_FIXTURES);

TEST(SceneFile, SaveLeavesOutDefaultsAndRoundTrips) {
  SceneLoad first = load_scene(kFixtures / "stack.json", engine_registry());
  ASSERT_TRUE(first);
  const std::string saved = save_scene(*first.scene);
  EXPECT_EQ(saved.find("\"gravity_scale\""), std::string::npos);  // a default
  EXPECT_NE(saved.find("\"mass\": 2"), std::string::npos);
  EXPECT_NE(saved.find("\"material\": \"rubber\""), std::string::npos);
  SceneLoad second = load_scene_text(saved, "saved.json", ".", engine_registry());
  for (const auto& e : second.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(second);
  EXPECT_EQ(save_scene(*second.scene), saved);
  // Both run the same way.
  for (int i = 0; i < 30; ++i) {
    first.scene->frame(1.0f / 60);
    second.scene->frame(1.0f / 60);
  }
  EXPECT_EQ(first.scene->find("ball")->transform().position(),
            second.scene->find("ball")->transform().position());
}

// What game code makes while playing (a fitted box on a child, a frame of edges) is transient:
// the writer leaves it out, with references to it written as none, so the file loads without it.
TEST(SceneFile, TransientObjectsAndComponentsAreNotSaved) {
  SceneLoad l = load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "a", "components": [{"type": "BoxCollider2D"}]},
    {"name": "b", "components": [{"type": "HingeJoint2D"}]}]})",
                                "t.json", ".", engine_registry());
  ASSERT_TRUE(l);
  Scene& s = *l.scene;
  SceneObject& made = s.create_object("made", s.find("a"));
  made.set_transient(true);
  s.create_object("under made", &made);
  auto* extra = s.find("a")->add_component<CircleCollider2D>();
  extra->set_transient(true);
  auto* joint = s.find("b")->get_component<HingeJoint2D>();
  auto* body = made.add_component<RigidBody2D>();
  joint->set_connected_body(body);
  const std::string saved = save_scene(s);
  EXPECT_EQ(saved.find("made"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("CircleCollider2D"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"connected_body\": null"), std::string::npos) << saved;
  SceneLoad again = load_scene_text(saved, "saved.json", ".", engine_registry());
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(again);
  EXPECT_EQ(again.scene->find("a")->children().size(), 0u);
  // Colliders enabled while the scene loads are built by the time the load returns.
  EXPECT_TRUE(again.scene->find("a")->get_component<BoxCollider2D>()->has_shape());
}

// A value that game code made NaN cannot be written as a number: it is saved as "NaN", which
// loading refuses where it stands, rather than as a JSON null the loader would call a type error.
TEST(SceneFile, ANaNIsSavedAsNaNAndRefusedWhereItStands) {
  Scene s;
  SceneObject& o = s.create_object("edge");
  o.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{0, 0}, {std::nanf(""), 1}});
  const std::string saved = save_scene(s);
  EXPECT_NE(saved.find("\"NaN\""), std::string::npos) << saved;
  SceneLoad again = load_scene_text(saved, "t.json", ".", engine_registry());
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_EQ(again.errors[0].path, "/objects/0/components/0/points/1/0");
  EXPECT_NE(again.errors[0].message.find("\"NaN\" is not a number a scene holds"),
            std::string::npos)
      << again.errors[0].message;
}

// Found by the scene fuzzer: names need not be unique, but a path that names two objects does
// not load. A reference set by code to one of two siblings of one name (a shape collider finds
// its polygon collider so) was saved as that path, and the saved scene did not load: such a
// reference, and a listener aimed so, is saved as none.
TEST(SceneFile, AReferenceThatNoPathNamesAloneIsSavedAsNone) {
  Scene s;
  SceneObject& a = s.create_object("twin");
  auto* body = a.add_component<RigidBody2D>();
  s.create_object("twin").add_component<RigidBody2D>();
  SceneObject& hinge = s.create_object("hinge");
  hinge.add_component<HingeJoint2D>()->set_connected_body(body);
  SceneObject& other = s.create_object("other");
  auto* to_other = other.add_component<RigidBody2D>();
  SceneObject& second = s.create_object("second");
  second.add_component<HingeJoint2D>()->set_connected_body(to_other);
  const std::string saved = save_scene(s);
  SceneLoad again = load_scene_text(saved, "t.json", ".", engine_registry());
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string() << "\n" << saved;
  ASSERT_TRUE(again);
  EXPECT_EQ(again.scene->find("hinge")->get_component<HingeJoint2D>()->connected_body(), nullptr);
  // A path that names its object alone is written as before.
  EXPECT_EQ(again.scene->find("second")->get_component<HingeJoint2D>()->connected_body(),
            again.scene->find("other")->get_component<RigidBody2D>());
}

// The check that commands run before they write a scene (bake, the editor's save): the text
// loads again, or each value at fault is named by its object, component and field.
TEST(SceneFile, ATextThatWouldNotLoadAgainIsNamedByItsPlaces) {
  Scene s;
  SceneObject& bowl = s.create_object("bowl");
  SceneObject& rim = s.create_object("rim");
  rim.set_parent(&bowl);
  const float inf = std::numeric_limits<float>::infinity();
  auto* edge = rim.add_component<EdgeCollider2D>();
  edge->set_points(std::vector<Vec2>{{0, 0}, {inf, 1}, {3, std::nanf("")}});
  const std::vector<std::string> problems = scene_text_problems(save_scene(s), engine_registry());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "bowl/rim: EdgeCollider2D.points[1][0]: expected a finite number, found \"Infinity\" "
            "(only a few fields, such as distances, take \"Infinity\")");
  EXPECT_EQ(problems[1].substr(0, 37), "bowl/rim: EdgeCollider2D.points[2][1]");
  edge->set_points(std::vector<Vec2>{{0, 0}, {1, 1}});
  EXPECT_TRUE(scene_text_problems(save_scene(s), engine_registry()).empty());
  // Places outside components: the scene's settings, materials and an object's own keys.
  const nlohmann::json doc = nlohmann::json::parse(
      R"({"settings": {"gravity": [0, 1]}, "materials": {"ice": {"friction": 0}},
          "objects": [{"name": "a", "position": [1, 2], "children": [{"name": "b",
            "components": [{"type": "BoxCollider2D"}]}]}]})");
  EXPECT_EQ(scene_place(doc, "/settings/gravity/1"), "settings.gravity[1]");
  EXPECT_EQ(scene_place(doc, "/materials/ice/friction"), "materials.ice.friction");
  EXPECT_EQ(scene_place(doc, "/objects/0/position/0"), "a: position[0]");
  EXPECT_EQ(scene_place(doc, "/objects/0/children/0/components/0/size"), "a/b: BoxCollider2D.size");
}

}  // namespace
}  // namespace p2d
