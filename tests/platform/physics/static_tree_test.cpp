// Rays over the static shapes' own tree against Box2D's world, ray for ray: the same nearest
// hit (collider, point and fraction to the bit) and the same set of hits, as static colliders are
// made, moved, reshaped, switched off and destroyed between queries, with few and with many
// bodies that are not static among them.
#include "platform/physics/box2d_access.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace p2d {
namespace {

struct Rng {
  std::uint64_t s;
  float uniform(float lo, float hi) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<float>(s >> 40) / static_cast<float>(1ull << 24);
  }
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Box2D's closest hit over the layer's world, ties to the collider made first, as the layer's
// rule says; colliders that hold the origin or another layer than the default ray mask's are
// none of the scene's here.
struct Closest final : b2RayCastCallback {
  const Collider2D* best = nullptr;
  b2Vec2 point{};
  float fraction = 1;
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2&, float fr) override {
    const Collider2D* c = Box2DAccess::collider(*f);
    if (c == nullptr || !(fr > 0)) return -1;
    if (best != nullptr && fr == fraction && best->id() < c->id()) return fraction;
    best = c;
    point = p;
    fraction = fr;
    return fr;
  }
};

struct All final : b2RayCastCallback {
  std::set<const Collider2D*> hit;
  float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fr) override {
    if (fr > 0) hit.insert(Box2DAccess::collider(*f));
    return 1;
  }
};

class StaticTree : public testing::Test {
 protected:
  StaticTree() {
    for (int i = 0; i < 300; ++i) boxes.push_back(box(i));
    for (int i = 0; i < 20; ++i) {
      SceneObject& o = s.create_object("round" + std::to_string(i));
      o.transform().set_position({rng.uniform(0, 60), rng.uniform(0, 60), 0});
      o.add_component<CircleCollider2D>()->set_radius(rng.uniform(0.2f, 1.5f));
    }
    auto* wall = s.create_object("wall").add_component<EdgeCollider2D>();
    wall->set_points({{0, 0}, {60, 0}, {60, 60}, {0, 60}, {0, 0.5f}});
    s.physics().sync();
  }

  BoxCollider2D* box(int i) {
    SceneObject& o = s.create_object("box" + std::to_string(i));
    o.transform().set_position({rng.uniform(1, 59), rng.uniform(1, 59), 0});
    o.transform().set_euler_degrees({0, 0, rng.uniform(0, 360)});
    auto* b = o.add_component<BoxCollider2D>();
    b->set_size({rng.uniform(0.3f, 2.5f), rng.uniform(0.3f, 2.5f)});
    return b;
  }

  // Rays from anywhere (inside shapes too) in every direction, some along the axes, some long.
  void expect_same_as_box2d(const std::string& stage) {
    SCOPED_TRACE(stage);
    Physics& physics = s.physics();
    physics.sync();
    for (int i = 0; i < 400; ++i) {
      const Vec2 origin{rng.uniform(-5, 65), rng.uniform(-5, 65)};
      Vec2 direction{rng.uniform(-1, 1), rng.uniform(-1, 1)};
      if (i % 10 == 0) direction = {i % 20 == 0 ? 1.0f : 0.0f, i % 20 == 0 ? 0.0f : -1.0f};
      if (direction.length_squared() == 0) continue;
      const float length = i % 7 == 0 ? 500.0f : rng.uniform(1, 40);
      const RayHit2D layer = physics.raycast(origin, direction, length);
      const Vec2 end = origin + direction.normalized() * length;
      Closest raw;
      Box2DAccess::world(physics).RayCast(&raw, {origin.x, origin.y}, {end.x, end.y});
      // The scene has no shape that the layer skips and Box2D would not (no collider of
      // several shapes, no ray from on an edge): the same nearest hit.
      EXPECT_EQ(layer.collider.get(), raw.best)
          << "ray " << i << ": the layer hit "
          << (layer.collider ? layer.collider->object().name() : "nothing") << ", Box2D "
          << (raw.best ? raw.best->object().name() : "nothing");
      if (raw.best != nullptr && layer.collider.get() == raw.best) {
        EXPECT_TRUE(same_bits(layer.fraction, raw.fraction)) << "ray " << i;
        EXPECT_TRUE(same_bits(layer.point.x, raw.point.x) && same_bits(layer.point.y, raw.point.y))
            << "ray " << i;
      }
      All raw_all;
      Box2DAccess::world(physics).RayCast(&raw_all, {origin.x, origin.y}, {end.x, end.y});
      std::set<const Collider2D*> layer_all;
      for (const RayHit2D& h : physics.raycast_all(origin, direction, length)) {
        layer_all.insert(h.collider.get());
      }
      EXPECT_EQ(layer_all, raw_all.hit) << "ray " << i;
    }
  }

  Scene s;
  Rng rng{99};
  std::vector<BoxCollider2D*> boxes;
};

TEST_F(StaticTree, RaysSeeWhatBox2DSeesAsTheLevelChanges) {
  expect_same_as_box2d("the level as built");

  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"three moved",
       [&] {
         for (int i : {3, 70, 140}) {
           boxes[i]->transform().set_position({rng.uniform(1, 59), rng.uniform(1, 59), 0});
         }
       }},
      {"one turned and one resized",
       [&] {
         boxes[10]->transform().set_euler_degrees({0, 0, 33});
         boxes[11]->set_size({4, 0.2f});
       }},
      {"two switched off, one destroyed",
       [&] {
         boxes[20]->set_enabled(false);
         boxes[21]->object().set_active(false);
         s.destroy(boxes[22]->object());
         s.frame(1.0f / 60);  // the destroyed object goes at the frame's end
       }},
      {"the first switched on again", [&] { boxes[20]->set_enabled(true); }},
      {"many added (the tree is built again)",
       [&] {
         for (int i = 0; i < 100; ++i) boxes.push_back(box(1000 + i));
       }},
      {"a few bodies that fall among them",
       [&] {
         for (int i = 0; i < 5; ++i) {
           BoxCollider2D* b = box(2000 + i);
           b->object().add_component<RigidBody2D>();
         }
         for (int k = 0; k < 10; ++k) s.frame(1.0f / 60);
       }},
      {"many bodies (Box2D's tree for them)",
       [&] {
         for (int i = 0; i < 40; ++i) {
           SceneObject& o = s.create_object("ball" + std::to_string(i));
           o.transform().set_position({rng.uniform(1, 59), rng.uniform(1, 59), 0});
           o.add_component<CircleCollider2D>()->set_radius(0.4f);
           o.add_component<RigidBody2D>();
         }
         for (int k = 0; k < 10; ++k) s.frame(1.0f / 60);
       }},
      {"a static collider moved every frame",
       [&] {
         for (int k = 0; k < 5; ++k) {
           boxes[5]->transform().set_position({10.0f + static_cast<float>(k), 10, 0});
           s.frame(1.0f / 60);
         }
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    expect_same_as_box2d(what);
  }
}

}  // namespace
}  // namespace p2d
