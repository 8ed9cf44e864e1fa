// Benchmarks of the engine layer's physics against Box2D called directly on the same world.
// Each figure comes in a pair, layer and raw, meant to be read as a ratio from one run:
//   Query/Layer/N/K vs Query/Raw/N/K   first-hit rays over N static boxes, K dense or spread
//                                      (time per ray); Query/FileOrder/N/K casts the same rays
//                                      into a Box2D world given the boxes in file order
//   Trace/Layer     vs Trace/Raw       one 30-cast reflection trace (time per trace)
//   Frame/Layer     vs Frame/Raw       one 0.02 s physics step with 500 falling boxes
//   FrameAtRest/... and FrameAtRestListener/Layer: the same pile asleep, without and with a
//                                      component on the floor that listens for stays
// Both variants of a pair are checked once, outside the timed loops, to compute the same
// results; a pair that disagrees is reported as an error instead of a figure. Every benchmark
// also counts the heap allocations in its timed loop (the counting allocator below) and reports
// them per unit of work. See docs/benchmarks.md for how to run them and read the results.
#include "bench_common.h"

#include "platform/core/math.h"
#include "platform/physics/box2d_access.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "rays/rays_types.h"
#include "rays/reflection.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// [SECTION] Counting allocator
// Every heap allocation of the process, the layer's and Box2D's alike (Box2D allocates with
// malloc, not operator new, and libstdc++'s operator new calls malloc too): this binary's own
// malloc family counts the call and hands it to the C library's. glibc exports its allocator
// under the __libc_ names; elsewhere nothing is counted and the counters read -1.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

#ifdef __GLIBC__
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
constexpr bool kCountsAllocations = true;
#else
constexpr bool kCountsAllocations = false;
#endif

namespace p2d::bench {

std::uint64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }

void report_allocations(benchmark::State& state, std::uint64_t before, std::uint64_t after,
                        double units) {
  const double per_unit = kCountsAllocations ? static_cast<double>(after - before) /
                                                   static_cast<double>(state.iterations()) / units
                                             : -1;
  state.counters["allocs"] = per_unit;
}

}  // namespace p2d::bench

namespace {

using p2d::Box2DAccess;
using p2d::Vec2;
using p2d::Vec3;
using p2d::bench::allocations;
using p2d::bench::report_allocations;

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
bool same_bits(Vec2 a, Vec2 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }

const p2d::Registry& bench_registry() {
  static const p2d::Registry* r = [] {
    auto* reg = new p2d::Registry();
    p2d::register_engine_types(*reg);
    p2d::rays::register_types(*reg);
    reg->finish();
    return reg;
  }();
  return *r;
}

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
  // The same boxes given to Box2D directly in the order of the scene's objects, one static body
  // each, as the layer gave them before it sorted them: what the spatial order gains.
  std::unique_ptr<b2World> file_order;
  std::vector<Ray> rays;
  int hits = 0;
  std::string problem;  // empty when the layer and both Box2D worlds agree on every ray
};

// `boxes` static boxes (sizes 0.5 to 2, any rotation) over a square whose side grows with the
// count, so that the density, and so the distance a ray travels before its hit, stays the same.
// Spread boxes cover a square 4 times as wide (a 16th of the density, as in a large level with
// open space), with rays 4 times as long. Rays start outside every box and point anywhere.
std::unique_ptr<QueryWorld> build_query_world(int boxes, bool spread) {
  auto w = std::make_unique<QueryWorld>();
  Rng rng(0x5EED0000u + static_cast<std::uint64_t>(boxes) + (spread ? 0x100000u : 0u));
  const float stretch = spread ? 4.0f : 1.0f;
  const float side = stretch * 100.0f * std::sqrt(static_cast<float>(boxes) / 1000.0f);
  struct Disc {
    Vec2 centre;
    float radius;
  };
  std::vector<Disc> discs;
  std::vector<p2d::BoxCollider2D*> colliders;
  w->scene.begin_loading();
  for (int i = 0; i < boxes; ++i) {
    const Vec2 pos{rng.uniform(0, side), rng.uniform(0, side)};
    const Vec2 size{rng.uniform(0.5f, 2.0f), rng.uniform(0.5f, 2.0f)};
    const float angle = rng.uniform(0, 360);
    p2d::SceneObject& o = w->scene.create_object("box" + std::to_string(i));
    o.transform().set_position(Vec3(pos, 0));
    o.transform().set_euler_degrees({0, 0, angle});
    colliders.push_back(o.add_component<p2d::BoxCollider2D>());
    colliders.back()->set_size(size);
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
    const float length = stretch * rng.uniform(10, 60);
    Ray r{origin, {std::cos(a), std::sin(a)}, length, {}, {}};
    const Vec2 end = origin + r.direction.normalized() * length;
    r.p1 = {origin.x, origin.y};
    r.p2 = {end.x, end.y};
    w->rays.push_back(r);
  }

  // Build the layer's world, then the file-order copy of its shapes (the same bits).
  p2d::Physics& physics = w->scene.physics();
  physics.sync();
  w->file_order = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  b2BodyDef ground;
  ground.type = b2_staticBody;
  w->file_order->CreateBody(&ground);
  std::vector<const p2d::Collider2D*> file_collider;  // by fixture user data index
  for (const p2d::BoxCollider2D* c : colliders) {
    for (const b2Fixture* f : Box2DAccess::fixtures(*c)) {
      const b2Body* body = f->GetBody();
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = body->GetPosition();
      def.angle = body->GetAngle();
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
      w->file_order->CreateBody(&def)->CreateFixture(&fd);
    }
  }

  // Check once that the three ways give the same hit for every ray.
  for (std::size_t i = 0; i < w->rays.size() && w->problem.empty(); ++i) {
    const Ray& r = w->rays[i];
    const p2d::RayHit2D layer = physics.raycast(r.origin, r.direction, r.length);
    ClosestHit raw, file;
    Box2DAccess::world(physics).RayCast(&raw, r.p1, r.p2);
    w->file_order->RayCast(&file, r.p1, r.p2);
    if (static_cast<bool>(layer) != (raw.fixture != nullptr) ||
        (raw.fixture != nullptr) != (file.fixture != nullptr)) {
      w->problem = "ray " + std::to_string(i) + ": hit and miss disagree";
    } else if (raw.fixture != nullptr) {
      const p2d::Collider2D* raw_collider = Box2DAccess::collider(*raw.fixture);
      const p2d::Collider2D* file_collider_hit = Box2DAccess::collider(*file.fixture);
      if (layer.collider.get() != raw_collider || raw_collider != file_collider_hit ||
          !same_bits(layer.point, raw.point) || !same_bits(layer.fraction, raw.fraction) ||
          !same_bits(raw.point, file.point)) {
        w->problem = "ray " + std::to_string(i) + ": hits disagree";
      }
      ++w->hits;
    }
  }
  return w;
}

// Built once per kind of world and shared by the variants, so that they query the same world.
QueryWorld& query_world(int boxes, bool spread) {
  static std::unique_ptr<QueryWorld> worlds[2][2];
  std::unique_ptr<QueryWorld>& w = worlds[boxes == 1000 ? 0 : 1][spread ? 1 : 0];
  if (!w) w = build_query_world(boxes, spread);
  return *w;
}

void report_rays(benchmark::State& state, const QueryWorld& w, std::uint64_t allocs_before) {
  const std::uint64_t allocs_after = allocations();
  const auto n = static_cast<double>(w.rays.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w.rays.size()));
  state.counters["per_ray"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["hit_share"] = static_cast<double>(w.hits) / n;
  report_allocations(state, allocs_before, allocs_after, n);
}

enum class QueryKind { Layer, Raw, FileOrder };

void BM_Query(benchmark::State& state, int boxes, bool spread, QueryKind kind) {
  QueryWorld& w = query_world(boxes, spread);
  if (!w.problem.empty()) {
    state.SkipWithError(w.problem.c_str());
    return;
  }
  p2d::Physics& physics = w.scene.physics();
  b2World& world = kind == QueryKind::FileOrder ? *w.file_order : Box2DAccess::world(physics);
  const std::uint64_t before = allocations();
  if (kind == QueryKind::Layer) {
    for (auto _ : state) {
      for (const Ray& r : w.rays) {
        p2d::RayHit2D hit = physics.raycast(r.origin, r.direction, r.length);
        benchmark::DoNotOptimize(hit);
      }
    }
  } else {
    for (auto _ : state) {
      for (const Ray& r : w.rays) {
        ClosestHit hit;
        world.RayCast(&hit, r.p1, r.p2);
        benchmark::DoNotOptimize(hit);
      }
    }
  }
  report_rays(state, w, before);
}

// [SECTION] A reflection trace of 30 casts
// A tracer inside a closed box of mirrors with four slanted mirrors in it: each of its 30 casts
// per step hits and reflects. The layer's figure is the tracer's whole fixed step (30 queries,
// the hit store, the path and its line); the raw one makes the same 30 casts with Box2D's
// closest-hit pattern and the same reflection arithmetic.

constexpr int kMirrorLayer = 8;
constexpr float kStopShort = 0.995f;  // as the tracer: each new origin stops short of the hit

struct TraceWorld {
  std::unique_ptr<p2d::Scene> scene;
  p2d::rays::_2D_Reflection* tracer = nullptr;
  Vec2 origin, direction;
  std::string problem;
};

void add_mirror(p2d::Scene& scene, const std::string& name, Vec2 pos, float angle, Vec2 size) {
  p2d::SceneObject& o = scene.create_object(name);
  o.set_layer(kMirrorLayer);
  o.transform().set_position(Vec3(pos, 0));
  o.transform().set_euler_degrees({0, 0, angle});
  o.add_component<p2d::BoxCollider2D>()->set_size(size);
}

// The raw trace: the points of the path, source first.
void raw_trace(b2World& world, Vec2 origin, Vec2 direction, std::vector<Vec2>& points) {
  points.clear();
  points.push_back(origin);
  for (int i = 0; i < p2d::rays::_2D_Reflection::max_rays; ++i) {
    const Vec2 d = direction.normalized();
    const Vec2 end = origin + d * p2d::kMaxRayLength;
    ClosestHit hit;
    world.RayCast(&hit, {origin.x, origin.y}, {end.x, end.y});
    if (hit.fixture == nullptr) break;
    Vec2 normal{hit.normal.x, hit.normal.y};
    if (p2d::dot(normal, d) > 0) normal = -normal;
    origin = p2d::lerp(origin, Vec2{hit.point.x, hit.point.y}, kStopShort);
    points.push_back(origin);
    direction = p2d::reflect(direction, normal);
  }
}

TraceWorld& trace_world() {
  static TraceWorld w = [] {
    TraceWorld t;
    t.scene = std::make_unique<p2d::Scene>(p2d::SceneSettings{}, &bench_registry());
    p2d::Scene& s = *t.scene;
    s.begin_loading();
    add_mirror(s, "bottom", {0, -10}, 0, {21, 1});
    add_mirror(s, "top", {0, 10}, 0, {21, 1});
    add_mirror(s, "left", {-10, 0}, 0, {1, 21});
    add_mirror(s, "right", {10, 0}, 0, {1, 21});
    add_mirror(s, "slant 1", {-5, -4}, 30, {4, 0.3f});
    add_mirror(s, "slant 2", {4, -5}, -50, {3, 0.3f});
    add_mirror(s, "slant 3", {5, 5}, 70, {5, 0.3f});
    add_mirror(s, "slant 4", {-4, 4}, -20, {3.5f, 0.3f});
    p2d::SceneObject& source = s.create_object("tracer");
    source.transform().set_position({0.3f, 0.1f, 0});
    source.transform().set_euler_degrees({0, 0, 17});
    source.add_component<p2d::LineRenderer>();
    t.tracer = source.add_component<p2d::rays::_2D_Reflection>();
    t.tracer->current_rays_count = p2d::rays::_2D_Reflection::max_rays;
    t.tracer->reflection_layers = p2d::LayerMask::only(kMirrorLayer);
    s.finish_loading();
    s.frame(0.02f);  // starts the tracer, which traces in the step
    t.origin = {0.3f, 0.1f};
    t.direction = source.transform().right().xy();

    std::vector<Vec2> raw;
    raw_trace(Box2DAccess::world(s.physics()), t.origin, t.direction, raw);
    const std::vector<Vec2>& layer = t.tracer->path_points();
    if (layer.size() != static_cast<std::size_t>(p2d::rays::_2D_Reflection::max_rays) + 1) {
      t.problem = "the trace has " + std::to_string(layer.size()) + " points, not 31";
    } else if (raw.size() != layer.size()) {
      t.problem = "the raw trace has " + std::to_string(raw.size()) + " points";
    } else {
      for (std::size_t i = 0; i < raw.size() && t.problem.empty(); ++i) {
        if (!same_bits(raw[i], layer[i])) t.problem = "point " + std::to_string(i) + " differs";
      }
    }
    return t;
  }();
  return w;
}

void BM_TraceLayer(benchmark::State& state) {
  TraceWorld& w = trace_world();
  if (!w.problem.empty()) {
    state.SkipWithError(w.problem.c_str());
    return;
  }
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    w.tracer->on_fixed_step();
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
}

void BM_TraceRaw(benchmark::State& state) {
  TraceWorld& w = trace_world();
  if (!w.problem.empty()) {
    state.SkipWithError(w.problem.c_str());
    return;
  }
  b2World& world = Box2DAccess::world(w.scene->physics());
  std::vector<Vec2> points;
  points.reserve(p2d::rays::_2D_Reflection::max_rays + 1);
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    raw_trace(world, w.origin, w.direction, points);
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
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

// Listens to the floor's contacts the way a game component does: it counts the stays and looks
// at whom it touches, but not at the contact points.
class FloorListener final : public p2d::Component {
 public:
  void on_collision_stay(const p2d::Collision2D& c) override {
    ++stays;
    touched ^= c.other_collider->id();
  }
  long stays = 0;
  std::uint64_t touched = 0;
};

std::unique_ptr<p2d::Scene> build_layer_pile(bool floor_listener = false) {
  auto scene = std::make_unique<p2d::Scene>();
  scene->begin_loading();
  p2d::SceneObject& floor = scene->create_object("floor");
  floor.transform().set_position({0, kFloorY, 0});
  floor.add_component<p2d::BoxCollider2D>()->set_size(kFloorSize);
  if (floor_listener) floor.add_component<FloorListener>();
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

// The same world built with Box2D alone, as the layer gives it to Box2D: its empty ground body,
// the floor (a static collider's body, made disabled), the boxes, then the floor enabled (static
// bodies enter the search tree at the next sync, in their spatial order); the layer's default
// friction (0.4) and no bounce; density 1 gives the unit boxes the layer's mass of 1.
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
  floor_def.enabled = false;
  const b2PolygonShape floor_shape = box_shape(kFloorSize);
  b2FixtureDef floor_fixture;
  floor_fixture.shape = &floor_shape;
  floor_fixture.friction = 0.4f;
  b2Body* floor = world->CreateBody(&floor_def);
  floor->CreateFixture(&floor_fixture);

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
  floor->SetEnabled(true);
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
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    scene->frame(kStep);
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
}

void BM_FrameRaw(benchmark::State& state) {
  if (!falling_problem().empty()) {
    state.SkipWithError(falling_problem().c_str());
    return;
  }
  auto world = build_raw_pile();
  for (int s = 0; s < kWarmupSteps; ++s) world->Step(kStep, 8, 3);
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    world->Step(kStep, 8, 3);
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
}

// [SECTION] Physics frame with the pile at rest
// The same pile once every box sleeps: Box2D then has almost nothing to do, so what the layer
// adds to a step stands out. Stepping a sleeping world changes nothing, so one set of worlds
// serves every repetition. The listener pile has a FloorListener on its floor.

constexpr int kMaxSettleSteps = 3000;

struct RestingPiles {
  std::unique_ptr<p2d::Scene> layer = build_layer_pile();
  std::unique_ptr<p2d::Scene> listened = build_layer_pile(true);
  std::unique_ptr<b2World> raw = build_raw_pile();
  std::string problem;
};

RestingPiles& resting_piles() {
  static RestingPiles piles = [] {
    RestingPiles p;
    int s = 0;
    for (; s < kMaxSettleSteps && awake_bodies(*p.raw) > 0; ++s) {
      p.layer->frame(kStep);
      p.listened->frame(kStep);
      p.raw->Step(kStep, 8, 3);
    }
    if (s == kMaxSettleSteps) p.problem = "the pile does not come to rest";
    if (p.problem.empty())
      p.problem = compare_worlds(Box2DAccess::world(p.layer->physics()), *p.raw);
    if (p.problem.empty()) {
      p.problem = compare_worlds(Box2DAccess::world(p.listened->physics()), *p.raw);
    }
    return p;
  }();
  return piles;
}

void BM_FrameAtRestLayer(benchmark::State& state, bool listened) {
  RestingPiles& piles = resting_piles();
  if (!piles.problem.empty()) {
    state.SkipWithError(piles.problem.c_str());
    return;
  }
  p2d::Scene& scene = listened ? *piles.listened : *piles.layer;
  FloorListener* listener = scene.find("floor")->get_component<FloorListener>();
  const long stays_before = listener != nullptr ? listener->stays : 0;
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    scene.frame(kStep);
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
  if (awake_bodies(Box2DAccess::world(scene.physics())) > 0) {
    state.SkipWithError("the pile woke up");
  } else if (listener != nullptr) {
    const double per_step = static_cast<double>(listener->stays - stays_before) /
                            static_cast<double>(state.iterations());
    state.counters["stays"] = per_step;
    if (per_step < 1) state.SkipWithError("the floor hears no stays");
  }
}

void BM_FrameAtRestRaw(benchmark::State& state) {
  RestingPiles& piles = resting_piles();
  if (!piles.problem.empty()) {
    state.SkipWithError(piles.problem.c_str());
    return;
  }
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    piles.raw->Step(kStep, 8, 3);
    benchmark::ClobberMemory();
  }
  report_allocations(state, before, allocations());
  if (awake_bodies(*piles.raw) > 0) state.SkipWithError("the pile woke up");
}

// [SECTION] Registration: each layer figure next to its raw one, so that the two run close in
// time; with --benchmark_enable_random_interleaving=true their repetitions alternate.

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Every repetition of a frame benchmark times the same kMeasuredSteps steps.
void frame_settings(benchmark::internal::Benchmark* b) {
  b->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
}

void register_benchmarks() {
  for (int boxes : {1000, 10000}) {
    for (bool spread : {false, true}) {
      const std::string suffix = "/" + std::to_string(boxes) + (spread ? "/spread" : "/dense");
      const std::pair<QueryKind, const char*> kinds[] = {{QueryKind::Layer, "Layer"},
                                                         {QueryKind::Raw, "Raw"},
                                                         {QueryKind::FileOrder, "FileOrder"}};
      for (const auto& [kind, name] : kinds) {
        benchmark::RegisterBenchmark(("Query/" + std::string(name) + suffix).c_str(), BM_Query,
                                     boxes, spread, kind)
            ->ComputeStatistics("min", minimum);
      }
    }
  }
  benchmark::RegisterBenchmark("Trace/Layer", BM_TraceLayer)->ComputeStatistics("min", minimum);
  benchmark::RegisterBenchmark("Trace/Raw", BM_TraceRaw)->ComputeStatistics("min", minimum);
  benchmark::RegisterBenchmark("Frame/Layer", BM_FrameLayer)->Apply(frame_settings);
  benchmark::RegisterBenchmark("Frame/Raw", BM_FrameRaw)->Apply(frame_settings);
  benchmark::RegisterBenchmark("FrameAtRest/Layer", BM_FrameAtRestLayer, false)
      ->Apply(frame_settings);
  benchmark::RegisterBenchmark("FrameAtRest/Raw", BM_FrameAtRestRaw)->Apply(frame_settings);
  benchmark::RegisterBenchmark("FrameAtRestListener/Layer", BM_FrameAtRestLayer, true)
      ->Apply(frame_settings);
  benchmark::RegisterBenchmark("FrameAtRestListener/Raw", BM_FrameAtRestRaw)->Apply(frame_settings);
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  p2d::bench::register_game_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
