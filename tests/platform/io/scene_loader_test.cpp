// Loading scene files: a file with every section, every kind of error with its file, line,
// column and JSON path (all of a file's in one pass), hooks naming objects, components and
// operations; and damaged files (every cut, many changed bytes of real scenes) that load or
// fail cleanly, never half loaded.
#include "test_support.h"

#include "platform/io/scene_file.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace p2d {
namespace {

using testing::read_file;

const std::filesystem::path kFixtures = std::filesystem::path(P2D_TEST_FIXTURES);

// Loads a text held in the test instead of a file. The name "t.json" is what the errors carry as
// their file, which the tests below compare, and "." is the folder given for the text.
SceneLoad load(const std::string& text) {
  return load_scene_text(text, "t.json", ".", engine_registry());
}

TEST(SceneFile, LoadsAFileWithEverySection) {
  SceneLoad r = load_scene(kFixtures / "stack.json", engine_registry());
  // Each load error becomes a failure of its own before the assertion stops the test, so a broken
  // fixture shows its reasons and not just a false result.
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  Scene& s = *r.scene;
  EXPECT_EQ(s.screen_width(), 640);
  EXPECT_EQ(s.layer_name(8), "Walls");
  EXPECT_EQ(s.find("floor")->layer(), 8);
  // The blue channel is compared as a byte scaled to 0..1: 0x40 is 64, and 64 / 255 is about
  // 0.251.
  EXPECT_NEAR(s.background().b, 0x40 / 255.0f, 1e-6f);
  EXPECT_EQ(s.sorting_layers().layers().front().name, "Back");
  SceneObject* ball = s.find("ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_NEAR(ball->transform().euler_degrees().z, 30, 1e-4f);
  EXPECT_EQ(ball->transform().local_scale(), (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(ball->get_component<RigidBody2D>()->mass(), 2);
  EXPECT_EQ(ball->get_component<CircleCollider2D>()->material()->bounciness, 0.6f);
  EXPECT_EQ(ball->get_component<SpriteRenderer>()->sorting_order(), 3);
  // A path of names parted by slashes leads from a parent to its child. The object's active flag
  // and its component's enabled flag are separate, and both are off here.
  EXPECT_FALSE(s.find("ball/eye")->active_self());
  EXPECT_FALSE(s.find("ball/eye")->get_component<SpriteRenderer>()->enabled());
  EXPECT_EQ(s.main_camera()->orthographic_size(), 4);
  // The listed RigidBody2D is the companion the joint brought, not a second body.
  SceneObject* hinge = s.find("hinge");
  EXPECT_EQ(hinge->get_components<RigidBody2D>().size(), 1u);
  EXPECT_TRUE(hinge->get_component<RigidBody2D>()->is_kinematic());
  // The file names the joint's body through its object; after loading, the joint must hold the
  // very component that the ball has, so pointers are compared.
  EXPECT_EQ(hinge->get_component<HingeJoint2D>()->connected_body(),
            ball->get_component<RigidBody2D>());
  // The scene runs: the ball hangs from the kinematic hinge.
  for (int i = 0; i < 60; ++i) s.frame(1.0f / 60);
  EXPECT_TRUE(hinge->get_component<HingeJoint2D>()->is_active());
  EXPECT_GT(ball->transform().position().y, 1.0f);
}

TEST(SceneFile, ReportsEachErrorWithFileLineColumnAndPath) {
  const std::string head = R"({"format": "puzzle2d-scene", "version": 1,)";
  // The column is that of the value, or of the key when the key itself is wrong. In the two
  // BoxCollider2D cases the unknown key "sise" is reported at column 55, where the key starts,
  // while the bad value of "size" is reported at 63, after the six characters of the key, the
  // colon and the space. A duplicate key is reported at its second occurrence. A syntax error has
  // a place but an empty path.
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
    // Just the first error is compared, so a case may give more after it; the assertion above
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
  // Three mistakes in two objects: the bad layer must not hide the unknown type in the same
  // object, nor that type the bad size in the next one. The checks below go by index, so the
  // errors must also come in the order of the text.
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
    // Registered below with false as its last argument; the table of bad listeners expects a hook
    // that names it to be refused as private.
    void _Reset() { presses = 0; }
  };
  Registry reg;
  // The engine's types are needed beside Button because one bad listener names Camera: the error
  // expected there is a missing operation, not an unknown component.
  register_engine_types(reg);
  reg.add<Button>("Button")
      .field("clicked", &Button::clicked)
      .operation("Press", &Button::Press)
      .operation("Add", &Button::Add)
      .operation("_Reset", &Button::_Reset, false);
  reg.finish();
  // The hook of "b" names "t", which stands later in the file, so a reference must work whichever
  // of the two objects is listed first.
  const std::string ok = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "b", "components": [{"type": "Button", "clicked": [
        {"object": "t", "component": "Button", "operation": "Press"},
        {"object": "t", "component": "Button", "operation": "Add", "argument": 10}]}]},
      {"name": "t", "components": [{"type": "Button"}]}]})";
  SceneLoad r = load_scene_text(ok, "t.json", ".", reg);
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  r.scene->find("b")->get_component<Button>()->clicked.invoke();
  // Press adds 1 and Add adds its argument 10, so 0 + 1 + 10 = 11 shows that both listeners ran
  // and that the argument reached the second.
  EXPECT_EQ(r.scene->find("t")->get_component<Button>()->presses, 11);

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
    // Exactly one error: a wrong name must not bring further complaints about the rest of the same
    // listener. The listener is the sole entry of "clicked", hence the index 0 in the path below.
    ASSERT_EQ(bad_r.errors.size(), 1u) << c.listener;
    EXPECT_EQ(bad_r.errors[0].path, "/objects/0/components/0/clicked/0" + c.path_end);
    EXPECT_NE(bad_r.errors[0].message.find(c.message_part), std::string::npos)
        << bad_r.errors[0].to_string();
  }
}

// [SECTION] Damaged files

void load_and_run(const std::string& text, const Registry& registry, const std::string& what) {
  SceneLoad r = load_scene_text(text, "damaged.json", "", registry);
  if (r.scene == nullptr) {
    EXPECT_FALSE(r.errors.empty()) << what << ": no scene and no error";
    for (const SceneFileError& e : r.errors) EXPECT_FALSE(e.message.empty()) << what;
    return;
  }
  EXPECT_TRUE(r.errors.empty()) << what << ": a scene and errors";
  for (int i = 0; i < 5; ++i) r.scene->frame(1.0f / 60);
}

// The scene text must not be empty, since the byte positions below are taken modulo its size; the
// caller asserts this first.
void damage(const std::string& scene, const Registry& registry) {
  // Every cut of the file, in steps small enough to land inside keys, numbers and strings.
  for (std::size_t n = 0; n < scene.size(); n += 11) {
    load_and_run(scene.substr(0, n), registry, "cut at " + std::to_string(n));
  }
  // Bytes changed into characters that JSON gives a meaning to, at pseudo-random places: values
  // of the wrong type, numbers out of range, broken nesting.
  const char replacements[] = {'-', '9', '"', '{', '[', ']', ',', 'e', '0', ' ', 'x', '.'};
  // A fixed seed gives the same places and characters on each run, so a reported failure can be
  // repeated.
  std::uint64_t state = 12345;
  for (int i = 0; i < 400; ++i) {
    // A linear congruential step; the unsigned product wraps modulo 2^64, which is well defined.
    // The low bits of such a generator repeat after short periods, so the place and the character
    // are both drawn from higher bits.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // A fresh copy each round, so a text differs from the scene in one byte at most. If the byte
    // drawn already was that character, the text is unchanged and simply has to load and run.
    std::string damaged = scene;
    const std::size_t at = static_cast<std::size_t>(state >> 33) % damaged.size();
    // The array is a list of single characters without a terminating zero, so its sizeof is the
    // number of replacements, 12, and the index runs from 0 to 11.
    const char c = replacements[(state >> 20) % sizeof replacements];
    damaged[at] = c;
    load_and_run(damaged, registry, "byte " + std::to_string(at) + " set to '" + c + "'");
  }
}

TEST(DamagedSceneFiles, LoadOrFailCleanly) {
  Registry registry;
  register_engine_types(registry);
  registry.finish();
  // A scene of bodies, and one of a state machine, whose nested values have codecs of their own.
  for (const char* name : {"falling.json", "flow.json"}) {
    SCOPED_TRACE(name);
    const std::string scene = read_file(std::string(P2D_SOURCE_DIR) + "/scenes/" + name);
    ASSERT_FALSE(scene.empty());
    damage(scene, registry);
  }
}

}  // namespace
}  // namespace p2d
