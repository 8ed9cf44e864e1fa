// Worked values of the bound collider and the collider display settings, each computed here by
// hand from the rules they follow (float arithmetic, as the components use): the fitted size is
// the sprite's axis-aligned world bounds divided by the master's local scale, the offset the plain
// difference of world points; the six contacts of the child reach the six hooks of the master with
// their argument; the setters reach only the box; the layer list and its refresh follow their
// rules to the letter; the display settings draw in their colours, for their kind and object.
#include "colliders_scene.h"
#include "test_support.h"

#include "colliders/bound_collider.h"
#include "colliders/colliders_types.h"
#include "colliders/show_collider.h"
#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

using test::bound;
using testing::run_frames;

// What the master's hooks call: one entry per call, with the hook's argument as it arrived.
class Recorder final : public Component {
 public:
  struct Call {
    std::string what;
    Collider2D* other = nullptr;  // the trigger's other collider, or the record's
    Collision2D record;           // for the collision hooks
  };
  std::vector<Call> calls;

  void TriggerEnter(Collider2D* o) { calls.push_back({"trigger enter", o, {}}); }
  void TriggerStay(Collider2D* o) { calls.push_back({"trigger stay", o, {}}); }
  void TriggerExit(Collider2D* o) { calls.push_back({"trigger exit", o, {}}); }
  void CollisionEnter(const Collision2D& c) {
    calls.push_back({"collision enter", c.other_collider, c});
  }
  void CollisionStay(const Collision2D& c) {
    calls.push_back({"collision stay", c.other_collider, c});
  }
  void CollisionExit(const Collision2D& c) {
    calls.push_back({"collision exit", c.other_collider, c});
  }
  void Second(Collider2D* o) { calls.push_back({"second listener", o, {}}); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.what);
    return out;
  }
};

const Registry& registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    register_types(*reg);
    reg->add<Recorder>("Recorder")
        .operation("TriggerEnter", &Recorder::TriggerEnter)
        .operation("TriggerStay", &Recorder::TriggerStay)
        .operation("TriggerExit", &Recorder::TriggerExit)
        .operation("CollisionEnter", &Recorder::CollisionEnter)
        .operation("CollisionStay", &Recorder::CollisionStay)
        .operation("CollisionExit", &Recorder::CollisionExit)
        .operation("Second", &Recorder::Second);
    reg->finish();
    return reg;
  }();
  return *r;
}

SceneLoad load(const std::string& objects, const std::string& settings = "{}",
               bool playing = true) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "settings": )" + settings +
                           R"(, "objects": [)" + objects + "]}";
  return load_scene_text(text, "worked.json", ".", registry(), SceneLoadOptions{playing});
}

std::unique_ptr<Scene> scene_of(const std::string& objects, const std::string& settings = "{}",
                                bool playing = true) {
  SceneLoad l = load(objects, settings, playing);
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// The axis-aligned box around a w by h rectangle scaled by (sx, sy) and then turned by `deg`: the
// rule |x cos| + |y sin| by |x sin| + |y cos|, in float.
Vec2 turned_extent(Vec2 size, Vec2 world_scale, float deg) {
  const float rad = deg * std::numbers::pi_v<float> / 180.0f;
  const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
  const float w = std::fabs(size.x * world_scale.x), h = std::fabs(size.y * world_scale.y);
  return {w * c + h * s, w * s + h * c};
}

// [SECTION] Fitting

TEST(BoundWorkedValues, FittedSizeIsTheWorldBoundsOverTheMastersLocalScale) {
  const struct {
    const char* what;
    const char* parent;  // keys of a parent "p" of the master; nullptr: the master is a root
    const char* keys;    // keys of the master "m"
    Vec2 sprite;
    Vec2 world_scale;  // the master's world scale and rotation, by hand
    float world_deg;
    Vec2 local_scale;
  } cases[] = {
      {"moved", nullptr, R"("position": [3, -2])", {2, 1}, {1, 1}, 0, {1, 1}},
      {"far out", nullptr, R"("position": [250, -120])", {2, 1}, {1, 1}, 0, {1, 1}},
      {"turned 30", nullptr, R"("position": [1, 1], "rotation": 30)", {2, 1}, {1, 1}, 30, {1, 1}},
      {"turned 45", nullptr, R"("rotation": 45)", {2, 1}, {1, 1}, 45, {1, 1}},
      {"scaled 2", nullptr, R"("position": [3, 1], "scale": [2, 2])", {2, 1}, {2, 2}, 0, {2, 2}},
      {"scaled (2, 1) and turned 90",
       nullptr,
       R"("rotation": 90, "scale": [2, 1])",
       {2, 1},
       {2, 1},
       90,
       {2, 1}},
      {"thin and tall", nullptr, R"("scale": [0.5, 4])", {0.5f, 3}, {0.5f, 4}, 0, {0.5f, 4}},
      // The parent's scale is in the bounds but not in the divisor: local, not world, scale.
      {"under a parent scaled 2",
       R"("scale": [2, 2])",
       R"("scale": [1.5, 1])",
       {2, 1},
       {3, 2},
       0,
       {1.5f, 1}},
      {"under a parent turned 90",
       R"("rotation": 90)",
       R"("position": [2, 0])",
       {2, 1},
       {1, 1},
       90,
       {1, 1}},
      {"under a parent turned 30 and scaled 2, itself turned 15",
       R"("rotation": 30, "scale": [2, 2])",
       R"("rotation": 15)",
       {2, 1},
       {2, 2},
       45,
       {1, 1}},
      // Mirrored: the same box without the size's sign.
      {"mirrored and turned 30",
       nullptr,
       R"("rotation": 30, "scale": [-1, 1])",
       {2, 1},
       {-1, 1},
       30,
       {-1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string master = R"({"name": "m", )" + std::string(c.keys) +
                               R"(, "components": [{"type": "SpriteRenderer", "size": [)" +
                               std::to_string(c.sprite.x) + ", " + std::to_string(c.sprite.y) +
                               R"(]}, {"type": "_2D_Bound_Collider"}]})";
    const bool nested = c.parent != nullptr;
    auto s = scene_of(nested ? R"({"name": "p", )" + std::string(c.parent) + R"(, "children": [)" +
                                   master + "]}"
                             : master);
    const char* path = nested ? "p/m" : "m";
    run_frames(*s, 1);
    BoxCollider2D* box = bound(*s, path)->box();
    ASSERT_NE(box, nullptr);
    const Vec2 bounds = turned_extent(c.sprite, c.world_scale, c.world_deg);
    const Vec2 want{std::fabs(bounds.x / c.local_scale.x), std::fabs(bounds.y / c.local_scale.y)};
    EXPECT_NEAR(box->size().x, want.x, 1e-4f);
    EXPECT_NEAR(box->size().y, want.y, 1e-4f);
    // The sprite is drawn centred on its object, so the bounds' centre is the master's position.
    EXPECT_NEAR(box->offset().x, 0, 1e-4f);
    EXPECT_NEAR(box->offset().y, 0, 1e-4f);
    EXPECT_NEAR(box->transform().rotation().angle_z(), 0, 1e-5f);
  }
}

// The box in the world: a master that starts scaled keeps a child of unit world scale, so its box
// is the bounds divided by the scale; one scaled after start takes its child along, so its box
// covers the sprite again; turned, the divisor stays on the local axes.
TEST(BoundWorkedValues, TheBoxInTheWorldAsTheMasterIsScaledAndTurnedAfterStart) {
  auto s = scene_of(R"({"name": "m", "position": [4, 1], "scale": [2, 2], "components": [
      {"type": "SpriteRenderer", "size": [2, 1]}, {"type": "_2D_Bound_Collider"}]},
      {"name": "n", "position": [-4, 1], "components": [
      {"type": "SpriteRenderer", "size": [2, 1]}, {"type": "_2D_Bound_Collider"}]})");
  run_frames(*s, 1);
  const auto world = [&](const char* path) { return bound(*s, path)->box()->world_bounds(); };
  // Started at scale 2: the 4 by 2 drawn sprite gets a 2 by 1 box, centred on it.
  Rect b = world("m");
  EXPECT_NEAR(b.width, 4.0f / 2, 1e-4f);
  EXPECT_NEAR(b.height, 2.0f / 2, 1e-4f);
  EXPECT_NEAR(b.x + b.width / 2, 4, 1e-4f);
  EXPECT_NEAR(b.y + b.height / 2, 1, 1e-4f);

  // Started at scale 1, scaled to (2, 3) later: size (4 / 2, 3 / 3), the child scaled along.
  s->find("n")->transform().set_local_scale({2, 3, 1});
  run_frames(*s, 1);
  EXPECT_NEAR(bound(*s, "n")->box()->size().x, 4.0f / 2, 1e-5f);
  EXPECT_NEAR(bound(*s, "n")->box()->size().y, 3.0f / 3, 1e-5f);
  b = world("n");
  EXPECT_NEAR(b.width, 4, 1e-4f);
  EXPECT_NEAR(b.height, 3, 1e-4f);

  // Then turned 90: the bounds are 3 by 4, the size (3 / 2, 4 / 3) on the child's axes.
  s->find("n")->transform().set_euler_degrees({0, 0, 90});
  run_frames(*s, 1);
  EXPECT_NEAR(bound(*s, "n")->box()->size().x, 3.0f / 2, 1e-5f);
  EXPECT_NEAR(bound(*s, "n")->box()->size().y, 4.0f / 3, 1e-5f);
  EXPECT_NEAR(bound(*s, "n")->box()->transform().rotation().angle_z(), 0, 1e-5f);
}

TEST(BoundWorkedValues, StaticBoxesKeepTheirLastFitAndStartUpdateRefits) {
  auto s = scene_of(R"({"name": "m", "components": [{"type": "SpriteRenderer", "size": [2, 1]},
      {"type": "_2D_Bound_Collider"}]})");
  _2D_Bound_Collider* b = bound(*s);
  run_frames(*s, 1);
  b->Stop_Update();
  EXPECT_FALSE(b->_dynamic);
  s->find("m")->get_component<SpriteRenderer>()->set_size({3, 5});
  s->find("m")->transform().set_local_scale({2, 2, 1});
  run_frames(*s, 3);
  EXPECT_EQ(b->box()->size(), (Vec2{2, 1}));  // the last fit, not the 6 by 10 bounds
  b->Start_Update();
  EXPECT_TRUE(b->_dynamic);
  EXPECT_EQ(b->box()->size(), (Vec2{2, 1}));  // nothing until the next physics step
  run_frames(*s, 1);
  EXPECT_NEAR(b->box()->size().x, 6.0f / 2, 1e-5f);
  EXPECT_NEAR(b->box()->size().y, 10.0f / 2, 1e-5f);
}

// A master squashed to nothing on one axis divides 0 by 0: the box keeps its last size rather
// than take a NaN, the physics says once that the flat box collides with nothing, and the box
// fits again when the master grows back.
TEST(BoundWorkedValues, AMasterScaledToZeroKeepsTheLastSize) {
  auto s = scene_of(R"({"name": "m", "components": [{"type": "SpriteRenderer", "size": [2, 1]},
      {"type": "_2D_Bound_Collider"}]})");
  run_frames(*s, 1);
  s->find("m")->transform().set_local_scale({0, 1, 1});
  run_frames(*s, 2);
  EXPECT_EQ(bound(*s)->box()->size(), (Vec2{2, 1}));
  EXPECT_TRUE(std::isfinite(bound(*s)->box()->offset().x));
  std::vector<std::string> logged;
  for (const LogEntry& e : s->log().entries()) logged.push_back(e.text);
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "m/bounds_collider_2D: BoxCollider2D of size (2, 1) (0 x 1 as scaled) is "
                        "too small (fewer than 3 distinct corners); it collides with nothing "
                        "until this changes"}));
  s->find("m")->transform().set_local_scale({0.5f, 1, 1});
  run_frames(*s, 1);
  EXPECT_NEAR(bound(*s)->box()->size().x, 1.0f / 0.5f, 1e-5f);
  EXPECT_NEAR(bound(*s)->box()->world_bounds().width, 1, 1e-4f);

  // Scaled to 0 before its start, when the child is made under it: the child keeps its unit
  // local scale on that axis (a 0 would keep it flat for good), and the box fits once the
  // master grows back.
  auto early = scene_of(R"({"name": "m", "scale": [0, 1, 1], "components": [
      {"type": "SpriteRenderer", "size": [2, 1]}, {"type": "_2D_Bound_Collider"}]})");
  run_frames(*early, 1);
  EXPECT_EQ(bound(*early)->box()->object().transform().local_scale(), (Vec3{1, 1, 1}));
  early->find("m")->transform().set_local_scale({1, 1, 1});
  run_frames(*early, 1);
  EXPECT_NEAR(bound(*early)->box()->world_bounds().width, 2, 1e-4f);
  EXPECT_NEAR(bound(*early)->box()->world_bounds().height, 1, 1e-4f);
}

// [SECTION] Contacts

const char* const kAllHooks = R"(,
    "OnTriggerEnter_2D": [{"object": "rec", "component": "Recorder", "operation": "TriggerEnter"},
                          {"object": "rec", "component": "Recorder", "operation": "Second"}],
    "OnTriggerStay_2D": [{"object": "rec", "component": "Recorder", "operation": "TriggerStay"}],
    "OnTriggerExit_2D": [{"object": "rec", "component": "Recorder", "operation": "TriggerExit"}],
    "OnCollisionEnter_2D": [{"object": "rec", "component": "Recorder", "operation": "CollisionEnter"}],
    "OnCollisionStay_2D": [{"object": "rec", "component": "Recorder", "operation": "CollisionStay"}],
    "OnCollisionExit_2D": [{"object": "rec", "component": "Recorder", "operation": "CollisionExit"}])";

// A 2 by 1 sprite at the origin whose bound collider sends all six hooks to a recorder, and a ball
// of radius 0.25 at `ball` (with `body` keys for its rigid body).
std::unique_ptr<Scene> contact_scene(const std::string& fields, Vec2 ball,
                                     const std::string& body = "") {
  return scene_of(R"({"name": "rec", "components": [{"type": "Recorder"}]},
      {"name": "m", "components": [{"type": "SpriteRenderer", "size": [2, 1]},
        {"type": "_2D_Bound_Collider")" +
                  fields + kAllHooks + R"(}]},
      {"name": "ball", "position": [)" +
                  std::to_string(ball.x) + ", " + std::to_string(ball.y) +
                  R"(], "components": [{"type": "RigidBody2D")" + body +
                  R"(}, {"type": "CircleCollider2D", "radius": 0.25}]})");
}

// Each step of a trigger contact raises one hook: enter (both listeners, in order), stay in every
// later step, exit once the ball is gone; always with the ball's collider.
TEST(BoundWorkedValues, TriggerContactsRaiseEnterStayAndExitWithTheOtherCollider) {
  auto s = contact_scene(R"(, "is_trigger": true)", {0.5f, 0}, R"(, "gravity_scale": 0)");
  Recorder* rec = s->find("rec")->get_component<Recorder>();
  Collider2D* ball = s->find("ball")->get_component<CircleCollider2D>();
  run_frames(*s, 1);
  EXPECT_EQ(rec->names(), (std::vector<std::string>{"trigger enter", "second listener"}));
  for (int i = 0; i < 4; ++i) {
    rec->calls.clear();
    run_frames(*s, 1);
    EXPECT_EQ(rec->names(), (std::vector<std::string>{"trigger stay"})) << "step " << i + 2;
  }
  rec->calls.clear();
  s->find("ball")->transform().set_position({10, 0, 0});
  run_frames(*s, 1);
  EXPECT_EQ(rec->names(), (std::vector<std::string>{"trigger exit"}));
  run_frames(*s, 2);
  EXPECT_EQ(rec->calls.size(), 1u);  // nothing once it has ended
  for (const auto& c : rec->calls) EXPECT_EQ(c.other, ball) << c.what;
}

// A ball dropped onto the box: one enter, then one stay every step while it rests, then an exit
// when it is taken away; the record is the box's (collider, other collider and body, the contact
// on the box's top edge at y = 0.5 with the normal pointing up, out of the box towards the ball).
TEST(BoundWorkedValues, CollisionsRaiseEnterStayAndExitWithTheCollisionRecord) {
  auto s = contact_scene("", {0, 1});
  Recorder* rec = s->find("rec")->get_component<Recorder>();
  Collider2D* ball = s->find("ball")->get_component<CircleCollider2D>();
  RigidBody2D* body = s->find("ball")->get_component<RigidBody2D>();
  int step = 0;
  while (rec->calls.empty() && step < 100) {
    run_frames(*s, 1);
    ++step;
  }
  ASSERT_EQ(rec->names(), (std::vector<std::string>{"collision enter"}));
  for (int i = 0; i < 30; ++i) {
    rec->calls.clear();
    run_frames(*s, 1);
    ASSERT_EQ(rec->names(), (std::vector<std::string>{"collision stay"})) << "step " << i;
  }
  const Collision2D& stay = rec->calls.back().record;
  EXPECT_EQ(stay.collider, bound(*s)->Get_Bound_Collider());
  EXPECT_EQ(stay.other_collider, ball);
  EXPECT_EQ(stay.other_body, body);
  ASSERT_FALSE(stay.contacts().empty());
  for (const ContactPoint2D& p : stay.contacts()) {
    EXPECT_NEAR(p.point.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.normal.x, 0, 1e-4f);
    EXPECT_NEAR(p.normal.y, 1, 1e-4f);
  }
  EXPECT_NEAR(s->find("ball")->transform().position().y, 0.5f + 0.25f, 0.02f);  // resting on top

  rec->calls.clear();
  s->find("ball")->transform().set_position({10, 10, 0});
  run_frames(*s, 1);
  ASSERT_EQ(rec->names(), (std::vector<std::string>{"collision exit"}));
  EXPECT_EQ(rec->calls[0].record.other_collider, ball);
  EXPECT_EQ(rec->calls[0].record.collider, bound(*s)->Get_Bound_Collider());
}

// Designers wire the public operations to hooks: a ball entering the trigger stops the fitting,
// so the box keeps the size it had; a slave whose master is gone passes nothing on.
TEST(BoundWorkedValues, HookWiredStopUpdateAndAMasterThatIsGone) {
  auto s = scene_of(R"({"name": "m", "components": [{"type": "SpriteRenderer", "size": [2, 1]},
        {"type": "_2D_Bound_Collider", "is_trigger": true,
         "OnTriggerEnter_2D": [{"object": "m", "component": "_2D_Bound_Collider",
                                "operation": "Stop_Update"}]}]},
      {"name": "ball", "position": [4, 0], "components": [{"type": "RigidBody2D",
        "gravity_scale": 0, "velocity": [-10, 0]}, {"type": "CircleCollider2D", "radius": 0.25}]})");
  _2D_Bound_Collider* b = bound(*s);
  int step = 0;
  while (b->_dynamic && step < 100) {
    // Grows by 0.1 a step: the box follows until the ball enters.
    auto* sprite = s->find("m")->get_component<SpriteRenderer>();
    sprite->set_size({sprite->size().x + 0.1f, 1});
    run_frames(*s, 1);
    ++step;
  }
  ASSERT_FALSE(b->_dynamic);
  const float kept = b->box()->size().x;
  s->find("m")->get_component<SpriteRenderer>()->set_size({9, 1});
  run_frames(*s, 3);
  EXPECT_EQ(b->box()->size().x, kept);
  EXPECT_LT(kept, 9);

  auto t = contact_scene(R"(, "is_trigger": true)", {0, 0}, R"(, "gravity_scale": 0)");
  run_frames(*t, 1);
  Recorder* rec = t->find("rec")->get_component<Recorder>();
  ASSERT_FALSE(rec->calls.empty());
  rec->calls.clear();
  t->destroy(*bound(*t));
  run_frames(*t, 3);
  t->find("ball")->transform().set_position({10, 0, 0});
  run_frames(*t, 2);
  EXPECT_TRUE(rec->calls.empty());
}

// [SECTION] Setters

// Each setter, called by name as a hook calls it, changes the box only; the designer field keeps
// its value.
TEST(BoundWorkedValues, SettersReachTheBoxAndLeaveTheFields) {
  auto s = scene_of(R"({"name": "m", "components": [{"type": "SpriteRenderer"},
      {"type": "_2D_Bound_Collider"}]})");
  run_frames(*s, 1);
  _2D_Bound_Collider* b = bound(*s);
  const Registry& r = s->registry();
  const TypeInfo& type = *r.type_of(*b);
  const auto call = [&](const char* op, const FieldValue& arg) {
    ASSERT_TRUE(r.find_operation(type, op)->invoke(*b, &arg));
  };
  call("Set_Trigger", FieldValue(true));
  call("Use_Effector", FieldValue(true));
  auto glass = std::make_shared<SurfaceMaterial>();
  glass->name = "glass";
  b->Set_Physical_Material(glass);
  BoxCollider2D* box = b->box();
  EXPECT_TRUE(box->is_trigger());
  EXPECT_TRUE(box->used_by_effector());
  EXPECT_EQ(box->material(), glass);
  EXPECT_FALSE(b->is_trigger);
  EXPECT_FALSE(b->used_by_effector);
  EXPECT_EQ(b->physical_material_2D, nullptr);
  call("Set_Trigger", FieldValue(false));
  call("Use_Effector", FieldValue(false));
  EXPECT_FALSE(box->is_trigger());
  EXPECT_FALSE(box->used_by_effector());
  EXPECT_EQ(b->Get_Bound_Collider(), box);
}

// [SECTION] Layers

TEST(BoundWorkedValues, LayerListsAsTheRulesWriteThem) {
  const std::vector<std::string> fixed = {
      "Default", "Transparent", "Ignore Raycast", "", "Water", "UI", "", ""};
  const auto plus = [&](std::vector<std::string> tail) {
    std::vector<std::string> v = fixed;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const char* const kAllLow = R"("3": "Three", "6": "Six", "7": "Seven")";
  const struct {
    const char* what;
    std::string names;  // the scene's layer names ("layers" of its settings)
    const char* op;
    std::vector<std::string> stored;  // `layers` before the call
    std::vector<std::string> want;
  } cases[] = {
      {"no user layers", "", "Set_Layers", {"stale"}, fixed},
      {"layers 8 and 12",
       R"("12": "Mirrors", "8": "Walls")",
       "Set_Layers",
       {},
       plus({"Walls", "Mirrors"})},
      // The first eight entries are fixed, not the scene's names.
      {"layers 0 to 7 renamed",
       R"("0": "Ground", "3": "Three", "4": "Lava", "5": "")",
       "Set_Layers",
       {},
       fixed},
      {"increasing layer number; a name of one space counts",
       R"("31": "Last", "9": " ", "20": "Mid")",
       "Set_Layers",
       {},
       plus({" ", "Mid", "Last"})},
      // Five named layers (0, 1, 2, 4, 5) and five entries, each equal to the name of the layer
      // of its index: kept.
      {"as many entries as named layers, each matching",
       "",
       "Update_Layers",
       {"Default", "Transparent", "Ignore Raycast", "", "Water"},
       {"Default", "Transparent", "Ignore Raycast", "", "Water"}},
      {"as many entries as named layers, one not matching",
       "",
       "Update_Layers",
       {"Default", "Transparent", "Rays", "", "Water"},
       fixed},
      // Layers 3, 6 and 7 unnamed: a list of Set_Layers is longer than the count, so it is
      // rebuilt, and the names of 8 to 31 come in.
      {"counts differ", R"("8": "Walls")", "Update_Layers", plus({"Old"}), plus({"Walls"})},
      // All of 0 to 7 named: entry 8 is compared with the name of layer 8, not of layer 12.
      {"entry 8 against layer 8",
       std::string(kAllLow) + R"(, "12": "Mirrors")",
       "Update_Layers",
       {"Default", "Transparent", "Ignore Raycast", "Three", "Water", "UI", "Six", "Seven",
        "Mirrors"},
       plus({"Mirrors"})},
      {"all named and matching",
       std::string(kAllLow) + R"(, "8": "Eight")",
       "Update_Layers",
       {"Default", "Transparent", "Ignore Raycast", "Three", "Water", "UI", "Six", "Seven",
        "Eight"},
       {"Default", "Transparent", "Ignore Raycast", "Three", "Water", "UI", "Six", "Seven",
        "Eight"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = scene_of(R"({"name": "m", "components": [{"type": "_2D_Bound_Collider"}]})",
                      R"({"layers": {)" + c.names + "}}");
    _2D_Bound_Collider* b = bound(*s);
    b->layers = c.stored;
    const Registry& r = s->registry();
    ASSERT_TRUE(r.find_operation(*r.type_of(*b), c.op)->invoke(*b, nullptr));
    EXPECT_EQ(b->layers, c.want);
  }
}

// The child's layer is taken once, at start; a scene file holds only layers 0 to 31.
TEST(BoundWorkedValues, SelectedLayerIsTakenAtStartAndBoundedInFiles) {
  auto s = scene_of(R"({"name": "m", "components": [{"type": "SpriteRenderer"},
      {"type": "_2D_Bound_Collider", "selected_layer": 31}]})");
  run_frames(*s, 1);
  SceneObject* child = s->find("m/bounds_collider_2D");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->layer(), 31);
  bound(*s)->selected_layer = 4;
  run_frames(*s, 2);
  EXPECT_EQ(child->layer(), 31);
  EXPECT_EQ(s->find("m")->children().size(), 1u);  // never a second child

  for (const char* bad : {"32", "-1"}) {
    SCOPED_TRACE(bad);
    SceneLoad l = load(R"({"name": "m", "components": [{"type": "_2D_Bound_Collider",
        "selected_layer": )" +
                       std::string(bad) + "}]}");
    EXPECT_FALSE(l);
    ASSERT_FALSE(l.errors.empty());
    EXPECT_NE(l.errors[0].to_string().find("selected_layer"), std::string::npos)
        << l.errors[0].to_string();
  }
}

// [SECTION] Display settings

constexpr int kW = 960, kH = 540;
constexpr float kPixelsPerUnit = 54;  // a view 10 units high on 540 rows
// The pixel of a world point under a camera at the origin.
std::uint32_t at(const Painter& p, float x, float y) {
  return p.pixel(static_cast<int>(std::lround(kW / 2 + x * kPixelsPerUnit)),
                 static_cast<int>(std::lround(kH / 2 - y * kPixelsPerUnit)));
}
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

const char* const kCamera =
    R"({"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]})";

// The default colours, 30 % opaque, over a black background: green (0, 0.3 x 255, 0) at rest and
// red (0.3 x 255, 0, 0) while a ball rests on the box; back to green once it is gone.
TEST(DisplayWorkedValues, DefaultColoursAtRestAndInContact) {
  auto s = scene_of(std::string(kCamera) + R"(,
      {"name": "box", "components": [{"type": "BoxCollider2D", "size": [2, 2]},
        {"type": "Show_2D_Collider"}]},
      {"name": "ball", "position": [5, 0], "components": [{"type": "RigidBody2D",
        "gravity_scale": 0}, {"type": "CircleCollider2D", "radius": 0.25}]})",
                    R"({"background": "#000000"})");
  auto* show = s->find("box")->get_component<Show_2D_Collider>();
  const int level = static_cast<int>(std::lround(0.3f * 255));  // 77 (76.5 rounded)
  const auto colour_now = [&] {
    Painter p(kW, kH);
    p.paint(*s);
    return at(p, 0, 0);
  };
  run_frames(*s, 2);
  EXPECT_FALSE(show->in_collision);
  std::uint32_t c = colour_now();
  EXPECT_EQ(channel(c, 16), 0);
  EXPECT_NEAR(channel(c, 8), level, 1);
  EXPECT_EQ(channel(c, 0), 0);

  s->find("ball")->transform().set_position({0, 1.2f, 0});  // overlapping the box's top
  run_frames(*s, 1);
  EXPECT_TRUE(show->in_collision);
  c = colour_now();
  EXPECT_NEAR(channel(c, 16), level, 1);
  EXPECT_EQ(channel(c, 8), 0);

  s->find("ball")->transform().set_position({6, 0, 0});
  s->find("ball")->get_component<RigidBody2D>()->set_velocity({0, 0});
  run_frames(*s, 1);
  EXPECT_FALSE(show->in_collision);
  EXPECT_NEAR(channel(colour_now(), 8), level, 1);
}

// `Collider_Type` as the file stores it (0 Box, 1 Circle, 2 Edge, 3 Polygon) picks the one kind of
// the object's four colliders that is drawn; `trans` draws another object's colliders instead of
// its own.
TEST(DisplayWorkedValues, TheKindAndTheObjectDrawn) {
  // Box at x = -6, circle at -2, an edge along x = 2 (from y = -1 to 1), a triangle at 6.
  const std::string shapes = R"([{"type": "BoxCollider2D", "size": [2, 2], "offset": [-6, 0]},
      {"type": "CircleCollider2D", "radius": 1, "offset": [-2, 0]},
      {"type": "EdgeCollider2D", "points": [[2, -1], [2, 1]]},
      {"type": "PolygonCollider2D", "points": [[5, -1], [7, -1], [6, 1]]})";
  const float xs[4] = {-6, -2, 2, 6};
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    auto s = scene_of(std::string(kCamera) + R"(, {"name": "shapes", "components": )" + shapes +
                          R"(, {"type": "Show_2D_Collider", "static_color": "#ffffff",
                            "Collider_Type": )" +
                          std::to_string(kind) + "}]}",
                      R"({"background": "#000000"})");
    ASSERT_EQ(static_cast<int>(s->find("shapes")->get_component<Show_2D_Collider>()->Collider_Type),
              kind);
    run_frames(*s, 1);
    Painter p(kW, kH);
    p.paint(*s);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(at(p, xs[k], 0) == 0xFFFFFFFFu, k == kind) << "collider kind " << k;
    }
  }

  // Settings on "a" naming "b": b's box is drawn, a's is not.
  auto s = scene_of(std::string(kCamera) + R"(,
      {"name": "a", "position": [-3, 0], "components": [{"type": "BoxCollider2D"},
        {"type": "Show_2D_Collider", "static_color": "#ffffff", "trans": "b"}]},
      {"name": "b", "position": [3, 0], "components": [{"type": "BoxCollider2D"}]})",
                    R"({"background": "#000000"})");
  run_frames(*s, 1);
  Painter p(kW, kH);
  p.paint(*s);
  EXPECT_EQ(at(p, 3, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(p, -3, 0), 0xFF000000u);
}

}  // namespace
}  // namespace p2d::colliders
