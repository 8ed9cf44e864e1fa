// A pile of boxes and balls gives the same poses bit for bit: twice in one process, and as the
// hash stored here, which the sanitizer build and the optimised build (release_checks) both
// compare with, so that drift between optimisation levels, compilers or physics library versions
// shows. When a change alters the pile's run on purpose, the failure gives the new value to store.
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace p2d {
namespace {

std::uint64_t run_pile(int frames) {
  Scene s;
  SceneObject& floor = s.create_object("floor");
  floor.transform().set_position({0, -1, 0});
  floor.add_component<BoxCollider2D>()->set_size({20, 1});
  std::vector<SceneObject*> bodies;
  for (int i = 0; i < 40; ++i) {
    SceneObject& o = s.create_object("b" + std::to_string(i));
    o.transform().set_position(
        {s.random().range(-3.0f, 3.0f), 1.0f + 0.8f * static_cast<float>(i), 0});
    o.transform().set_euler_degrees({0, 0, s.random().range(0.0f, 90.0f)});
    o.add_component<RigidBody2D>();
    if (i % 3 == 0) {
      o.add_component<CircleCollider2D>()->set_radius(0.3f);
    } else {
      o.add_component<BoxCollider2D>()->set_size({0.6f, 0.4f});
    }
    bodies.push_back(&o);
  }
  for (int f = 0; f < frames; ++f) s.frame(1.0f / 60);
  // FNV-1a over the bits of every pose.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 4; ++k) {
      h ^= (bits >> (8 * k)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (SceneObject* o : bodies) {
    const Vec3 p = o->transform().position();
    const Quat q = o->transform().rotation();
    mix(p.x), mix(p.y), mix(q.z), mix(q.w);
  }
  return h;
}

// The pile's poses after 240 frames of 1/60 s.
constexpr std::uint64_t kPileHash = 0xbb1ce3589af92453ull;

TEST(Determinism, ThePileMatchesTheStoredHash) {
  const std::uint64_t h = run_pile(240);
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, h);
  EXPECT_EQ(h, kPileHash) << "the pile ran differently: its hash is " << text
                          << ". If the change is intended, store " << text
                          << " as kPileHash in tests/platform/physics/determinism_test.cpp.";
}

TEST(Determinism, SameSceneSameStepsSamePoses) {
  const std::uint64_t a = run_pile(240);
  EXPECT_EQ(a, run_pile(240));
  EXPECT_NE(a, run_pile(239));
}

}  // namespace
}  // namespace p2d
