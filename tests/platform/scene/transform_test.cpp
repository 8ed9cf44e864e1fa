// Transforms in the scene graph: parents composed and inverted, reparenting that keeps the world
// pose or the local values, the up axis set along a vector, and rotations restored bit for bit.
#include "platform/scene/transform.h"

#include "test_support.h"

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace p2d {
namespace {

using testing::expect_near;

TEST(Transform, HierarchyComposesAndInverts) {
  Scene s;
  SceneObject& parent = s.create_object("parent");
  parent.transform().set_position({2, 1, 0});
  parent.transform().set_euler_degrees({0, 0, 90});
  parent.transform().set_local_scale({2, 2, 1});
  SceneObject& child = s.create_object("child", &parent);
  child.transform().set_local_position({1, 0, 0});

  expect_near(child.transform().position(), {2, 3, 0});
  expect_near(child.transform().right(), {0, 1, 0});
  expect_near(child.transform().up(), {-1, 0, 0});
  expect_near(child.transform().lossy_scale(), {2, 2, 1});
  const Vec3 p{-3, 7, 0.5f};
  expect_near(child.transform().transform_point(child.transform().inverse_transform_point(p)), p);
  expect_near(parent.transform().inverse_transform_point({2, 3, 0}), {1, 0, 0});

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
  fresh.set_parent(&a, true);
  // A new object keeps zero world rotation and unit world scale under any parent.
  expect_near(fresh.transform().position(), {0, 0, 0});
  expect_near(fresh.transform().euler_degrees(), {0, 0, 0});
  expect_near(fresh.transform().lossy_scale(), {1, 1, 1});

  SceneObject& other = s.create_object("other");
  other.transform().set_local_position({1, 0, 0});
  other.set_parent(&a, false);
  expect_near(other.transform().local_position(), {1, 0, 0});
  EXPECT_EQ(a.find_child("other"), &other);
  EXPECT_EQ(a.find_child("nobody"), nullptr);
  EXPECT_EQ(s.find("a/fresh"), &fresh);
  EXPECT_EQ(fresh.path(), "a/fresh");

  // An object cannot become its own ancestor.
  a.set_parent(&fresh);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_TRUE(s.log().entries().size() == 1);
}

// Under a parent whose scale cannot give the world pose back (0 on an axis, or so small that
// dividing by it leaves the floats), the child's local pose stays usable.
TEST(Transform, SetParentNeverGivesALocalPoseThatIsNotFiniteOrFlat) {
  Scene s;
  SceneObject& flat = s.create_object("flat");
  flat.transform().set_local_scale({0, 2, 1});
  SceneObject& child = s.create_object("child");
  child.transform().set_local_scale({3, 1, 1});
  child.set_parent(&flat, true);
  // x keeps its own 3 (no local x gives a world x of 3 under 0); y divides as ever.
  expect_near(child.transform().local_scale(), {3, 0.5f, 1});
  flat.transform().set_local_scale({1, 2, 1});
  expect_near(child.transform().lossy_scale(), {3, 1, 1});
  EXPECT_TRUE(s.log().entries().empty());

  SceneObject& tiny = s.create_object("tiny");
  tiny.transform().set_local_scale({1e-45f, 1e-45f, 1});
  SceneObject& other = s.create_object("other");
  other.transform().set_local_position({1, 0, 0});
  other.set_parent(&tiny, true);
  // 1 / 1e-45 and 1 / 1e-45 x 1 are beyond the floats: both stay, with one warning each.
  EXPECT_EQ(other.parent(), &tiny);
  expect_near(other.transform().local_scale(), {1, 1, 1});
  expect_near(other.transform().local_position(), {1, 0, 0});
  EXPECT_TRUE(s.log().contains("tiny/other: a scale that is not a finite number was not applied"));
  EXPECT_TRUE(
      s.log().contains("tiny/other: a position that is not a finite number was not applied"));
  EXPECT_EQ(s.log().entries().size(), 2u);
}

TEST(Transform, UpAxisPointsAlongAVector) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.transform().set_position({1, 1, 0});
  o.transform().set_up({1, 0, 0});
  expect_near(o.transform().up(), {1, 0, 0});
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
    t.set_local_rotation(Quat::from_angle_z(1));
    t.restore_local_rotation(saved);
    const Quat back = t.local_rotation();
    EXPECT_EQ(std::memcmp(&saved, &back, sizeof saved), 0) << i;
    t.set_local_rotation(saved);
    const Quat renormalised = t.local_rotation();
    restored += std::memcmp(&saved, &renormalised, sizeof saved) != 0;
  }
  EXPECT_GT(restored, 0);
  // Anything but a unit quaternion is normalised as the setter does; NaN becomes the identity.
  t.restore_local_rotation(Quat(0, 0, 2, 0));
  EXPECT_EQ(t.local_rotation(), Quat(0, 0, 1, 0));
  t.restore_local_rotation(Quat(std::nanf(""), 0, 0, 1));
  EXPECT_EQ(t.local_rotation(), Quat::identity());
}

}  // namespace
}  // namespace p2d
