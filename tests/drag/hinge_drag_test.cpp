// The hinge drag against real scenes and real Box2D: hanging from the grabbed point or from the
// centre of mass, the rotation freeze and body type for the drag and after it, the slow-down at
// the release, and bodies without a joint.
#include "drag/hinge_drag.h"

#include "drag_scene.h"

#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace p2d::drag::test {
namespace {

// A 2 x 0.4 bar at the origin with a hinge joint and the hinge drag.
std::string bar(const std::string& drag_fields = "",
                const std::string& body = R"({"type": "RigidBody2D"})", bool joint = true) {
  return R"({"name": "bar", "components": [)" + body +
         R"(, {"type": "BoxCollider2D", "size": [2, 0.4]})" +
         (joint ? R"(, {"type": "HingeJoint2D"})" : "") + R"(, {"type": "_2D_Hinge_Drag")" +
         (drag_fields.empty() ? "" : ", " + drag_fields) + "}]}";
}

struct Swing {
  float lowest_centre_y = 0;
  float widest_turn = 0;   // degrees
  float farthest_pin = 0;  // of the joint's anchor from the pointer
};

// Holds the pointer still for `n` frames, recording how the bar moves.
Swing hold(DragScene& d, int n, Vec2 pointer) {
  Swing s;
  auto& body = d.get<RigidBody2D>("bar");
  auto& joint = d.get<HingeJoint2D>("bar");
  for (int i = 0; i < n; ++i) {
    d.frame();
    s.lowest_centre_y = std::min(s.lowest_centre_y, body.world_center_of_mass().y);
    s.widest_turn = std::max(s.widest_turn, std::fabs(body.rotation()));
    s.farthest_pin = std::max(s.farthest_pin, distance(joint.world_anchor(), pointer));
  }
  return s;
}

TEST(HingeDrag, HangsFromTheGrabbedPointAndSwings) {
  DragScene d(rig() + "," + bar());
  ASSERT_TRUE(d);
  auto& joint = d.get<HingeJoint2D>("bar");
  auto& body = d.get<RigidBody2D>("bar");
  const Vec2 grab{0.8f, 0};
  d.press(grab);
  d.frame();
  EXPECT_TRUE(joint.enabled());
  EXPECT_EQ(joint.connected_body(), &d.drag_body());
  expect_near(joint.anchor(), grab, kNear);
  expect_near(joint.connected_anchor(), {0, 0}, kNear);
  const Swing s = hold(d, 60, grab);
  EXPECT_TRUE(joint.is_active());
  EXPECT_EQ(body.body_type(), BodyType::Dynamic);
  // Pinned at the pointer, the bar swings down about the grabbed point.
  EXPECT_LT(s.farthest_pin, 0.05f);
  EXPECT_LT(s.lowest_centre_y, -0.6f);
  EXPECT_GT(s.widest_turn, 45);

  d.release();
  d.frame();
  EXPECT_FALSE(joint.enabled());
  EXPECT_FALSE(joint.is_active());
  EXPECT_EQ(joint.connected_body(), &d.drag_body());  // left set; the next drag sets it afresh
  const float y = body.position().y;
  d.frames(60);
  EXPECT_LT(body.position().y, y - 2);  // falls free
  EXPECT_TRUE(d.problems().empty());
}

TEST(HingeDrag, SnapCenterSlidesTheAnchorToTheCentreOfMass) {
  struct Case {
    float lerp;
    float anchor_x;  // after the press frame's update
  } cases[] = {{1, 0}, {0.5f, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("lerp_speed " + std::to_string(c.lerp));
    DragScene d(rig() + "," +
                bar(R"("snap_center": true, "lerp_speed": )" + std::to_string(c.lerp)));
    ASSERT_TRUE(d);
    auto& joint = d.get<HingeJoint2D>("bar");
    const Vec2 grab{0.8f, 0};
    d.press(grab);
    d.frame();
    expect_near(joint.anchor(), {c.anchor_x, 0}, 1e-4f);
    if (c.lerp < 1) continue;
    // Hung from its centre, the bar stays level under the pointer.
    const Swing s = hold(d, 60, grab);
    EXPECT_LT(s.farthest_pin, 0.05f);
    EXPECT_GT(s.lowest_centre_y, -0.05f);
    EXPECT_LT(s.widest_turn, 2);
    expect_near(d.get<RigidBody2D>("bar").world_center_of_mass(), grab, 0.05f);
  }
}

TEST(HingeDrag, RotationFreezeAndBodyTypeForTheDragOnly) {
  struct Case {
    const char* name;
    std::string fields;
    std::string body;
    bool turns;
    BodyType after;
    bool frozen_after;
  } cases[] = {
      {"no_rotation", R"("no_rotation": true)", R"({"type": "RigidBody2D"})", false,
       BodyType::Dynamic, false},
      {"frozen body, free for the drag", "", R"({"type": "RigidBody2D", "freeze_rotation": true})",
       true, BodyType::Dynamic, true},
      {"kinematic body", "", R"({"type": "RigidBody2D", "body_type": "Kinematic"})", true,
       BodyType::Kinematic, false},
      {"static body", "", R"({"type": "RigidBody2D", "body_type": "Static"})", true,
       BodyType::Static, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragScene d(rig() + "," + bar(c.fields, c.body));
    ASSERT_TRUE(d);
    auto& body = d.get<RigidBody2D>("bar");
    d.press({0.8f, 0});
    d.frame();
    EXPECT_EQ(body.body_type(), BodyType::Dynamic);
    const Swing s = hold(d, 40, {0.8f, 0});
    EXPECT_LT(s.farthest_pin, 0.05f);
    if (c.turns) {
      EXPECT_GT(s.widest_turn, 20);
    } else {
      EXPECT_LT(s.widest_turn, 0.01f);
    }
    d.release();
    d.frame();
    EXPECT_EQ(body.body_type(), c.after);
    EXPECT_EQ(body.freeze_rotation(), c.frozen_after);
  }
}

// The release divides the velocities: read just before it, in a frame without a physics step
// (dt 0), so that nothing but the division changes them.
TEST(HingeDrag, ReleaseDividesTheVelocities) {
  struct Case {
    float linear, angular;
    float kept_linear, kept_angular;
    std::size_t warnings;
  } cases[] = {{1, 1, 1, 1, 0}, {4, 2, 0.25f, 0.5f, 0}, {0, 0, 1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("divisors " + std::to_string(c.linear) + ", " + std::to_string(c.angular));
    DragScene d(rig() + "," +
                bar(R"("velocity_SlowDown": )" + std::to_string(c.linear) +
                    R"(, "ang_velocity_SlowDown": )" + std::to_string(c.angular)));
    ASSERT_TRUE(d);
    auto& body = d.get<RigidBody2D>("bar");
    Vec2 pointer{0.8f, 0};
    d.press(pointer);
    d.frame();
    for (int i = 0; i < 20; ++i) {
      pointer += Vec2{0.08f, 0.03f};
      d.move(pointer);
      d.frame();
    }
    const Vec2 v = body.velocity();
    const float w = body.angular_velocity();
    ASSERT_GT(v.length(), 0.5f);
    ASSERT_GT(std::fabs(w), 10);
    d.release();
    d.frame(0);
    expect_near(body.velocity(), v * c.kept_linear, 1e-4f);
    EXPECT_NEAR(body.angular_velocity(), w * c.kept_angular, 1e-3f);
    EXPECT_TRUE(is_finite(body.velocity()));
    EXPECT_EQ(d.problems().size(), c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(d.scene->log().count("bar: _2D_Hinge_Drag velocity_SlowDown is 0; the release "
                                     "keeps that velocity as it is (as with 1)"),
                1u);
    }
  }
}

// The joint is off from the start (a joint to the world would pin the body), and a body without
// a joint is not dragged at all, with one warning however often it is pressed.
TEST(HingeDrag, JointOffUntilADragAndNoJointNoDrag) {
  for (bool joint : {true, false}) {
    SCOPED_TRACE(joint ? "joint to the world, off from the start" : "no joint");
    DragScene d(rig() + "," + bar("", R"({"type": "RigidBody2D"})", joint));
    ASSERT_TRUE(d);
    auto& body = d.get<RigidBody2D>("bar");
    d.frames(30);
    EXPECT_LT(body.position().y, -0.5f);
    if (joint) {
      EXPECT_FALSE(d.get<HingeJoint2D>("bar").is_active());
      EXPECT_TRUE(d.problems().empty());
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      d.press(body.position());
      d.frames(3);
      d.release();
      d.frame();
    }
    EXPECT_EQ(body.body_type(), BodyType::Dynamic);
    EXPECT_LT(body.position().y, -2);
    EXPECT_EQ(d.problems(),
              (std::vector<std::string>{"bar: _2D_Hinge_Drag needs a HingeJoint2D on its object to "
                                        "hang from the pointer; it cannot be dragged"}));
  }
}

}  // namespace
}  // namespace p2d::drag::test
