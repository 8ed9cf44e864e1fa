// Benchmarks of the engine layer's physics against Box2D called directly on the same world.
// Each figure comes in a pair, layer and raw, meant to be read as a ratio from one run:
//   Query/Layer/N vs Query/Raw/N   first-hit ray queries on N static boxes (time per ray)
//   Frame/Layer   vs Frame/Raw     one 0.02 s physics step with 500 falling boxes (time per step)
// Both variants of a pair are checked once, outside the timed loops, to compute the same
// results; a pair that disagrees is reported as an error instead of a figure.
// See docs/benchmarks.md for how to run them and read the results.
#include "platform/core/math.h"
#include "platform/physics/box2d_access.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using p2d::Box2DAccess;
using p2d::Vec2;
using p2d::Vec3;

// SplitMix64: the same worlds and rays on every run and with every standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  float uniform(float lo, float hi) {
    const float unit = static_cast<float>(next() >> 40) / 16777216.0f;
    return lo + (hi - lo) * unit;
  }

 private:
  std::uint64_t state_;
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(b2Vec2 a, b2Vec2 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }
bool same_bits(Vec2 a, b2Vec2 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }

// [SECTION] First-hit ray queries on static boxes

constexpr int kRayCount = 1024;

struct Ray {
  // What the layer is given.
  Vec2 origin;
  Vec2 direction;
  float length;
  // The same segment for Box2D, computed as the layer computes its end point.
  b2Vec2 p1, p2;
};

// Box2D's closest-hit pattern: clip the ray to every hit reported.
struct ClosestHit final : b2RayCastCallback {
  b2Fixture* fixture = nullptr;
  b2Vec2 point{0, 0};
  b2Vec2 normal{0, 0};
  float fraction = 1;
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
    fixture = f;
    point = p;
    normal = n;
    fraction = fr;
    return fr;
  }
};

struct QueryWorld {
  p2d::Scene scene;
  std::vector<Ray> rays;
  int hits = 0;
  std::string problem;  // empty when the layer and Box2D agree on every ray
};

// `boxes` static boxes (sizes 0.5 to 2, any rotation) over a square whose side grows with the
// count, so that the density, and so the distance a ray travels before its hit, stays the same.
// Rays start outside every box, point anywhere and are 10 to 60 units long.
std::unique_ptr<QueryWorld> build_query_world(int boxes) {
  auto w = std::make_unique<QueryWorld>();
  Rng rng(0x5EED0000u + static_cast<std::uint64_t>(boxes));
  const float side = 100.0f * std::sqrt(static_cast<float>(boxes) / 1000.0f);
  struct Disc {
    Vec2 centre;
    float radius;
  };
  std::vector<Disc> discs;
  w->scene.begin_loading();
  for (int i = 0; i < boxes; ++i) {
    const Vec2 pos{rng.uniform(0, side), rng.uniform(0, side)};
    const Vec2 size{rng.uniform(0.5f, 2.0f), rng.uniform(0.5f, 2.0f)};
    const float angle = rng.uniform(0, 360);
    p2d::SceneObject& o = w->scene.create_object("box" + std::to_string(i));
    o.transform().set_position(Vec3(pos, 0));
    o.transform().set_euler_degrees({0, 0, angle});
    o.add_component<p2d::BoxCollider2D>()->set_size(size);
    discs.push_back({pos, 0.5f * size.length() + 0.01f});
  }
  w->scene.finish_loading();
  while (static_cast<int>(w->rays.size()) < kRayCount) {
    const Vec2 origin{rng.uniform(0, side), rng.uniform(0, side)};
    bool inside = false;
    for (const Disc& d : discs) {
      if (p2d::distance(origin, d.centre) < d.radius) {
        inside = true;
        break;
      }
    }
    if (inside) continue;
    const float a = rng.uniform(0, 2 * p2d::kPi);
    const float length = rng.uniform(10, 60);
    Ray r{origin, {std::cos(a), std::sin(a)}, length, {}, {}};
    const Vec2 end = origin + r.direction.normalized() * length;
    r.p1 = {origin.x, origin.y};
    r.p2 = {end.x, end.y};
    w->rays.push_back(r);
  }

  // Build the world, then check once that both ways give the same hit for every ray.
  p2d::Physics& physics = w->scene.physics();
  physics.sync();
  for (std::size_t i = 0; i < w->rays.size() && w->problem.empty(); ++i) {
    const Ray& r = w->rays[i];
    const p2d::RayHit2D layer = physics.raycast(r.origin, r.direction, r.length);
    ClosestHit raw;
    Box2DAccess::world(physics).RayCast(&raw, r.p1, r.p2);
    const bool raw_hit = raw.fixture != nullptr;
    if (static_cast<bool>(layer) != raw_hit) {
      w->problem = "ray " + std::to_string(i) + ": hit and miss disagree";
    } else if (raw_hit) {
      const p2d::Collider2D* raw_collider = Box2DAccess::collider(*raw.fixture);
      if (layer.collider.get() != raw_collider || !same_bits(layer.point, raw.point) ||
          !same_bits(layer.fraction, raw.fraction)) {
        w->problem = "ray " + std::to_string(i) + ": hits disagree";
      }
      ++w->hits;
    }
  }
  return w;
}

// Built once per box count and shared by both variants, so that they query the same world.
QueryWorld& query_world(int boxes) {
  static std::unique_ptr<QueryWorld> small, large;
  std::unique_ptr<QueryWorld>& w = boxes == 1000 ? small : large;
  if (!w) w = build_query_world(boxes);
  return *w;
}

void report_rays(benchmark::State& state, const QueryWorld& w) {
  const auto n = static_cast<double>(w.rays.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w.rays.size()));
  state.counters["per_ray"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["hit_share"] = static_cast<double>(w.hits) / n;
}

void BM_QueryLayer(benchmark::State& state) {
  QueryWorld& w = query_world(static_cast<int>(state.range(0)));
  if (!w.problem.empty()) {
    state.SkipWithError(w.problem.c_str());
    return;
  }
  p2d::Physics& physics = w.scene.physics();
  for (auto _ : state) {
    for (const Ray& r : w.rays) {
      p2d::RayHit2D hit = physics.raycast(r.origin, r.direction, r.length);
      benchmark::DoNotOptimize(hit);
    }
  }
  report_rays(state, w);
}

void BM_QueryRaw(benchmark::State& state) {
  QueryWorld& w = query_world(static_cast<int>(state.range(0)));
  if (!w.problem.empty()) {
    state.SkipWithError(w.problem.c_str());
    return;
  }
  b2World& world = Box2DAccess::world(w.scene.physics());
  for (auto _ : state) {
    for (const Ray& r : w.rays) {
      ClosestHit hit;
      world.RayCast(&hit, r.p1, r.p2);
      benchmark::DoNotOptimize(hit);
    }
  }
  report_rays(state, w);
}

// [SECTION] Physics frame with falling boxes

constexpr int kPileBoxes = 500;
constexpr int kPileColumns = 25;
constexpr float kStep = 0.02f;
// Untimed steps before the measurement, then the steps measured: every repetition measures the
// same steps of the same simulation, from the boxes' first bounces on the floor to the pile.
constexpr int kWarmupSteps = 10;
constexpr int kMeasuredSteps = 250;

// 500 unit boxes in 20 rows of 25, every other row shifted by half a box, above a wide floor.
// Positions are multiples of 1/4 so that the layer's shapes (built through the objects'
// transforms) are exactly the unit squares that Box2D is given directly.
Vec2 pile_box_position(int i) {
  const int row = i / kPileColumns, column = i % kPileColumns;
  const float shift = (row % 2 == 1) ? 0.5f : 0.0f;
  return {-15.0f + 1.25f * static_cast<float>(column) + shift,
          1.0f + 1.25f * static_cast<float>(row)};
}
constexpr float kFloorY = -0.5f;
const Vec2 kFloorSize{80, 1};

std::unique_ptr<p2d::Scene> build_layer_pile() {
  auto scene = std::make_unique<p2d::Scene>();
  scene->begin_loading();
  p2d::SceneObject& floor = scene->create_object("floor");
  floor.transform().set_position({0, kFloorY, 0});
  floor.add_component<p2d::BoxCollider2D>()->set_size(kFloorSize);
  for (int i = 0; i < kPileBoxes; ++i) {
    p2d::SceneObject& o = scene->create_object("box" + std::to_string(i));
    o.transform().set_position(Vec3(pile_box_position(i), 0));
    o.add_component<p2d::RigidBody2D>();    // mass 1
    o.add_component<p2d::BoxCollider2D>();  // 1 x 1
  }
  scene->finish_loading();
  scene->physics().sync();
  return scene;
}

// The same world built with Box2D alone: the layer's empty ground body, the floor, then the
// boxes, in that order; the layer's default friction (0.4) and no bounce; density 1 gives the
// unit boxes the layer's mass of 1.
b2PolygonShape box_shape(Vec2 size) {
  const float hx = 0.5f * size.x, hy = 0.5f * size.y;
  const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  b2PolygonShape shape;
  shape.Set(corners, 4);
  return shape;
}

std::unique_ptr<b2World> build_raw_pile() {
  auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  b2BodyDef ground;
  ground.type = b2_staticBody;
  world->CreateBody(&ground);

  b2BodyDef floor_def;
  floor_def.type = b2_staticBody;
  floor_def.position = {0, kFloorY};
  const b2PolygonShape floor_shape = box_shape(kFloorSize);
  b2FixtureDef floor_fixture;
  floor_fixture.shape = &floor_shape;
  floor_fixture.friction = 0.4f;
  world->CreateBody(&floor_def)->CreateFixture(&floor_fixture);

  const b2PolygonShape unit = box_shape({1, 1});
  for (int i = 0; i < kPileBoxes; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    const Vec2 p = pile_box_position(i);
    def.position = {p.x, p.y};
    b2FixtureDef fixture;
    fixture.shape = &unit;
    fixture.density = 1;
    fixture.friction = 0.4f;
    fixture.restitution = 0;
    world->CreateBody(&def)->CreateFixture(&fixture);
  }
  return world;
}

// Bodies of a world in creation order (Box2D lists the newest first).
std::vector<const b2Body*> bodies_in_creation_order(const b2World& world) {
  std::vector<const b2Body*> out;
  for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) out.push_back(b);
  return {out.rbegin(), out.rend()};
}

// Empty when the two worlds hold the same bodies in the same state, to the bit.
std::string compare_worlds(const b2World& layer, const b2World& raw) {
  const auto a = bodies_in_creation_order(layer);
  const auto b = bodies_in_creation_order(raw);
  if (a.size() != b.size()) return "the two worlds have different body counts";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i]->GetMass(), b[i]->GetMass()) ||
        !same_bits(a[i]->GetInertia(), b[i]->GetInertia())) {
      return "body " + std::to_string(i) + " has a different mass or inertia";
    }
    if (!same_bits(a[i]->GetPosition(), b[i]->GetPosition()) ||
        !same_bits(a[i]->GetAngle(), b[i]->GetAngle()) ||
        !same_bits(a[i]->GetLinearVelocity(), b[i]->GetLinearVelocity()) ||
        a[i]->IsAwake() != b[i]->IsAwake()) {
      return "body " + std::to_string(i) + " is in a different state";
    }
  }
  return {};
}

int awake_bodies(const b2World& world) {
  int n = 0;
  for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) {
    if (b->GetType() == b2_dynamicBody && b->IsAwake()) ++n;
  }
  return n;
}

// Steps a fresh pair of worlds through the warm-up and the measured steps, comparing them
// before and after: empty when the two simulations are identical to the bit.
std::string check_falling_piles() {
  auto scene = build_layer_pile();
  auto raw = build_raw_pile();
  std::string problem = compare_worlds(Box2DAccess::world(scene->physics()), *raw);
  for (int s = 0; problem.empty() && s < kWarmupSteps + kMeasuredSteps; ++s) {
    scene->frame(kStep);
    raw->Step(kStep, 8, 3);
  }
  if (problem.empty()) problem = compare_worlds(Box2DAccess::world(scene->physics()), *raw);
  return problem;
}

const std::string& falling_problem() {
  static const std::string problem = check_falling_piles();
  return problem;
}

void BM_FrameLayer(benchmark::State& state) {
  if (!falling_problem().empty()) {
    state.SkipWithError(falling_problem().c_str());
    return;
  }
  auto scene = build_layer_pile();
  for (int s = 0; s < kWarmupSteps; ++s) scene->frame(kStep);
  for (auto _ : state) {
    scene->frame(kStep);
    benchmark::ClobberMemory();
  }
}

void BM_FrameRaw(benchmark::State& state) {
  if (!falling_problem().empty()) {
    state.SkipWithError(falling_problem().c_str());
    return;
  }
  auto world = build_raw_pile();
  for (int s = 0; s < kWarmupSteps; ++s) world->Step(kStep, 8, 3);
  for (auto _ : state) {
    world->Step(kStep, 8, 3);
    benchmark::ClobberMemory();
  }
}

// [SECTION] Physics frame with the pile at rest
// The same pile once every box sleeps: Box2D then has almost nothing to do, so what the layer
// adds to a step stands out. Stepping a sleeping world changes nothing, so one pair of worlds
// serves every repetition.

constexpr int kMaxSettleSteps = 3000;

struct RestingPiles {
  std::unique_ptr<p2d::Scene> layer = build_layer_pile();
  std::unique_ptr<b2World> raw = build_raw_pile();
  std::string problem;
};

RestingPiles& resting_piles() {
  static RestingPiles piles = [] {
    RestingPiles p;
    b2World& layer_world = Box2DAccess::world(p.layer->physics());
    int s = 0;
    for (; s < kMaxSettleSteps && awake_bodies(*p.raw) > 0; ++s) {
      p.layer->frame(kStep);
      p.raw->Step(kStep, 8, 3);
    }
    if (s == kMaxSettleSteps) p.problem = "the pile does not come to rest";
    if (p.problem.empty()) p.problem = compare_worlds(layer_world, *p.raw);
    return p;
  }();
  return piles;
}

void BM_FrameAtRestLayer(benchmark::State& state) {
  RestingPiles& piles = resting_piles();
  if (!piles.problem.empty()) {
    state.SkipWithError(piles.problem.c_str());
    return;
  }
  for (auto _ : state) {
    piles.layer->frame(kStep);
    benchmark::ClobberMemory();
  }
  if (awake_bodies(Box2DAccess::world(piles.layer->physics())) > 0)
    state.SkipWithError("the pile woke up");
}

void BM_FrameAtRestRaw(benchmark::State& state) {
  RestingPiles& piles = resting_piles();
  if (!piles.problem.empty()) {
    state.SkipWithError(piles.problem.c_str());
    return;
  }
  for (auto _ : state) {
    piles.raw->Step(kStep, 8, 3);
    benchmark::ClobberMemory();
  }
  if (awake_bodies(*piles.raw) > 0) state.SkipWithError("the pile woke up");
}

// [SECTION] Registration: each layer figure next to its raw one, so that the two run close in
// time; with --benchmark_enable_random_interleaving=true their repetitions alternate.

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Every repetition of a frame benchmark times the same kMeasuredSteps steps.
void frame_settings(benchmark::internal::Benchmark* b) {
  b->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
}

BENCHMARK(BM_QueryLayer)->Name("Query/Layer")->Arg(1000)->ComputeStatistics("min", minimum);
BENCHMARK(BM_QueryRaw)->Name("Query/Raw")->Arg(1000)->ComputeStatistics("min", minimum);
BENCHMARK(BM_QueryLayer)->Name("Query/Layer")->Arg(10000)->ComputeStatistics("min", minimum);
BENCHMARK(BM_QueryRaw)->Name("Query/Raw")->Arg(10000)->ComputeStatistics("min", minimum);
BENCHMARK(BM_FrameLayer)->Name("Frame/Layer")->Apply(frame_settings);
BENCHMARK(BM_FrameRaw)->Name("Frame/Raw")->Apply(frame_settings);
BENCHMARK(BM_FrameAtRestLayer)->Name("FrameAtRest/Layer")->Apply(frame_settings);
BENCHMARK(BM_FrameAtRestRaw)->Name("FrameAtRest/Raw")->Apply(frame_settings);

}  // namespace

BENCHMARK_MAIN();
