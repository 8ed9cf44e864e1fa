// The drag manager against real scenes: what it picks, the order and the points of its calls to
// the draggable, the drag body's mass, position and kinematic flag, and scenes that lack a part.
#include "drag_scene.h"

#include "platform/physics/rigid_body_2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d::drag::test {
namespace {

using Names = std::vector<std::string>;

std::string recorder(const std::string& name, const std::string& pos, float lerp = 1) {
  return box(name, pos, R"({"type": "Recorder", "lerp": )" + std::to_string(lerp) + "}");
}

TEST(DragManager, CallsTheDraggableInOrderAndMovesTheDragBody) {
  DragScene d(rig(R"({"name": "temp_rigid", "components":
                       [{"type": "RigidBody2D", "body_type": "Kinematic", "gravity_scale": 0}]})") +
              "," + recorder("piece", "[0, 0]"));
  ASSERT_TRUE(d);
  auto& piece = d.get<Recorder>("piece");
  d.press({0.2f, 0.1f});
  d.frame();
  // The press frame: the lerp speed, the start at the pointer, and (the button being down) the
  // first update.
  ASSERT_EQ(piece.names(), (Names{"lerp", "start", "update"}));
  expect_near(piece.calls[1].point, {0.2f, 0.1f}, kNear);
  expect_near(piece.calls[2].point, {0.2f, 0.1f}, kNear);
  EXPECT_EQ(piece.rigid, &d.drag_body());
  EXPECT_EQ(d.manager().dragged(), &piece);
  EXPECT_EQ(d.drag_body().mass(), 1000);
  expect_near(d.pos("camera/temp_rigid"), {0.2f, 0.1f, 0}, kNear);

  d.move({2, 1});
  d.frames(3);
  ASSERT_EQ(piece.calls.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) expect_near(piece.calls[i].point, {2, 1}, kNear);
  expect_near(d.pos("camera/temp_rigid").xy(), {2, 1}, 1e-3f);

  d.release();
  d.frame();
  EXPECT_EQ(piece.calls.back().what, "stop");
  EXPECT_EQ(piece.calls.size(), 7u);
  EXPECT_EQ(d.manager().dragged(), nullptr);
  // Left where the drag ended, dynamic and as light as the physics allows.
  EXPECT_FALSE(d.drag_body().is_kinematic());
  EXPECT_LT(d.drag_body().mass(), 0.001f);
  d.frames(3);
  EXPECT_EQ(piece.calls.size(), 7u);
  EXPECT_TRUE(d.problems().empty());
}

// lerp_speed is the fraction of the way to the pointer that the drag body covers per frame, and
// Update_Drag gets the drag body's target, not the pointer.
TEST(DragManager, LerpSpeedSmoothsTheDragBody) {
  struct Case {
    float lerp;
    float first_update_x;  // after the pointer jumps from x = 0 to x = 2
    float final_x;         // of the drag body after 40 frames
  } cases[] = {{0, 0, 0}, {0.5f, 1, 2}, {1, 2, 2}, {5, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("lerp_speed " + std::to_string(c.lerp));
    DragScene d(rig() + "," + recorder("piece", "[0, 0]", c.lerp));
    ASSERT_TRUE(d);
    auto& piece = d.get<Recorder>("piece");
    d.press({0, 0});
    d.frame();
    EXPECT_FLOAT_EQ(d.manager().current_lerp_speed(), c.lerp);
    d.move({2, 0});
    d.frame();
    ASSERT_EQ(piece.calls.size(), 4u);
    expect_near(piece.calls[3].point, {c.first_update_x, 0}, kNear);
    d.frames(40);
    EXPECT_NEAR(d.pos("camera/temp_rigid").x, c.final_x, 0.01f);
    EXPECT_NEAR(piece.calls.back().point.x, c.final_x, 0.01f);
    EXPECT_NEAR(d.pos("camera/temp_rigid").y, 0, 1e-3f);
  }
}

TEST(DragManager, PressesThatStartNothing) {
  struct Case {
    const char* name;
    std::string objects;
    Vec2 press;
  } cases[] = {
      {"empty space", recorder("piece", "[0, 0]"), {4, 3}},
      {"a collider without a draggable", box("plain", "[0, 0]", ""), {0, 0}},
      {"the draggable on the collider's parent",
       R"({"name": "parent", "components": [{"type": "Recorder"}],
           "children": [)" +
           box("child", "[0, 0]", "") + "]}",
       {0, 0}},
      {"the draggable on the collider's child",
       R"({"name": "parent", "components": [{"type": "BoxCollider2D"}],
           "children": [{"name": "child", "components": [{"type": "Recorder"}]}]})",
       {0, 0}},
      {"a switched-off draggable",
       box("piece", "[0, 0]", R"({"type": "Recorder", "enabled": false})"),
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragScene d(rig() + "," + c.objects);
    ASSERT_TRUE(d);
    const Vec3 drag_body_at = d.pos("camera/temp_rigid");
    d.press(c.press);
    d.frames(2);
    d.release();
    d.frame();
    for (Recorder* r : d.scene->find_components<Recorder>()) EXPECT_TRUE(r->calls.empty());
    EXPECT_EQ(d.manager().dragged(), nullptr);
    EXPECT_EQ(d.drag_body().mass(), 1);
    expect_near(d.pos("camera/temp_rigid"), drag_body_at, kNear);
    EXPECT_TRUE(d.problems().empty());
  }
}

TEST(DragManager, PressAndReleaseInOneFrame) {
  DragScene d(rig() + "," + recorder("piece", "[0, 0]"));
  ASSERT_TRUE(d);
  auto& piece = d.get<Recorder>("piece");
  d.press({0.1f, 0});
  d.release();
  d.frame();
  EXPECT_EQ(piece.names(), (Names{"lerp", "start", "stop"}));
  EXPECT_EQ(d.manager().dragged(), nullptr);
}

// A release and a press in one frame (the button ends down) end the old drag and start the new
// one, which goes on; a press with no release since (a release lost by the window) ends the old
// drag first, so that it gets its flags back.
TEST(DragManager, ANewPressEndsTheDragBeforeIt) {
  for (bool with_release : {true, false}) {
    SCOPED_TRACE(with_release ? "release then press" : "press without release");
    DragScene d(rig() + "," + recorder("a", "[-2, 0]") + "," + recorder("b", "[2, 0]"));
    ASSERT_TRUE(d);
    auto& a = d.get<Recorder>("a");
    auto& b = d.get<Recorder>("b");
    d.press({-2, 0});
    d.frames(2);
    if (with_release) d.release();
    d.press({2, 0});
    d.frame();
    EXPECT_EQ(a.names(), (Names{"lerp", "start", "update", "update", "stop"}));
    EXPECT_EQ(b.names(), (Names{"lerp", "start", "update"}));
    d.frame();
    EXPECT_EQ(b.calls.back().what, "update");
    EXPECT_EQ(d.manager().dragged(), &b);
  }
}

// The dragged object destroyed during its drag: no call reaches it, the drag body is set down as
// at a release, and the next press drags again.
TEST(DragManager, DraggedObjectDestroyedDuringItsDrag) {
  DragScene d(rig() + "," + recorder("doomed", "[0, 0]") + "," + recorder("next", "[3, 0]"));
  ASSERT_TRUE(d);
  d.press({0, 0});
  d.frame();
  d.scene->destroy(d.obj("doomed"));
  d.move({1, 1});
  d.frames(3);
  EXPECT_EQ(d.manager().dragged(), nullptr);
  EXPECT_FALSE(d.drag_body().is_kinematic());
  EXPECT_LT(d.drag_body().mass(), 0.001f);
  d.release();
  d.frame();
  auto& next = d.get<Recorder>("next");
  d.press({3, 0});
  d.frame();
  EXPECT_EQ(next.names(), (Names{"lerp", "start", "update"}));
  EXPECT_EQ(d.drag_body().mass(), 1000);
  EXPECT_TRUE(d.problems().empty());
}

TEST(DragManager, DragBodyDestroyedDuringADragEndsIt) {
  DragScene d(rig() + "," + recorder("piece", "[0, 0]"));
  ASSERT_TRUE(d);
  auto& piece = d.get<Recorder>("piece");
  d.press({0, 0});
  d.frame();
  d.scene->destroy(d.obj("camera/temp_rigid"));
  d.frames(3);
  EXPECT_EQ(piece.names(), (Names{"lerp", "start", "update", "stop"}));
  EXPECT_EQ(d.manager().dragged(), nullptr);
  EXPECT_EQ(d.scene->log().count(
                "camera: _2D_Drag_Manager's drag body was destroyed during a drag; the drag ended"),
            1u);
}

// Scenes without a drag body or a camera: one warning naming the manager's object, however many
// frames and presses, and nothing is dragged.
TEST(DragManager, MissingSetUpWarnsOnceAndDragsNothing) {
  struct Case {
    const char* name;
    std::string temp_rigid;
    bool remove_camera;
    const char* warning;
  } cases[] = {
      {"no temp_rigid child", "", false,
       "camera: _2D_Drag_Manager needs a child named \"temp_rigid\" with a RigidBody2D (the drag "
       "body); nothing can be dragged"},
      {"temp_rigid without a rigid body", R"({"name": "temp_rigid"})", false,
       "camera: _2D_Drag_Manager's child \"temp_rigid\" has no RigidBody2D (the drag body); "
       "nothing can be dragged"},
      {"no camera at all",
       R"({"name": "temp_rigid", "components": [{"type": "RigidBody2D", "gravity_scale": 0}]})",
       true,
       "camera: _2D_Drag_Manager has no camera (none on its object and no main camera); nothing "
       "can be dragged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragScene d(rig(c.temp_rigid) + "," + recorder("piece", "[0, 0]"));
    ASSERT_TRUE(d);
    const Vec2 at = d.px({0, 0});
    if (c.remove_camera) d.scene->destroy(d.get<Camera>("camera"));
    for (int i = 0; i < 3; ++i) {
      d.input.press(at);
      d.frames(5);
      d.input.release();
      d.frame();
    }
    EXPECT_TRUE(d.get<Recorder>("piece").calls.empty());
    EXPECT_EQ(d.problems(), (Names{c.warning}));
    // The editor's check says the same, and the log still holds it once.
    d.scene->validate_all();
    EXPECT_EQ(d.problems(), (Names{c.warning}));
  }
}

// The camera on the manager's own object is used before the main camera; without one the main
// camera is.
TEST(DragManager, UsesItsOwnCameraElseTheMainOne) {
  DragScene d(R"({"name": "main", "position": [0, 0, -10],
                  "components": [{"type": "Camera", "orthographic_size": 5}]},
                 {"name": "rig", "position": [20, 0, -10],
                  "components": [{"type": "Camera", "orthographic_size": 5},
                                 {"type": "_2D_Drag_Manager"}],
                  "children": [{"name": "temp_rigid", "components": [{"type": "RigidBody2D"}]}]},)" +
              recorder("near", "[0, 0]") + "," + recorder("far", "[20, 0]"));
  ASSERT_TRUE(d);
  auto& manager = d.get<_2D_Drag_Manager>("rig");
  EXPECT_EQ(manager.camera(), &d.get<Camera>("rig"));
  d.input.press({480, 270});  // the centre of the screen
  d.frame();
  EXPECT_EQ(manager.dragged(), &d.get<Recorder>("far"));
  EXPECT_TRUE(d.get<Recorder>("near").calls.empty());
  d.input.release();
  d.frame();

  d.scene->destroy(d.get<Camera>("rig"));
  d.input.press({480, 270});
  d.frame();
  EXPECT_EQ(manager.camera(), &d.get<Camera>("main"));
  EXPECT_EQ(manager.dragged(), &d.get<Recorder>("near"));
}

}  // namespace
}  // namespace p2d::drag::test
