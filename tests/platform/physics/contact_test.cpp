// Contact callbacks and the touching query over Box2D: begin, stay and end per collider pair,
// where they are delivered, what the collision record holds, trigger switches, structural
// changes made inside callbacks, and is_touching_layers for every pair of body types.
#include "test_support.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::run_frames;

// Records every contact callback with the fixed step it came in.
class Recorder : public Component {
 public:
  struct Event {
    std::string what;
    long step;
    Collider2D* other;
  };
  std::vector<Event> events;
  Collision2D first_collision;  // the record of the first collision begin
  std::function<void(Recorder&, const std::string&)> react;

  int count(const std::string& what) const {
    int n = 0;
    for (const Event& e : events) n += e.what == what;
    return n;
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.what);
    return out;
  }
  // Steps of the events of one kind.
  std::vector<long> steps(const std::string& what) const {
    std::vector<long> out;
    for (const Event& e : events) {
      if (e.what == what) out.push_back(e.step);
    }
    return out;
  }

  void on_trigger_begin(Collider2D& o) override { add("trigger begin", &o); }
  void on_trigger_stay(Collider2D& o) override { add("trigger stay", &o); }
  void on_trigger_end(Collider2D& o) override { add("trigger end", &o); }
  void on_collision_begin(const Collision2D& c) override {
    if (count("collision begin") == 0) first_collision = c;
    add("collision begin", c.other_collider);
  }
  void on_collision_stay(const Collision2D& c) override { add("collision stay", c.other_collider); }
  void on_collision_end(const Collision2D& c) override { add("collision end", c.other_collider); }

 private:
  void add(const std::string& what, Collider2D* other) {
    events.push_back({what, scene().time().fixed_steps, other});
    if (react) react(*this, what);
  }
};

struct Thing {
  SceneObject* object;
  RigidBody2D* body;
  Collider2D* collider;
  Recorder* recorder;
};

// A box (or a ball, with radius > 0) with a recorder; `type` null for a static collider.
Thing make(Scene& s, const std::string& name, Vec2 pos, Vec2 size, const BodyType* type = nullptr,
           float radius = 0) {
  SceneObject& o = s.create_object(name);
  o.transform().set_position(Vec3(pos, 0));
  RigidBody2D* rb = nullptr;
  if (type != nullptr) {
    rb = o.add_component<RigidBody2D>();
    rb->set_body_type(*type);
  }
  Collider2D* c = nullptr;
  if (radius > 0) {
    auto* circle = o.add_component<CircleCollider2D>();
    circle->set_radius(radius);
    c = circle;
  } else {
    auto* b = o.add_component<BoxCollider2D>();
    b->set_size(size);
    c = b;
  }
  return {&o, rb, c, o.add_component<Recorder>()};
}

constexpr BodyType kDynamic = BodyType::Dynamic;
constexpr BodyType kKinematic = BodyType::Kinematic;

Thing floor_at_zero(Scene& s) { return make(s, "floor", {0, -0.5f}, {20, 1}); }

bool consecutive(const std::vector<long>& steps) {
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i] != steps[i - 1] + 1) return false;
  }
  return true;
}

TEST(physics_contact, BeginOnceStayEveryStepEndOnce) {
  for (bool trigger : {false, true}) {
    SCOPED_TRACE(trigger ? "trigger" : "collision");
    const std::string kind = trigger ? "trigger " : "collision ";
    Scene s;
    Thing floor = floor_at_zero(s);
    floor.collider->set_trigger(trigger);
    Thing ball = make(s, "ball", {0, 2}, {}, &kDynamic, 0.5f);
    run_frames(s, 60);  // the solid floor holds the ball; the trigger floor lets it fall through
    if (!trigger) ball.object->transform().set_position({0, 10, 0});
    run_frames(s, 60);
    for (Recorder* r : {floor.recorder, ball.recorder}) {
      EXPECT_EQ(r->count(kind + "begin"), 1);
      EXPECT_EQ(r->count(kind + "end"), 1);
      const std::vector<long> stays = r->steps(kind + "stay");
      ASSERT_FALSE(stays.empty());
      EXPECT_TRUE(consecutive(stays));
      EXPECT_EQ(stays.front(), r->steps(kind + "begin")[0] + 1);
      EXPECT_EQ(stays.back(), r->steps(kind + "end")[0] - 1);
      EXPECT_EQ(r->events.size(), stays.size() + 2);  // nothing of the other kind
    }
    EXPECT_EQ(floor.recorder->events[0].other, ball.collider);
    EXPECT_EQ(ball.recorder->events[0].other, floor.collider);
  }
}

// A component type that listens to nothing: the physics builds no records for its object.
class Quiet : public Component {
 public:
  void on_frame() override {}
};

TEST(physics_contact, RegisteredTypesSayWhetherTheyListen) {
  Registry reg;
  register_engine_types(reg);
  reg.add<Recorder>("Recorder");
  reg.add<Quiet>("Quiet");
  reg.finish();
  EXPECT_TRUE(reg.find("Recorder")->receives_contacts);
  EXPECT_FALSE(reg.find("Quiet")->receives_contacts);
  EXPECT_FALSE(reg.find("RigidBody2D")->receives_contacts);
  EXPECT_FALSE(reg.find("BoxCollider2D")->receives_contacts);

  // Registered or not, a listener hears its contacts; a quiet neighbour changes nothing.
  Scene s(SceneSettings{}, &reg);
  SceneObject& floor = s.create_object("floor");
  floor.add_component<BoxCollider2D>()->set_size({10, 1});
  floor.add_component("Quiet");
  SceneObject& ball = s.create_object("ball");
  ball.transform().set_position({0, 1.5f, 0});
  ball.add_component<RigidBody2D>();
  ball.add_component<CircleCollider2D>()->set_radius(0.5f);
  auto* heard = static_cast<Recorder*>(ball.add_component("Recorder"));
  ASSERT_NE(heard, nullptr);
  ASSERT_TRUE(heard->receives_contacts());
  run_frames(s, 60);
  EXPECT_EQ(heard->count("collision begin"), 1);
  EXPECT_GT(heard->count("collision stay"), 10);
  EXPECT_FALSE(heard->first_collision.contacts().empty());
}

// Hears begins and ends but not stays (the steps they come in): the physics does not visit its
// pairs while they only go on touching.
class BeginEndOnly : public Component {
 public:
  void on_collision_begin(const Collision2D&) override {
    begins.push_back(scene().time().fixed_steps);
  }
  void on_collision_end(const Collision2D&) override { ends.push_back(scene().time().fixed_steps); }
  std::vector<long> begins, ends;
};

const Registry& listener_registry() {
  static const Registry* reg = [] {
    auto* r = new Registry();
    register_engine_types(*r);
    r->add<Recorder>("Recorder");
    r->add<BeginEndOnly>("BeginEndOnly");
    r->finish();
    return r;
  }();
  return *reg;
}

TEST(physics_contact, StaysGoToWhoeverListensWhenever) {
  const Registry& reg = listener_registry();
  EXPECT_TRUE(reg.find("Recorder")->receives_stays);
  EXPECT_TRUE(reg.find("BeginEndOnly")->receives_contacts);
  EXPECT_FALSE(reg.find("BeginEndOnly")->receives_stays);

  Scene s(SceneSettings{}, &reg);
  SceneObject& floor = s.create_object("floor");
  floor.transform().set_position({0, -0.5f, 0});
  floor.add_component<BoxCollider2D>()->set_size({20, 1});
  auto* counts = static_cast<BeginEndOnly*>(floor.add_component("BeginEndOnly"));
  SceneObject& box = s.create_object("box");
  box.transform().set_position({0, 0.5f, 0});
  auto* body = box.add_component<RigidBody2D>();
  box.add_component<BoxCollider2D>();
  for (int i = 0; i < 300 && body->is_awake(); ++i) run_frames(s, 1);
  ASSERT_FALSE(body->is_awake());
  EXPECT_EQ(counts->begins.size(), 1u);

  // A listener added to an object that already touches hears stays from the next step on, also
  // while both bodies sleep; disabled it hears nothing, enabled again it hears them again.
  auto* late = static_cast<Recorder*>(box.add_component("Recorder"));
  run_frames(s, 3);
  EXPECT_EQ(late->kinds(), (std::vector<std::string>(3, "collision stay")));
  late->set_enabled(false);
  run_frames(s, 2);
  late->set_enabled(true);
  run_frames(s, 2);
  EXPECT_EQ(late->events.size(), 5u);
  EXPECT_FALSE(body->is_awake());

  // The end still reaches the listener that only hears begins and ends.
  box.transform().set_position({0, 5, 0});
  run_frames(s, 2);
  EXPECT_EQ(counts->ends.size(), 1u);
  EXPECT_EQ(late->count("collision end"), 1);
}

// Boxes land on a floor at different steps, rest (and fall asleep) or are lifted away: in every
// step the floor hears of its pairs in the order the boxes were made, whether a pair began,
// goes on or ended in it.
TEST(physics_contact, OneComponentHearsItsPairsInCreationOrder) {
  Scene s;
  Thing floor = floor_at_zero(s);
  std::vector<Thing> boxes;
  for (int i = 0; i < 8; ++i) {
    const float x = -7.0f + 2.0f * static_cast<float>((i * 5) % 8);  // made out of x order
    boxes.push_back(make(s, "box" + std::to_string(i), {x, 0.6f + 0.7f * static_cast<float>(i % 4)},
                         {1, 1}, &kDynamic));
  }
  run_frames(s, 80);
  boxes[2].object->transform().set_position({boxes[2].object->transform().position().x, 6, 0});
  boxes[5].object->transform().set_position({boxes[5].object->transform().position().x, 4, 0});
  run_frames(s, 80);
  EXPECT_EQ(floor.recorder->count("collision begin"), 10);  // 8, and the two lifted land again
  EXPECT_EQ(floor.recorder->count("collision end"), 2);
  const auto& events = floor.recorder->events;
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].step != events[i - 1].step) continue;
    EXPECT_LT(events[i - 1].other->id(), events[i].other->id()) << "event " << i;
  }
}

// A callback that ends another pair, or turns on a stay listener of another pair: a pair that
// comes later in the delivery order hears of it in the same step, one that came earlier in the
// next, as when every pair is looked at in every step. Nobody listens for stays on the floor or
// the other box before, so the physics has no reason of its own to visit that pair in the step.
TEST(physics_contact, CallbacksReachLaterPairsInTheSameStep) {
  for (bool later : {true, false}) {
    for (bool end_pair : {true, false}) {
      SCOPED_TRACE(std::string(later ? "a later pair" : "an earlier pair") +
                   (end_pair ? " ended" : " gets a listener"));
      Scene s(SceneSettings{}, &listener_registry());
      SceneObject& floor = s.create_object("floor");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider2D>()->set_size({20, 1});
      SceneObject* boxes[2];
      for (int i = 0; i < 2; ++i) {
        boxes[i] = &s.create_object("box" + std::to_string(i));
        boxes[i]->transform().set_position({i == 0 ? -3.0f : 3.0f, 0.5f, 0});
        boxes[i]->add_component<RigidBody2D>();
        boxes[i]->add_component<BoxCollider2D>();
      }
      SceneObject& actor = *boxes[later ? 0 : 1];
      SceneObject& other = *boxes[later ? 1 : 0];
      auto* acting = actor.add_component<Recorder>();
      auto* ended = other.add_component<BeginEndOnly>();
      auto* listening = other.add_component<Recorder>();
      listening->set_enabled(false);
      run_frames(s, 5);
      long acted = -1;
      acting->react = [&](Recorder& r, const std::string& what) {
        if (what != "collision stay" || acted >= 0) return;
        acted = r.scene().time().fixed_steps;
        if (end_pair) {
          other.get_component<BoxCollider2D>()->set_enabled(false);
        } else {
          listening->set_enabled(true);
        }
      };
      run_frames(s, 3);
      ASSERT_GE(acted, 0);
      const std::vector<long> heard = end_pair ? ended->ends : listening->steps("collision stay");
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ(heard[0], later ? acted : acted + 1);
    }
  }
}

// The contact points of a record are read when a callback first asks for them; a callback that
// changes the world before (here, by turning the other collider off) changes nothing in them.
TEST(physics_contact, ContactPointsReadLateAreThoseOfTheStep) {
  for (bool disable_first : {false, true}) {
    SCOPED_TRACE(disable_first ? "other collider turned off first" : "undisturbed");
    Scene s;
    Thing floor = floor_at_zero(s);
    Thing box = make(s, "box", {0, 0.5f}, {1, 1}, &kDynamic);
    run_frames(s, 5);
    std::vector<ContactPoint2D> read;
    Collision2D kept;
    box.recorder->react = [&](Recorder&, const std::string& what) {
      if (what == "collision stay" && disable_first) floor.collider->set_enabled(false);
    };
    struct Reader final : Component {
      std::vector<ContactPoint2D>* read;
      Collision2D* kept;
      void on_collision_stay(const Collision2D& c) override {
        if (!read->empty()) return;
        *read = c.contacts();
        *kept = c;
      }
    };
    auto* r = box.object->add_component<Reader>();  // told after the box's recorder
    r->read = &read;
    r->kept = &kept;
    run_frames(s, 1);
    ASSERT_EQ(read.size(), 2u);  // the box's bottom corners
    for (const ContactPoint2D& p : read) {
      EXPECT_NEAR(p.point.y, 0, 0.02f);
      EXPECT_NEAR(p.normal.y, -1, 1e-4f);  // from the box toward the floor
    }
    run_frames(s, 2);  // the copy holds its own points once the callback is over
    ASSERT_EQ(kept.contacts().size(), 2u);
    EXPECT_EQ(kept.contacts()[0].point.x, read[0].point.x);
  }
}

TEST(physics_contact, GoToTheCollidersOwnObject) {
  Scene s;
  floor_at_zero(s);
  SceneObject& parent = s.create_object("parent");
  parent.transform().set_position({0, 3, 0});
  parent.add_component<RigidBody2D>();
  parent.add_component<BoxCollider2D>();
  auto* parent_recorder = parent.add_component<Recorder>();
  SceneObject& foot = s.create_object("foot", &parent);
  foot.transform().set_local_position({0, -1.5f, 0});
  foot.add_component<BoxCollider2D>()->set_size({2, 1});
  auto* foot_recorder = foot.add_component<Recorder>();
  run_frames(s, 60);
  EXPECT_EQ(foot_recorder->count("collision begin"), 1);
  EXPECT_TRUE(parent_recorder->events.empty());
}

TEST(physics_contact, CollisionRecordDescribesTheImpact) {
  Scene s;
  Thing floor = floor_at_zero(s);
  Thing ball = make(s, "ball", {1, 2.5f}, {}, &kDynamic, 0.5f);
  run_frames(s, 60);
  ASSERT_EQ(floor.recorder->count("collision begin"), 1);
  const Collision2D& f = floor.recorder->first_collision;
  const Collision2D& b = ball.recorder->first_collision;
  EXPECT_EQ(f.collider, floor.collider);
  EXPECT_EQ(f.other_collider, ball.collider);
  EXPECT_EQ(f.other_body, ball.body);
  EXPECT_EQ(b.other_collider, floor.collider);
  EXPECT_EQ(b.other_body, nullptr);  // the floor is static
  ASSERT_EQ(f.contacts().size(), 1u);
  ASSERT_EQ(b.contacts().size(), 1u);
  EXPECT_NEAR(f.contacts()[0].point.x, 1, 0.01f);
  EXPECT_NEAR(f.contacts()[0].point.y, 0, 0.02f);
  EXPECT_NEAR(f.contacts()[0].normal.y, 1, 1e-4f);  // from the floor toward the ball
  EXPECT_NEAR(b.contacts()[0].normal.y, -1, 1e-4f);
  // A fall of 2 units: the ball arrives at about sqrt(2 g h) = 6.3 units per second.
  EXPECT_LT(f.relative_velocity.y, -5.5f);
  EXPECT_NEAR(b.relative_velocity.y, -f.relative_velocity.y, 1e-5f);
}

TEST(physics_contact, EdgeChainGivesOneBeginAcrossAnInteriorVertex) {
  Scene s;
  SceneObject& ground = s.create_object("ground");
  ground.add_component<EdgeCollider2D>()->set_points(
      std::vector<Vec2>{{-5, 0}, {-1, 0}, {0, 0}, {5, 0}});
  auto* ground_recorder = ground.add_component<Recorder>();
  Thing box = make(s, "box", {-0.5f, 1}, {2, 1}, &kDynamic);
  box.body->set_velocity({1, 0});  // slides across the vertex at 0 too
  run_frames(s, 120);
  EXPECT_EQ(box.recorder->count("collision begin"), 1);
  EXPECT_EQ(box.recorder->count("collision end"), 0);
  EXPECT_EQ(ground_recorder->count("collision begin"), 1);
}

TEST(physics_contact, BoxRefittedEveryStepKeepsItsContact) {
  Scene s;
  floor_at_zero(s);
  Thing box = make(s, "box", {0, 0.5f}, {1, 1}, &kDynamic);
  auto* shape = box.object->get_component<BoxCollider2D>();
  for (int i = 0; i < 100; ++i) {
    shape->set_size({1.0f + 0.02f * static_cast<float>(i % 5), 1});
    run_frames(s, 1);
  }
  EXPECT_EQ(box.recorder->kinds().front(), "collision begin");
  EXPECT_EQ(box.recorder->count("collision begin"), 1);
  EXPECT_EQ(box.recorder->count("collision end"), 0);
}

// A box rests on a floor until it sleeps; one of the two switches to trigger and back.
TEST(physics_contact, SwitchingTriggerEndsOneKindAndBeginsTheOther) {
  for (bool switch_floor : {true, false}) {
    SCOPED_TRACE(switch_floor ? "floor switched" : "box switched");
    Scene s;
    Thing floor = floor_at_zero(s);
    Thing box = make(s, "box", {0, 0.5f}, {1, 1}, &kDynamic);
    for (int i = 0; i < 300 && box.body->is_awake(); ++i) run_frames(s, 1);
    ASSERT_FALSE(box.body->is_awake());
    Collider2D* switched = switch_floor ? floor.collider : box.collider;
    box.recorder->events.clear();
    switched->set_trigger(true);
    run_frames(s, 3);
    switched->set_trigger(false);
    run_frames(s, 3);
    EXPECT_EQ(box.recorder->kinds(),
              (std::vector<std::string>{"collision end", "trigger begin", "trigger stay",
                                        "trigger stay", "trigger end", "collision begin",
                                        "collision stay", "collision stay"}));
    EXPECT_EQ(floor.recorder->count("trigger begin"), 1);
  }
}

TEST(physics_contact, DestroyingAnObjectInACallbackIsSafe) {
  struct Case {
    const char* name;
    bool ball_first;   // created first, so it hears of the pair first
    bool ball_reacts;  // the ball destroys itself, else the floor destroys the ball
  } cases[] = {
      {"ball destroys itself, told first", true, true},
      {"ball destroys itself, told second", false, true},
      {"floor destroys the ball, told first", false, false},
      {"floor destroys the ball, told second", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    Thing ball{}, floor{};
    if (c.ball_first) ball = make(s, "ball", {0, 2}, {}, &kDynamic, 0.5f);
    floor = floor_at_zero(s);
    if (!c.ball_first) ball = make(s, "ball", {0, 2}, {}, &kDynamic, 0.5f);
    Recorder* reacting = c.ball_reacts ? ball.recorder : floor.recorder;
    SceneObject* victim = ball.object;
    reacting->react = [&s, victim](Recorder&, const std::string& what) {
      if (what == "collision begin") s.destroy(*victim);
    };
    run_frames(s, 60);
    EXPECT_EQ(s.find("ball"), nullptr);
    // The floor heard at most the begin, and nothing once the ball was gone.
    EXPECT_LE(floor.recorder->events.size(), 1u);
    for (const auto& e : floor.recorder->events) EXPECT_EQ(e.what, "collision begin");
  }
}

TEST(physics_contact, ColliderDestroyedWhileTouchingGetsNoMoreCallbacks) {
  for (bool whole_object : {true, false}) {
    SCOPED_TRACE(whole_object ? "object destroyed" : "collider destroyed");
    Scene s;
    Thing floor = floor_at_zero(s);
    Thing box = make(s, "box", {0, 0.5f}, {1, 1}, &kDynamic);
    run_frames(s, 10);
    ASSERT_GT(floor.recorder->count("collision stay"), 0);
    const std::size_t floor_events = floor.recorder->events.size();
    const std::size_t box_events = box.recorder->events.size();
    if (whole_object) {
      s.destroy(*box.object);
    } else {
      s.destroy(*box.collider);
    }
    run_frames(s, 10);
    EXPECT_EQ(floor.recorder->events.size(), floor_events);
    if (!whole_object) {
      EXPECT_EQ(box.recorder->events.size(), box_events);
    }
  }
}

TEST(physics_contact, CallbacksMayCreateAndDestroyBodies) {
  Scene s;
  Thing floor = floor_at_zero(s);
  make(s, "ball", {0, 2}, {}, &kDynamic, 0.5f);
  Thing doomed = make(s, "doomed", {8, 5}, {1, 1}, &kDynamic);
  SceneObject* spawned = nullptr;
  floor.recorder->react = [&](Recorder&, const std::string& what) {
    if (what != "collision begin" || spawned != nullptr) return;
    spawned = &s.create_object("spawned");
    spawned->transform().set_position({-5, 3, 0});
    spawned->add_component<RigidBody2D>();
    spawned->add_component<BoxCollider2D>();
    s.destroy(*doomed.object->get_component<RigidBody2D>());
    s.destroy(*doomed.object);
  };
  run_frames(s, 120);
  ASSERT_NE(spawned, nullptr);
  EXPECT_NEAR(spawned->transform().position().y, 0.5f, 0.03f);  // fell onto the floor
  EXPECT_EQ(floor.recorder->count("collision begin"), 2);
}

// The queried box sits over a floor box (top at y = 0) with a gap; only the floor is on layer 3.
TEST(physics_contact, TouchingLayersTestsTheShapesForEveryBodyType) {
  struct Case {
    const char* name;
    const BodyType* box_type;
    const BodyType* floor_type;
    float gap;
    LayerMask mask;
    bool touching;
  } cases[] = {
      {"dynamic on static", &kDynamic, nullptr, 0, LayerMask::all(), true},
      {"kinematic on static", &kKinematic, nullptr, 0, LayerMask::all(), true},
      {"kinematic on kinematic", &kKinematic, &kKinematic, 0, LayerMask::all(), true},
      {"static on kinematic", nullptr, &kKinematic, 0, LayerMask::all(), true},
      {"floor layer only", &kDynamic, nullptr, 0, LayerMask::only(3), true},
      {"floor layer masked out", &kDynamic, nullptr, 0, LayerMask::all() & LayerMask(~8u), false},
      {"overlapping", &kKinematic, nullptr, -0.3f, LayerMask::all(), true},
      {"gap inside the skin", &kKinematic, nullptr, 0.015f, LayerMask::all(), true},
      {"gap of 0.1", &kKinematic, nullptr, 0.1f, LayerMask::all(), false},
      {"apart", &kDynamic, nullptr, 2, LayerMask::all(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneSettings st;
    st.gravity = {0, 0};
    Scene s(st);
    Thing floor = make(s, "floor", {0, -0.5f}, {4, 1}, c.floor_type);
    floor.object->set_layer(3);
    Thing box = make(s, "box", {0, 0.5f + c.gap}, {1, 1}, c.box_type);
    EXPECT_EQ(box.collider->is_touching_layers(c.mask), c.touching);
    run_frames(s, 3);
    EXPECT_EQ(box.collider->is_touching_layers(c.mask), c.touching);
    // Moved away by game code, it stops touching at once.
    box.object->transform().set_position({10, 0.5f, 0});
    EXPECT_FALSE(box.collider->is_touching_layers(LayerMask::all()));
  }
}

TEST(physics_contact, TouchingLayersSeesAShapeFixedSinceTheLastStep) {
  Scene s;
  floor_at_zero(s);
  Thing box = make(s, "box", {0, 0.5f}, {0, 0}, &kKinematic);
  EXPECT_FALSE(box.collider->is_touching_layers(LayerMask::all()));
  box.object->get_component<BoxCollider2D>()->set_size({1, 1});
  EXPECT_TRUE(box.collider->is_touching_layers(LayerMask::all()));
}

}  // namespace
}  // namespace p2d
