// Scene graph, transforms, components and the frame loop.
#include "platform/scene/scene.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

// Tests scenes built in code, without files: transforms in a hierarchy, the life of components,
// the frame loop, cameras, time and the log. Many tests add a journal component that appends a
// line to a shared list at each call it receives, run some frames, and compare the whole list, so
// a missing, extra or misplaced call fails. Such a list must be declared before its scene, because
// tearing down the scene still calls the components. Vectors are compared per axis with a
// tolerance, since rotations leave rounding errors.
void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Writes every call point it receives into a shared journal.
class Journal final : public Component {
 public:
  // While this is null nothing is recorded. A component added to a running scene is created within
  // the add, so its creation and first enabling are missing from lists that are attached
  // afterwards.
  std::vector<std::string>* out = nullptr;
  std::string name = "j";
  int stored_field = 0;
  // A copy of stored_field taken at creation, which shows whether the field was set before or
  // after. It stays -1 as long as creation has not run.
  int seen_at_creation = -1;
  // Lets a test act in the middle of a frame, for instance destroy another object while the starts
  // are running.
  std::function<void()> at_start;

  void note(const std::string& what) {
    if (out != nullptr) out->push_back(name + ":" + what);
  }
  void on_create() override {
    seen_at_creation = stored_field;
    note("create");
  }
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void on_start() override {
    note("start");
    if (at_start) at_start();
  }
  void on_fixed_step() override { note("fixed"); }
  void on_frame() override { note("frame"); }
  void on_late_frame() override { note("late"); }
  void on_destroy() override { note("destroy"); }
};

// Deliberately not a Component, so that finding it on an object tests the look-up by an interface
// alone.
struct Draggable {
  virtual ~Draggable() = default;
  virtual int grab() = 0;
};
class Grabber final : public Component, public Draggable {
 public:
  int grab() override { return 7; }
};

TEST(Transform, HierarchyComposesAndInverts) {
  Scene s;
  SceneObject& parent = s.create_object("parent");
  parent.transform().set_position({2, 1, 0});
  parent.transform().set_euler_degrees({0, 0, 90});
  parent.transform().set_local_scale({2, 2, 1});
  SceneObject& child = s.create_object("child", &parent);
  child.transform().set_local_position({1, 0, 0});

  // The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved
  // by (2, 1, 0), which gives (2, 3, 0). Another order of these steps would give another point.
  expect_near(child.transform().position(), {2, 3, 0});
  expect_near(child.transform().right(), {0, 1, 0});
  expect_near(child.transform().up(), {-1, 0, 0});
  expect_near(child.transform().lossy_scale(), {2, 2, 1});
  const Vec3 p{-3, 7, 0.5f};
  expect_near(child.transform().transform_point(child.transform().inverse_transform_point(p)), p);
  expect_near(parent.transform().inverse_transform_point({2, 3, 0}), {1, 0, 0});

  // Sets the world position, so the child's local position has to be worked out backwards through
  // the parent.
  child.transform().set_position({0, 0, 0});
  expect_near(child.transform().position(), {0, 0, 0});
}

TEST(Transform, SetParentKeepsWorldPoseOrLocalValues) {
  Scene s;
  SceneObject& a = s.create_object("a");
  a.transform().set_position({5, 0, 0});
  a.transform().set_euler_degrees({0, 0, 45});
  a.transform().set_local_scale({3, 3, 1});
  SceneObject& fresh = s.create_object("fresh");
  // With true the world pose is kept and the local values change to make up for the parent: the
  // local scale becomes 1/3 under a parent scaled by 3.
  fresh.set_parent(&a, true);
  // A new object keeps zero world rotation and unit world scale under any parent.
  expect_near(fresh.transform().position(), {0, 0, 0});
  expect_near(fresh.transform().euler_degrees(), {0, 0, 0});
  expect_near(fresh.transform().lossy_scale(), {1, 1, 1});

  SceneObject& other = s.create_object("other");
  other.transform().set_local_position({1, 0, 0});
  // With false the local values are kept, so the object moves in the world along with its new
  // parent.
  other.set_parent(&a, false);
  expect_near(other.transform().local_position(), {1, 0, 0});
  EXPECT_EQ(a.find_child("other"), &other);
  EXPECT_EQ(a.find_child("nobody"), nullptr);
  EXPECT_EQ(s.find("a/fresh"), &fresh);
  EXPECT_EQ(fresh.path(), "a/fresh");

  // An object cannot become its own ancestor.
  a.set_parent(&fresh);
  EXPECT_EQ(a.parent(), nullptr);
  // This is the only entry, so the failed look-up of "nobody" above wrote nothing.
  EXPECT_TRUE(s.log().entries().size() == 1);
}

TEST(Transform, UpAxisPointsAlongAVector) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.transform().set_position({1, 1, 0});
  o.transform().set_up({1, 0, 0});
  expect_near(o.transform().up(), {1, 0, 0});
  // Turning up from +y to +x is a quarter turn clockwise, or -90 degrees, and the angle is
  // reported as 270.
  expect_near(o.transform().euler_degrees(), {0, 0, 270});
  // A vector too short to give a direction keeps the orientation, however short it is.
  for (Vec3 tiny : {Vec3{0, 0, 0}, Vec3{3e-6f, 0, 0}, Vec3{0, -8e-6f, 0}}) {
    o.transform().set_up(tiny);
    expect_near(o.transform().up(), {1, 0, 0});
  }
  o.transform().set_up({0, 2e-5f, 0});  // short, but a direction
  expect_near(o.transform().up(), {0, 1, 0});
}

TEST(Transform, ARestoredRotationComesBackBitForBit) {
  Scene s;
  Transform& t = s.create_object("o").transform();
  // Quaternions whose normalised value moves in its last bits when it is normalised again: the
  // normalising setter cannot put them back, the restore can.
  int restored = 0;
  for (int i = 1; i < 60; ++i) {
    t.set_local_rotation(Quat(0.01f * static_cast<float>(i), 0.2f, 0.3f, 0.9f));
    const Quat saved = t.local_rotation();
    // Moves to a different rotation first, so that the restore has something to put back.
    t.set_local_rotation(Quat::from_angle_z(1));
    t.restore_local_rotation(saved);
    const Quat back = t.local_rotation();
    // Compares the bytes, as a tolerance would hide the last-bit changes this test is about.
    EXPECT_EQ(std::memcmp(&saved, &back, sizeof saved), 0) << i;
    t.set_local_rotation(saved);
    const Quat renormalised = t.local_rotation();
    restored += std::memcmp(&saved, &renormalised, sizeof saved) != 0;
  }
  // At least one of the values must change when the setter normalises it again. Otherwise the loop
  // would not tell the restore from the setter.
  EXPECT_GT(restored, 0);
  // Anything but a unit quaternion is normalised as the setter does; NaN becomes the identity.
  t.restore_local_rotation(Quat(0, 0, 2, 0));
  EXPECT_EQ(t.local_rotation(), Quat(0, 0, 1, 0));
  t.restore_local_rotation(Quat(std::nanf(""), 0, 0, 1));
  EXPECT_EQ(t.local_rotation(), Quat::identity());
}

TEST(SceneObject, LayersAndTags) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.set_layer(31);
  // Layers run from 0 to 31. The 40 is refused with a line in the log, and the layer set before
  // remains.
  o.set_layer(40);
  EXPECT_EQ(o.layer(), 31);
  EXPECT_TRUE(s.log().entries().back().text.find("40") != std::string::npos);
  o.set_tag("Player");
  EXPECT_TRUE(o.compare_tag("Player"));
  EXPECT_FALSE(o.compare_tag("player"));
  EXPECT_EQ(s.layer_name(2), "Ignore Raycast");
  EXPECT_EQ(s.layer_of("Water"), 4);
}

TEST(Components, RuntimeAddRunsCreationInsideTheAdd) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still writes
  Scene s;
  SceneObject& o = s.create_object("o");
  Journal* j = o.add_component<Journal>();
  EXPECT_TRUE(j->created());  // created before it was handed back
  j->out = &log;
  s.frame(1.0f / 60);
  // After the second frame 2/60 s, about 0.033 s, have built up. That holds one step of 0.02 s,
  // which runs before the frame pass.
  s.frame(1.0f / 60);
  // Start once, then the frame's passes; no fixed step in the first 1/60 s of 0.02 s steps.
  EXPECT_EQ(log, (std::vector<std::string>{"j:start", "j:frame", "j:late", "j:fixed", "j:frame",
                                           "j:late"}));
}

TEST(Components, LoadingSetsEveryFieldBeforeAnyCreationAndStartsAfterAll) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still writes
  Scene s;
  s.begin_loading();
  SceneObject& a = s.create_object("a");
  SceneObject& b = s.create_object("b");
  Journal* ja = a.add_component<Journal>();
  Journal* jb = b.add_component<Journal>();
  EXPECT_FALSE(ja->created());
  // Creation is still held back here, so unlike in the test above the create and enable lines
  // reach the list.
  ja->out = jb->out = &log;
  ja->name = "a";
  jb->name = "b";
  ja->stored_field = 5;
  jb->stored_field = 6;
  bool b_existed_at_a_start = false;
  // a starts before b, so b can be created by then only if creation is finished for the whole
  // scene before the first start.
  ja->at_start = [&] { b_existed_at_a_start = jb->created(); };
  s.finish_loading();
  EXPECT_EQ(ja->seen_at_creation, 5);
  EXPECT_EQ(jb->seen_at_creation, 6);
  s.frame(1.0f / 60);
  EXPECT_TRUE(b_existed_at_a_start);
  EXPECT_EQ(log,
            (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable", "a:start",
                                      "b:start", "a:frame", "b:frame", "a:late", "b:late"}));
}

// While a scene is edited only the components that run in the editor (as their registered type
// says) are created; validation runs them first, so the others' checks see what they rebuilt.
TEST(Components, EditingCreatesEditorComponentsAndValidatesThemFirst) {
  struct Shaper final : Component {
    void on_validate() override { object().get_component<BoxCollider2D>()->set_size({1, 1}); }
  };
  Registry r;
  register_engine_types(r);
  r.add<Shaper>("Shaper").runs_in_editor();
  r.add<Journal>("Journal");
  r.finish();
  // The scene needs this registry, because the mark that a type runs in the editor is kept there
  // and not in the component.
  Scene s(SceneSettings{}, &r);
  s.set_playing(false);
  s.begin_loading();
  SceneObject& o = s.create_object("o");
  auto* box = o.add_component<BoxCollider2D>();
  box->set_size({0, 0});  // refused by its own check until the shaper has fixed it
  // Added after the box on purpose: if components were validated in the order they were added, the
  // box would be checked while its size is still zero.
  auto* shaper = o.add_component<Shaper>();
  auto* journal = o.add_component<Journal>();
  s.finish_loading();
  EXPECT_TRUE(shaper->created());
  EXPECT_FALSE(journal->created());
  EXPECT_FALSE(box->created());
  s.validate_all();
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(s.log().entries().empty()) << s.log().entries().front().text;
}

// The steps are the time played divided by 0.02 s: 60 frames of 1/60 s make 1 s and 50 steps, 3
// frames of 1/30 s make 0.1 s and 5. The single frame of 1 s would need 50 steps as well, but is
// cut to 8.
TEST(Components, FixedStepsComeFromAnAccumulator) {
  const struct {
    float frame_dt;
    int frames;
    long steps;
  } cases[] = {{1.0f / 60, 60, 50},
               {1.0f / 50, 50, 50},
               {0.1f, 10, 50},
               {1.0f / 30, 3, 5},
               {1.0f, 1, 8}};  // a long stall runs at most 8 steps
  for (const auto& c : cases) {
    Scene s;
    for (int i = 0; i < c.frames; ++i) s.frame(c.frame_dt);
    EXPECT_EQ(s.time().fixed_steps, c.steps) << c.frame_dt;
  }
}

TEST(Components, InactiveObjectsWaitAndDisablingCallsBack) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still writes
  Scene s;
  SceneObject& parent = s.create_object("p");
  SceneObject& child = s.create_object("c", &parent);
  parent.set_active(false);
  Journal* j = child.add_component<Journal>();
  j->out = &log;
  EXPECT_FALSE(j->created());
  s.frame(0.02f);
  EXPECT_TRUE(log.empty());
  parent.set_active(true);
  // Activating the parent creates and enables the child's component at once, without waiting for a
  // frame. There is no start line, because no frame runs after this.
  EXPECT_EQ(log, (std::vector<std::string>{"j:create", "j:enable"}));
  j->set_enabled(false);
  j->set_enabled(true);
  parent.set_active(false);
  // The component's own flag and the parent's active state lead to the same disable call. Creation
  // is not repeated when it is enabled again.
  EXPECT_EQ(log, (std::vector<std::string>{"j:create", "j:enable", "j:disable", "j:enable",
                                           "j:disable"}));
}

TEST(Components, DestroyTakesChildrenAndTurnsReferencesToNone) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still writes
  Scene s;
  SceneObject& parent = s.create_object("p");
  SceneObject& child = s.create_object("c", &parent);
  Journal* j = child.add_component<Journal>();
  j->out = &log;
  Ref<SceneObject> child_ref = &child;
  Ref<Journal> comp_ref = j;
  EXPECT_TRUE(is_live(child_ref));
  s.destroy(parent);
  // The references are emptied by destroy() itself, before another frame runs. The child goes with
  // its parent although only the parent was named.
  EXPECT_FALSE(is_live(child_ref));
  EXPECT_FALSE(comp_ref);
  EXPECT_EQ(s.find("p"), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"j:disable", "j:destroy"}));
  s.frame(0.02f);
  EXPECT_EQ(log.size(), 2u);
}

TEST(Components, DestroyDuringAFrameIsSafe) {
  std::vector<std::string> log;
  Scene s;
  SceneObject& a = s.create_object("a");
  SceneObject& b = s.create_object("b");
  Journal* ja = a.add_component<Journal>();
  Journal* jb = b.add_component<Journal>();
  jb->out = &log;
  // a starts first and destroys b while b is still waiting for its own start. b must then get
  // neither a start nor a frame call, only the calls that end it.
  ja->at_start = [&] { s.destroy(b); };
  s.frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"j:disable", "j:destroy"}));
}

TEST(Components, LookUpByKindBaseAndInterface) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.add_component<Journal>();
  Grabber* g = o.add_component<Grabber>();
  EXPECT_EQ(o.get_component<Draggable>(), static_cast<Draggable*>(g));
  EXPECT_EQ(o.get_component<Draggable>()->grab(), 7);
  // Both components match the common base, and the one added first is returned.
  EXPECT_EQ(o.get_component<Component>(), o.get_component<Journal>());
  EXPECT_EQ(o.get_component<Camera>(), nullptr);
  EXPECT_EQ(o.get_components<Component>().size(), 2u);
}

TEST(Components, RequiredCompanionsAreAddedFirst) {
  Scene s;
  SceneObject& o = s.create_object("o");
  Component* joint = o.add_component("HingeJoint2D");
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(o.get_component<RigidBody2D>(), nullptr);
  // The body stands before the joint in the list, so it already exists when the joint is created.
  EXPECT_EQ(o.components().front().get(), o.get_component<RigidBody2D>());
  o.add_component("HingeJoint2D");
  EXPECT_EQ(o.get_components<RigidBody2D>().size(), 1u);  // not added twice

  // An unknown name gives null and a log line with the nearest registered name, so a caller has to
  // check the result.
  EXPECT_EQ(o.add_component("HingeJiont2D"), nullptr);
  EXPECT_NE(s.log().entries().back().text.find("did you mean 'HingeJoint2D'"), std::string::npos);
}

TEST(Scene, MainCameraIsTheFirstEnabledOne) {
  Scene s;
  EXPECT_EQ(s.main_camera(), nullptr);
  Camera* first = s.create_object("c1").add_component<Camera>();
  Camera* second = s.create_object("c2").add_component<Camera>();
  // First means first created here. Disabling that camera hands the role to the next one, with no
  // call to choose it.
  EXPECT_EQ(s.main_camera(), first);
  first->set_enabled(false);
  EXPECT_EQ(s.main_camera(), second);
}

TEST(Scene, TimeAndReload) {
  Scene s;
  double first_frame_time = -1;
  s.create_object("o").add_component<Journal>()->at_start = [&] {
    first_frame_time = s.time().since_load;
  };
  for (int i = 0; i < 30; ++i) s.frame(1.0f / 60);
  // The start of the first frame still sees time zero, so the clock moves on only after that
  // point. The initial -1 would show that the start had not run.
  EXPECT_EQ(first_frame_time, 0);
  EXPECT_NEAR(s.time().since_load, 0.5, 1e-6);
  EXPECT_EQ(s.time().frame, 30);
  EXPECT_FALSE(s.reload_requested());
  s.request_reload();
  EXPECT_TRUE(s.reload_requested());
  // A request without an index leaves -1 here. The request itself only sets a flag that can be
  // read afterwards.
  EXPECT_EQ(s.reload_index(), -1);
}

TEST(Log, OnceWritesOneLinePerObjectAndText) {
  Scene s;
  SceneObject& o = s.create_object("thing");
  for (int i = 0; i < 3; ++i) s.log().once(LogLevel::Warning, &o, "no camera");
  s.log().once(LogLevel::Warning, nullptr, "no camera");
  // Three calls for the same object and text leave one line. The same text without an object
  // counts as a different source and adds the second.
  EXPECT_EQ(s.log().count("no camera"), 2u);
  EXPECT_EQ(s.log().entries().front().context, "thing");
}

}  // namespace
}  // namespace p2d

namespace p2d {
namespace {

// A scene that warns every frame for hours keeps the first lines and counts the rest.
TEST(Log, KeepsItsFirstLinesAndCountsEveryOne) {
  Log log;
  std::size_t echoed = 0;
  log.on_write = [&](const LogEntry&) { ++echoed; };
  for (std::size_t i = 0; i < Log::kMaxEntries + 5; ++i) log.warning("again");
  log.error("last");
  EXPECT_EQ(log.entries().size(), Log::kMaxEntries);
  EXPECT_EQ(log.written(LogLevel::Warning), Log::kMaxEntries + 5);
  EXPECT_EQ(log.written(LogLevel::Error), 1u);
  // The callback also runs for lines that are no longer kept: the maximum plus 5 warnings and 1
  // error make 6 above it. The error is therefore counted and echoed, but is not among the
  // entries.
  EXPECT_EQ(echoed, Log::kMaxEntries + 6);
}

}  // namespace
}  // namespace p2d
