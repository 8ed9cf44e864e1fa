// Scene files: loading, every kind of error with its position, saving and the round trip.
#include "platform/io/scene_file.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace p2d {
namespace {

// Tests the path from scene text to a running scene and back to text. Text is loaded against a
// registry of types, and the result holds either a scene or a list of errors with file, line,
// column and path. The error tests feed in broken text and compare those positions, and the saving
// tests write a scene, load it again and compare text or behaviour. Others build a scene in code,
// to reach states such as a NaN or an ambiguous reference. The fixture folder comes from a macro
// that the build has to define.
const std::filesystem::path kFixtures = std::filesystem::path(P2D_TEST_FIXTURES);

// Loads against the engine's own types. The name "t.json" is not opened: it is the file name that
// the errors carry, which the tests below compare.
SceneLoad load(const std::string& text) {
  return load_scene_text(text, "t.json", ".", engine_registry());
}

TEST(SceneFile, LoadsAFileWithEverySection) {
  SceneLoad r = load_scene(kFixtures / "stack.json", engine_registry());
  // The errors are printed before the assertion stops the test, so a failed load says what was
  // wrong.
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  Scene& s = *r.scene;
  EXPECT_EQ(s.screen_width(), 640);
  EXPECT_EQ(s.layer_name(8), "Walls");
  EXPECT_EQ(s.find("floor")->layer(), 8);
  // A colour channel in the file is a byte, here 0x40, and is held as a fraction of 255: 64 / 255
  // is about 0.251.
  EXPECT_NEAR(s.background().b, 0x40 / 255.0f, 1e-6f);
  EXPECT_EQ(s.sorting_layers().layers().front().name, "Back");
  SceneObject* ball = s.find("ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_NEAR(ball->transform().euler_degrees().z, 30, 1e-4f);
  EXPECT_EQ(ball->transform().local_scale(), (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(ball->get_component<RigidBody2D>()->mass(), 2);
  EXPECT_EQ(ball->get_component<CircleCollider2D>()->material()->bounciness, 0.6f);
  EXPECT_EQ(ball->get_component<SpriteRenderer>()->sorting_order(), 3);
  // An object is found by its path, with a slash between parent and child. The object's active
  // flag and the component's enabled flag are separate values, so both are checked.
  EXPECT_FALSE(s.find("ball/eye")->active_self());
  EXPECT_FALSE(s.find("ball/eye")->get_component<SpriteRenderer>()->enabled());
  EXPECT_EQ(s.main_camera()->orthographic_size(), 4);
  // The listed RigidBody2D is the companion the joint brought, not a second body.
  SceneObject* hinge = s.find("hinge");
  EXPECT_EQ(hinge->get_components<RigidBody2D>().size(), 1u);
  EXPECT_TRUE(hinge->get_component<RigidBody2D>()->is_kinematic());
  EXPECT_EQ(hinge->get_component<HingeJoint2D>()->connected_body(),
            ball->get_component<RigidBody2D>());
  // The scene runs: the ball hangs from the kinematic hinge.
  for (int i = 0; i < 60; ++i) s.frame(1.0f / 60);
  EXPECT_TRUE(hinge->get_component<HingeJoint2D>()->is_active());
  EXPECT_GT(ball->transform().position().y, 1.0f);
}

TEST(SceneFile, ReportsEachErrorWithFileLineColumnAndPath) {
  const std::string head = R"({"format": "puzzle2d-scene", "version": 1,)";
  // Lines and columns count from 1. An unknown or repeated key is reported at the key, a bad value
  // at the value: in the BoxCollider2D cases "sise" starts at column 55, while the 3 given for
  // "size" stands at column 63. A syntax error has a position but an empty path, since there is no
  // parsed value to name. For a list the path goes down to the element, as in
  // /settings/screen_size/0.
  const struct {
    std::string text;
    int line, column;
    std::string path;
    std::string message_part;
  } cases[] = {
      {"{\"format\": \"puzzle2d-scene\",\n  \"version\": 1,\n  \"objects\": [}\n", 3, 15, "",
       "syntax error"},
      {head + "\n\"objects\": [{\"name\": \"a\", \"components\": [{\"type\": \"BoxColider2D\"}]}]}",
       2, 51, "/objects/0/components/0/type", "did you mean 'BoxCollider2D'"},
      {head +
           "\n\"objects\": [{\"components\": [{\"type\": \"BoxCollider2D\", \"sise\": [1, 1]}]}]}",
       2, 55, "/objects/0/components/0/sise", "did you mean 'size'"},
      {head + "\n\"objects\": [{\"components\": [{\"type\": \"BoxCollider2D\", \"size\": 3}]}]}", 2,
       63, "/objects/0/components/0/size", "expected [x, y]"},
      {head + "\n\"objects\": [{\"name\": \"a\",\n \"layer\": 40}]}", 3, 11, "/objects/0/layer",
       "outside 0 to 31"},
      {head + "\n\"objects\": [{\"components\": [{\"type\": \"HingeJoint2D\", \"connected_body\": "
              "\"nobody\"}]}]}",
       2, 72, "/objects/0/components/0/connected_body", "no object 'nobody'"},
      {head + "\n\"objects\": [{\"name\": \"a\", \"name\": \"b\"}]}", 2, 27, "/objects/0/name",
       "duplicate key 'name'"},
      {head + "\n\"objects\": [{\"components\": [{\"type\": \"RigidBody2D\", \"body_type\": "
              "\"Floating\"}]}]}",
       2, 66, "/objects/0/components/0/body_type", "no value 'Floating'"},
      {head + "\n\"objects\": [{\"components\": [{\"type\": \"CircleCollider2D\", \"material\": "
              "\"ice\"}]}]}",
       2, 70, "/objects/0/components/0/material", "no physics material 'ice'"},
      {R"({"format": "puzzle2d-scene", "version": 7})", 1, 41, "/version", "not supported"},
      {R"({"format": "other", "version": 1})", 1, 12, "/format", "expected \"format\""},
      {head + "\n\"settings\": {\"screen_size\": [-5, 10]}}", 2, 30, "/settings/screen_size/0",
       "outside what it allows: 1 to 16384"},
      {head + "\n\"objects\": [], \"extra\": 1}", 2, 16, "/extra", "unknown key 'extra'"},
  };
  for (const auto& c : cases) {
    SceneLoad r = load(c.text);
    EXPECT_FALSE(r) << c.text;
    ASSERT_FALSE(r.errors.empty()) << c.text;
    // Only the first error is compared, so a case may cause further ones. The assertion above
    // keeps front() from being called on an empty list.
    const SceneFileError& e = r.errors.front();
    EXPECT_EQ(e.file, "t.json");
    EXPECT_EQ(e.line, c.line) << e.to_string();
    EXPECT_EQ(e.column, c.column) << e.to_string();
    EXPECT_EQ(e.path, c.path) << e.to_string();
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.to_string();
  }
}

TEST(SceneFile, ReportsEveryErrorOfAFileInOnePass) {
  SceneLoad r = load(R"({"format": "puzzle2d-scene", "version": 1,
    "objects": [
      {"name": "a", "layer": 33, "components": [{"type": "Nope"}]},
      {"name": "b", "components": [{"type": "Camera", "orthographic_size": "big"}]}
    ]})");
  EXPECT_FALSE(r);
  // The bad layer 33 must not keep the components of the same object from being checked, nor the
  // first object's errors keep the second from being read.
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].path, "/objects/0/layer");
  EXPECT_EQ(r.errors[1].path, "/objects/0/components/0/type");
  EXPECT_EQ(r.errors[2].path, "/objects/1/components/0/orthographic_size");
  EXPECT_EQ(r.errors[2].to_string().substr(0, 9), "t.json:4:");
}

TEST(SceneFile, HooksNameObjectsComponentsAndOperations) {
  // The engine's own types have no hooks; the loader's hook checks run on a test registry.
  struct Button final : Component {
    EventHook<> clicked;
    int presses = 0;
    void Press() { ++presses; }
    void Add(int n) { presses += n; }
    // Registered with false as its last argument. The loader then refuses a listener that names it
    // and calls it private, as one of the cases below checks.
    void _Reset() { presses = 0; }
  };
  Registry reg;
  register_engine_types(reg);
  reg.add<Button>("Button")
      .field("clicked", &Button::clicked)
      .operation("Press", &Button::Press)
      .operation("Add", &Button::Add)
      .operation("_Reset", &Button::_Reset, false);
  reg.finish();
  // The listeners stand before the object "t" they aim at, so names can only be resolved once the
  // objects of the file are known.
  const std::string ok = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "b", "components": [{"type": "Button", "clicked": [
        {"object": "t", "component": "Button", "operation": "Press"},
        {"object": "t", "component": "Button", "operation": "Add", "argument": 10}]}]},
      {"name": "t", "components": [{"type": "Button"}]}]})";
  SceneLoad r = load_scene_text(ok, "t.json", ".", reg);
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  r.scene->find("b")->get_component<Button>()->clicked.invoke();
  // Press adds 1 and Add adds the 10 given in the file, which makes 11 on the object aimed at.
  EXPECT_EQ(r.scene->find("t")->get_component<Button>()->presses, 11);

  // Each case is a single listener with one mistake. Its path_end is the key at fault, added to
  // the path of the first listener of "clicked".
  const struct {
    std::string listener;
    std::string path_end;
    std::string message_part;
  } bad[] = {
      {R"({"object": "x", "component": "Button", "operation": "Press"})", "/object",
       "no object 'x'"},
      {R"({"object": "t", "component": "Buton", "operation": "Press"})", "/component",
       "did you mean 'Button'"},
      {R"({"object": "t", "component": "Button", "operation": "Pres"})", "/operation",
       "did you mean 'Press'"},
      {R"({"object": "t", "component": "Camera", "operation": "Press"})", "/operation",
       "Camera has no operation"},
      {R"({"object": "t", "component": "Button", "operation": "_Reset"})", "/operation", "private"},
      {R"({"object": "t", "component": "Button", "operation": "Add", "argument": "ten"})",
       "/argument", "expected an integer"},
      {R"({"object": "t", "component": "Button", "operation": "Press", "argument": 1})",
       "/argument", "takes no argument"},
  };
  for (const auto& c : bad) {
    const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "b", "components": [{"type": "Button", "clicked": [)" +
                             c.listener +
                             R"(]}]}, {"name": "t", "components": [{"type": "Button"}]}]})";
    SceneLoad bad_r = load_scene_text(text, "t.json", ".", reg);
    // Exactly one error is expected: a wrong name must not cause follow-up errors about the keys
    // that depend on it.
    ASSERT_EQ(bad_r.errors.size(), 1u) << c.listener;
    EXPECT_EQ(bad_r.errors[0].path, "/objects/0/components/0/clicked/0" + c.path_end);
    EXPECT_NE(bad_r.errors[0].message.find(c.message_part), std::string::npos)
        << bad_r.errors[0].to_string();
  }
}

TEST(SceneFile, SaveLeavesOutDefaultsAndRoundTrips) {
  SceneLoad first = load_scene(kFixtures / "stack.json", engine_registry());
  ASSERT_TRUE(first);
  const std::string saved = save_scene(*first.scene);
  // The key must be absent, not written with its default value. mass is 2 in the same scene and
  // does appear.
  EXPECT_EQ(saved.find("\"gravity_scale\""), std::string::npos);  // a default
  EXPECT_NE(saved.find("\"mass\": 2"), std::string::npos);
  // The material is written as the name the component refers to it by, not as a copy of its
  // values.
  EXPECT_NE(saved.find("\"material\": \"rubber\""), std::string::npos);
  SceneLoad second = load_scene_text(saved, "saved.json", ".", engine_registry());
  for (const auto& e : second.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(second);
  // Saving what was just loaded must give the same text again. A value that lost digits or a
  // default filled in differently would show here.
  EXPECT_EQ(save_scene(*second.scene), saved);
  // Both run the same way.
  for (int i = 0; i < 30; ++i) {
    first.scene->frame(1.0f / 60);
    second.scene->frame(1.0f / 60);
  }
  // Compared without a tolerance: after 30 frames even a small difference in a loaded value could
  // have moved the ball elsewhere.
  EXPECT_EQ(first.scene->find("ball")->transform().position(),
            second.scene->find("ball")->transform().position());
}

// What game code makes while playing (a fitted box on a child, a frame of edges) is transient:
// the writer leaves it out, with references to it written as none, so the file loads without it.
TEST(SceneFile, TransientObjectsAndComponentsAreNotSaved) {
  SceneLoad l = load(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "a", "components": [{"type": "BoxCollider2D"}]},
    {"name": "b", "components": [{"type": "HingeJoint2D"}]}]})");
  ASSERT_TRUE(l);
  Scene& s = *l.scene;
  SceneObject& made = s.create_object("made", s.find("a"));
  made.set_transient(true);
  // This child is not marked itself and must be left out because its parent is. Its name contains
  // "made", so the one search of the saved text below covers both objects.
  s.create_object("under made", &made);
  auto* extra = s.find("a")->add_component<CircleCollider2D>();
  extra->set_transient(true);
  auto* joint = s.find("b")->get_component<HingeJoint2D>();
  // The body belongs to an object that will not be saved, while the joint pointing at it will be.
  // That is the case in which a reference has to be written as null.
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

TEST(SceneFile, AssetsStayInsideTheScenesFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "p2d_assets_test";
  // Clears what an interrupted run may have left behind. Without it create_symlink would fail on a
  // link that already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "scene" / "img");
  std::ofstream(dir / "scene" / "img" / "a.png") << "x";
  // This file really exists outside the scene folder, so the paths that lead to it cannot be
  // refused merely because nothing is there.
  std::ofstream(dir / "secret.png") << "x";
  // The link itself lies in the scene folder and only its target is outside, so comparing the text
  // of the path would not be enough to refuse it.
  fs::create_symlink(dir / "secret.png", dir / "scene" / "link.png");
  fs::path out;
  std::string err;
  EXPECT_TRUE(resolve_asset_path(dir / "scene", "img/a.png", out, err)) << err;
  // Going up a folder is allowed as long as the result stays inside: this path leaves img and
  // enters it again.
  EXPECT_TRUE(resolve_asset_path(dir / "scene", "img/../img/a.png", out, err)) << err;
  for (const char* bad : {"../secret.png", "img/../../secret.png", "/etc/passwd", "link.png", ""}) {
    EXPECT_FALSE(resolve_asset_path(dir / "scene", bad, out, err)) << bad;
    EXPECT_FALSE(err.empty());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace p2d

namespace p2d {
namespace {

// A value that game code made NaN cannot be written as a number: it is saved as "NaN", which
// loading refuses where it stands, rather than as a JSON null the loader would call a type error.
TEST(SceneFile, ANaNIsSavedAsNaNAndRefusedWhereItStands) {
  Scene s;
  SceneObject& o = s.create_object("edge");
  // Only the x of the second point is NaN, so the error path below ends in points/1/0: second
  // point, first coordinate.
  o.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{0, 0}, {std::nanf(""), 1}});
  const std::string saved = save_scene(s);
  EXPECT_NE(saved.find("\"NaN\""), std::string::npos) << saved;
  SceneLoad again = load(saved);
  // One error and no more: the valid numbers around the NaN are accepted.
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_EQ(again.errors[0].path, "/objects/0/components/0/points/1/0");
  EXPECT_NE(again.errors[0].message.find("\"NaN\" is not a number a scene holds"),
            std::string::npos)
      << again.errors[0].message;
}

}  // namespace
}  // namespace p2d

namespace p2d {
namespace {

// Found by the scene fuzzer: names need not be unique, but a path that names two objects does
// not load. A reference set by code to one of two siblings of one name (a shape collider finds
// its polygon collider so) was saved as that path, and the saved scene did not load: such a
// reference, and a listener aimed so, is saved as none.
TEST(SceneFile, AReferenceThatNoPathNamesAloneIsSavedAsNone) {
  Scene s;
  // Two root objects get the same name, so the path "twin" fits both of them. The hinge is
  // connected to the body of the first.
  SceneObject& a = s.create_object("twin");
  auto* body = a.add_component<RigidBody2D>();
  s.create_object("twin").add_component<RigidBody2D>();
  SceneObject& hinge = s.create_object("hinge");
  hinge.add_component<HingeJoint2D>()->set_connected_body(body);
  // The counterpart: "other" occurs once, so a reference to its body can be written as a path and
  // has to survive.
  SceneObject& other = s.create_object("other");
  auto* to_other = other.add_component<RigidBody2D>();
  SceneObject& second = s.create_object("second");
  second.add_component<HingeJoint2D>()->set_connected_body(to_other);
  const std::string saved = save_scene(s);
  SceneLoad again = load(saved);
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string() << "\n" << saved;
  // The twins themselves are saved and loaded. Shared names are no error as long as no reference
  // uses them.
  ASSERT_TRUE(again);
  EXPECT_EQ(again.scene->find("hinge")->get_component<HingeJoint2D>()->connected_body(), nullptr);
  // A path that names its object alone is written as before.
  EXPECT_EQ(again.scene->find("second")->get_component<HingeJoint2D>()->connected_body(),
            again.scene->find("other")->get_component<RigidBody2D>());
}

}  // namespace
}  // namespace p2d
