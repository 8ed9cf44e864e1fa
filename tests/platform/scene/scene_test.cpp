// Components in a scene: their call points in order (added while playing, loaded, edited,
// inactive, destroyed), fixed steps from the accumulator, look-up by kind, required companions,
// the main camera, time and reload requests.
#include "platform/scene/scene.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

// Writes every call point it receives into a shared journal.
class Journal final : public Component {
 public:
  // While this is null, note() drops the entry, so calls made before a test attaches its vector
  // leave no trace. The vector is borrowed, not owned.
  std::vector<std::string>* out = nullptr;
  std::string name = "j";
  int stored_field = 0;
  // Starts at -1, which no test stores, so a creation that never ran can be told from one that saw
  // the default 0.
  int seen_at_creation = -1;
  // Optional; runs after "start" is noted, so a test can look at the scene or change it in the
  // middle of a frame's start pass.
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

// Has no tie to Component, so finding it on an object takes a cast across to a sibling base; the
// virtual functions make that possible at run time.
struct Draggable {
  virtual ~Draggable() = default;
  virtual int grab() = 0;
};
class Grabber final : public Component, public Draggable {
 public:
  int grab() override { return 7; }
};

TEST(Components, RuntimeAddRunsCreationInsideTheAdd) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still writes
  Scene s;
  SceneObject& o = s.create_object("o");
  Journal* j = o.add_component<Journal>();
  EXPECT_TRUE(j->created());  // created before it was handed back
  // Attached after the add, so create and enable went unrecorded and the list below opens with
  // start. After two frames 0.0333 s have gathered, enough for one 0.02 s step, which runs ahead
  // of that frame's on_frame.
  j->out = &log;
  s.frame(1.0f / 60);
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
  // Between begin_loading and finish_loading an add only builds the component. That leaves room to
  // fill in the fields that on_create will read.
  EXPECT_FALSE(ja->created());
  ja->out = jb->out = &log;
  ja->name = "a";
  jb->name = "b";
  ja->stored_field = 5;
  jb->stored_field = 6;
  bool b_existed_at_a_start = false;
  // Asks about b from inside a's start. Were starts mixed in with creations, b would not be
  // created yet and the flag would stay false.
  ja->at_start = [&] { b_existed_at_a_start = jb->created(); };
  // Creates and enables one component before it turns to the next, hence a:create, a:enable,
  // b:create. Starts wait for the first frame.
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
  // Uses the collider without a null check, so it must share its object with a BoxCollider2D.
  struct Shaper final : Component {
    void on_validate() override { object().get_component<BoxCollider2D>()->set_size({1, 1}); }
  };
  Registry r;
  register_engine_types(r);
  r.add<Shaper>("Shaper").runs_in_editor();
  r.add<Journal>("Journal");
  r.finish();
  Scene s(SceneSettings{}, &r);
  // Must come before finish_loading, which here creates just the component whose type is marked as
  // running in the editor.
  s.set_playing(false);
  s.begin_loading();
  SceneObject& o = s.create_object("o");
  // Added before the shaper on purpose: if validation went by the order of adding, the box would
  // be checked while its size is still 0 and would log a complaint.
  auto* box = o.add_component<BoxCollider2D>();
  box->set_size({0, 0});  // refused by its own check until the shaper has fixed it
  auto* shaper = o.add_component<Shaper>();
  auto* journal = o.add_component<Journal>();
  s.finish_loading();
  EXPECT_TRUE(shaper->created());
  EXPECT_FALSE(journal->created());
  EXPECT_FALSE(box->created());
  s.validate_all();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(s.log().entries().empty()) << s.log().entries().front().text;
}

// The step is 0.02 s, so the count follows from the total time: 60 frames of 1/60 s make 1 s and
// 50 steps, and 3 frames of 1/30 s make 0.1 s and 5 steps. Frames of 0.1 s need 5 steps each,
// which is under the cap; the single 1 s frame would need 50 and gets 8.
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
  // The child itself stays active; its parent alone holds the component back, even through a frame
  // as long as a full fixed step.
  parent.set_active(false);
  Journal* j = child.add_component<Journal>();
  j->out = &log;
  EXPECT_FALSE(j->created());
  s.frame(0.02f);
  EXPECT_TRUE(log.empty());
  // Creation and enabling happen inside this call, without waiting for a frame. Later switches
  // bring only enable and disable, since a component is created once.
  parent.set_active(true);
  EXPECT_EQ(log, (std::vector<std::string>{"j:create", "j:enable"}));
  j->set_enabled(false);
  j->set_enabled(true);
  parent.set_active(false);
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
  // Takes effect before it returns: the child's component hears disable, then destroy, and both
  // references already read as none. From here on the test uses the references and no longer the
  // raw pointers.
  s.destroy(parent);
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
  // Runs in the start pass, before b has had its own start. The journal therefore holds no start,
  // fixed or frame entry for b, only the two calls of its removal.
  ja->at_start = [&] { s.destroy(b); };
  s.frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"j:disable", "j:destroy"}));
}

TEST(Components, LookUpByKindBaseAndInterface) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.add_component<Journal>();
  Grabber* g = o.add_component<Grabber>();
  // The interface is a second base, so its address may differ from the component's; the look-up
  // has to return the converted pointer. Asking for Component matches both and gives the first one
  // added.
  EXPECT_EQ(o.get_component<Draggable>(), static_cast<Draggable*>(g));
  EXPECT_EQ(o.get_component<Draggable>()->grab(), 7);
  EXPECT_EQ(o.get_component<Component>(), o.get_component<Journal>());
  EXPECT_EQ(o.get_component<Camera>(), nullptr);
  EXPECT_EQ(o.get_components<Component>().size(), 2u);
}

TEST(Components, RequiredCompanionsAreAddedFirst) {
  Scene s;
  SceneObject& o = s.create_object("o");
  // The scene was built without a registry of its own and still knows the engine's types by name.
  // The missing body is put in front of the joint, so it is already there when the joint arrives.
  Component* joint = o.add_component("HingeJoint2D");
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(o.get_component<RigidBody2D>(), nullptr);
  EXPECT_EQ(o.components().front().get(), o.get_component<RigidBody2D>());
  o.add_component("HingeJoint2D");
  EXPECT_EQ(o.get_components<RigidBody2D>().size(), 1u);  // not added twice

  // An unknown name gives null and a log entry with the nearest registered name, not an exception.
  EXPECT_EQ(o.add_component("HingeJiont2D"), nullptr);
  EXPECT_NE(s.log().entries().back().text.find("did you mean 'HingeJoint2D'"), std::string::npos);
}

TEST(Scene, MainCameraIsTheFirstEnabledOne) {
  Scene s;
  EXPECT_EQ(s.main_camera(), nullptr);
  Camera* first = s.create_object("c1").add_component<Camera>();
  Camera* second = s.create_object("c2").add_component<Camera>();
  EXPECT_EQ(s.main_camera(), first);
  // A disabled camera keeps its place in the scene but is passed over, so the next enabled one
  // takes its role.
  first->set_enabled(false);
  EXPECT_EQ(s.main_camera(), second);
}

TEST(Scene, TimeAndReload) {
  Scene s;
  // The -1 shows whether the start ran at all. Starts in the first frame read time 0, while 30
  // frames of 1/60 s leave 0.5 behind.
  double first_frame_time = -1;
  s.create_object("o").add_component<Journal>()->at_start = [&] {
    first_frame_time = s.time().since_load;
  };
  for (int i = 0; i < 30; ++i) s.frame(1.0f / 60);
  EXPECT_EQ(first_frame_time, 0);
  EXPECT_NEAR(s.time().since_load, 0.5, 1e-6);
  EXPECT_EQ(s.time().frame, 30);
  EXPECT_FALSE(s.reload_requested());
  s.request_reload();
  EXPECT_TRUE(s.reload_requested());
  // A request that names no index leaves -1 here.
  EXPECT_EQ(s.reload_index(), -1);
}

}  // namespace
}  // namespace p2d
