// puzzle2d: the player. For now it runs a small built-in scene headless and prints what
// happened: bodies falling onto a floor under a camera.
#include "platform/box_collider_2d.h"
#include "platform/camera.h"
#include "platform/circle_collider_2d.h"
#include "platform/physics.h"
#include "platform/rigid_body_2d.h"
#include "platform/scene.h"
#include "platform/sprite_renderer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Counts the collisions that begin on its object, to report them.
class CollisionCounter final : public p2d::Component {
 public:
  int begins = 0;
  void on_collision_begin(const p2d::Collision2D& c) override {
    ++begins;
    std::printf("  frame %3ld: %s hits %s\n", scene().time().frame, object().name().c_str(),
                c.other_collider->object().name().c_str());
  }
};

p2d::SceneObject& add_box(p2d::Scene& s, const char* name, p2d::Vec3 pos, p2d::Vec2 size,
                          bool dynamic, p2d::Color color) {
  p2d::SceneObject& o = s.create_object(name);
  o.transform().set_position(pos);
  if (dynamic) o.add_component<p2d::RigidBody2D>();
  o.add_component<p2d::BoxCollider2D>()->set_size(size);
  auto* sprite = o.add_component<p2d::SpriteRenderer>();
  sprite->set_size(size);
  sprite->set_color(color);
  return o;
}

int run_builtin(int frames) {
  p2d::Scene scene;
  p2d::SceneObject& cam = scene.create_object("camera");
  cam.transform().set_position({0, 2, -10});
  cam.add_component<p2d::Camera>();

  add_box(scene, "floor", {0, -1, 0}, {12, 0.5f}, false, {0.4f, 0.4f, 0.45f, 1});
  auto& a = add_box(scene, "crate", {-2, 3, 0}, {1, 1}, true, {0.8f, 0.5f, 0.2f, 1});
  auto& b = add_box(scene, "tall crate", {1.5f, 5, 0}, {0.6f, 1.6f}, true, {0.3f, 0.6f, 0.9f, 1});
  p2d::SceneObject& ball = scene.create_object("ball");
  ball.transform().set_position({-1.6f, 6, 0});
  ball.add_component<p2d::RigidBody2D>();
  ball.add_component<p2d::CircleCollider2D>()->set_radius(0.4f);
  for (p2d::SceneObject* o : {&a, &b, &ball}) o->add_component<CollisionCounter>();

  std::printf("puzzle2d: built-in scene, %d frames at 60 fps, fixed step %.2f s\n", frames,
              scene.settings().fixed_step);
  for (int f = 0; f < frames; ++f) scene.frame(1.0f / 60.0f);

  std::printf("after %.2f s:\n", scene.time().since_load);
  for (p2d::SceneObject* o : {&a, &b, &ball}) {
    const p2d::Vec3 p = o->transform().position();
    auto* rb = o->get_component<p2d::RigidBody2D>();
    std::printf("  %-10s at (%6.3f, %6.3f), rotation %6.2f deg, %s\n", o->name().c_str(), p.x, p.y,
                o->transform().euler_degrees().z, rb->is_awake() ? "moving" : "at rest");
  }
  const p2d::RayHit2D hit = scene.physics().raycast({0, 10}, {0, -1});
  if (hit) {
    std::printf("  a ray down from (0, 10) hits %s at (%.3f, %.3f)\n",
                hit.collider->object().name().c_str(), hit.point.x, hit.point.y);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 180;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: puzzle2d [--frames N]\n");
      return 0;
    } else {
      std::fprintf(stderr, "puzzle2d: unknown argument '%s' (try --help)\n", argv[i]);
      return 2;
    }
  }
  if (frames < 0) {
    std::fprintf(stderr, "puzzle2d: --frames must be 0 or more\n");
    return 2;
  }
  return run_builtin(frames);
}
