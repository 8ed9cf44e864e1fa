// Effectors acting through the colliders whose used_by_effector flag is on (force zones,
// conveyors, one-way platforms), contact hooks, the contact flag that collider display settings
// get, and the notes the physics gives when it takes a shape only simplified.
#include "test_support.h"

#include "platform/io/scene_file.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/contact_hooks_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/collider_display.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::ball_json;
using testing::run_frames;

// A scene of the engine's types from its objects, written as scene-file JSON.
std::unique_ptr<Scene> scene_of(const std::string& objects, const std::string& settings = "{}") {
  // Splices both strings in as they are, so objects has to hold whole JSON objects separated by
  // commas, and settings one whole JSON object.
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "settings": )" + settings +
                           R"(, "objects": [)" + objects + "]}";
  SceneLoad l = load_scene_text(text, "effectors.json", ".", engine_registry());
  // Each load error becomes a failure of the running test but does not stop it, so a mistake in
  // the JSON shows with its message next to the wrong poses it causes.
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// The name must be in the scene, since the result of find is used unchecked. The position comes
// back by value, so it has to be asked for again after more frames.
Vec3 at(Scene& s, const char* name) { return s.find(name)->transform().position(); }

// The first part lets a zone at the origin work against gravity on one ball inside it, with a
// second ball outside as control; the last part checks direction and drag with gravity switched
// off.
TEST(ForceZone, PushesTheBodiesInsideItsCollidersThatAreUsedByEffectors) {
  struct Case {
    const char* what;
    bool used_by_effector;
    // Pasted into the JSON unquoted, so it can take either form the field is written in here: a
    // number with the bits of the layers (4294967295 is 2^32 - 1, 32 bits set) or a list of layer
    // numbers such as [1].
    const char* body_layers;  // the zone's
    bool rises;
  } cases[] = {
      {"used by the effector", true, "4294967295", true},
      {"flag off: the zone does nothing", false, "4294967295", false},
      {"the ball's layer not in body_layers", true, "[1]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The std::string around the conditional is needed: two plain character arrays cannot be
    // joined with +, and from there on the whole chain is a std::string.
    auto s = scene_of(R"({"name": "zone", "position": [0, 0], "components": [
        {"type": "BoxCollider2D", "size": [2, 2], "is_trigger": true, "used_by_effector": )" +
                      std::string(c.used_by_effector ? "true" : "false") + R"(},
        {"type": "ForceZone2D", "force_magnitude": 20, "body_layers": )" +
                      c.body_layers + "}]}, " + ball_json("inside", {0, 0}) + ", " +
                      ball_json("outside", {5, 0}));
    run_frames(*s, 25);
    // One comparison serves both outcomes: a ball that should rise must be above 0.5, and one that
    // should not must be at or below it. The streamed height shows how far off a failing case was.
    EXPECT_EQ(at(*s, "inside").y > 0.5f, c.rises) << at(*s, "inside").y;
    // The zone's box ends at x = 1 and this ball is at x = 5. Its fall proves that gravity ran, so
    // the other ball's rise is the zone's work.
    EXPECT_LT(at(*s, "outside").y, -0.5f);  // falls: no zone there
  }

  // Away from the centre, without gravity: each ball moves straight away from the zone's origin;
  // drag holds them back.
  auto s = scene_of(R"({"name": "zone", "position": [1, 1], "components": [
      {"type": "CircleCollider2D", "radius": 3, "is_trigger": true, "used_by_effector": true},
      {"type": "ForceZone2D", "force_mode": "AwayFromCenter", "force_magnitude": 4, "drag": 1}]}, )" +
                        ball_json("right", {2, 1}) + ", " + ball_json("below", {1, 0}),
                    R"({"gravity": [0, 0]})");
  // The zone's origin is (1, 1). The ball at (2, 1) lies straight to its right and may gain x
  // only; the one at (1, 0) lies straight below and may lose y only. The other coordinate of each
  // must stay at 1, which a push in a fixed direction would break for one of them.
  run_frames(*s, 10);
  EXPECT_GT(at(*s, "right").x, 2.05f);
  EXPECT_NEAR(at(*s, "right").y, 1, 1e-4f);
  EXPECT_LT(at(*s, "below").y, -0.05f);
  EXPECT_NEAR(at(*s, "below").x, 1, 1e-4f);
  // Taken early and checked against zero at the end, because the upper bound below would also hold
  // for a ball that was never pushed.
  const float speed = s->find("right")->get_component<RigidBody2D>()->velocity().length();
  // For a ball of mass 1 this is 4 / (1 x 1) = 4, and the bound of 4.01 leaves room for rounding.
  // It is an upper bound only, so it also holds if the ball has left the circle, where nothing
  // speeds it up.
  run_frames(*s, 200);  // terminal speed force / (drag x mass) while inside
  EXPECT_LT(s->find("right")->get_component<RigidBody2D>()->velocity().length(), 4.01f);
  EXPECT_GT(speed, 0);
}

// The crate has no push of its own, so its sideways speed at the end is what the belt gave it.
TEST(ConveyorSurface, CarriesWhatRestsOnItAlongItsSurface) {
  struct Case {
    const char* what;
    // Swaps the two objects in the scene text. A conveyor that drove the wrong way when it came
    // second in the pair would pass with one order alone.
    bool conveyor_first;  // whether the conveyor is made before the crate (Box2D's pair order)
    float speed;
    bool used_by_effector;
    float expected_vx;
  } cases[] = {
      {"to the right", true, 2, true, 2},
      {"the other pair order", false, 2, true, 2},
      {"negative speed: to the left", true, -1.5f, true, -1.5f},
      {"flag off", true, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box is 1 high around y = 0, so its top is at 0.5. It is 40 long to keep the crate on it
    // until the speed is read.
    const std::string belt = R"({"name": "belt", "components": [
        {"type": "BoxCollider2D", "size": [40, 1], "used_by_effector": )" +
                             std::string(c.used_by_effector ? "true" : "false") + R"(},
        {"type": "ConveyorSurface2D", "speed": )" +
                             std::to_string(c.speed) + "}]}";
    // At 0.75 the crate, half of whose height is 0.25, starts exactly on the belt's top at 0.5.
    // Frozen rotation keeps it from tipping, which would disturb the measured speed.
    const std::string crate = R"({"name": "crate", "position": [0, 0.75], "components": [
        {"type": "RigidBody2D", "freeze_rotation": true}, {"type": "BoxCollider2D", "size": [0.5, 0.5]}]})";
    auto s = scene_of(c.conveyor_first ? belt + ", " + crate : crate + ", " + belt);
    run_frames(*s, 100);
    // By now the crate must have taken on the belt's speed, sign included. With the flag off the
    // belt is an ordinary floor and the crate stays at rest.
    EXPECT_NEAR(s->find("crate")->get_component<RigidBody2D>()->velocity().x, c.expected_vx, 0.05f);
  }
}

// Records the contact callbacks of its object.
class Contacts final : public Component {
 public:
  // Kept in the order of the calls, so that a test can compare the whole sequence and a surplus
  // begin or end shows as well.
  std::vector<std::string> events;
  void on_collision_begin(const Collision2D&) override { events.push_back("begin"); }
  void on_collision_end(const Collision2D&) override { events.push_back("end"); }
};

// The two balls are 2 units apart sideways and both over the platform, which spans x from -2 to 2,
// so neither disturbs the other.
TEST(OneWayPlatform, HoldsBodiesFromAboveAndLetsThroughThoseFromBelow) {
  auto s = scene_of(R"({"name": "platform", "components": [
      {"type": "BoxCollider2D", "size": [4, 0.2], "used_by_effector": true},
      {"type": "OneWayPlatform2D"}]}, )" +
                    ball_json("from below", {-1, -2}) + ", " + ball_json("from above", {1, 2}));
  auto* up = s->find("from below")->get_component<RigidBody2D>();
  // Added in code after loading, because this class belongs to the test; it has to be there before
  // the first frame to see the passage upwards.
  auto* seen = s->find("from below")->add_component<Contacts>();
  // The rise is 9 x 9 / (2 x 9.81), about 4.1, so the ball turns at about y = 2.1, well above the
  // platform's top at 0.1.
  up->set_velocity({0, 9});  // rises about 4 units: through the platform, then falls back on it
  run_frames(*s, 150);
  // The top at 0.1 plus the ball's radius of 0.25 gives 0.35.
  EXPECT_NEAR(at(*s, "from below").y, 0.35f, 0.02f);  // resting on top
  EXPECT_NEAR(at(*s, "from above").y, 0.35f, 0.02f);
  // Passing through is no contact; landing is one.
  EXPECT_EQ(seen->events, std::vector<std::string>{"begin"});

  // Turned upside down, the platform holds from below instead.
  auto flipped = scene_of(R"({"name": "platform", "rotation": 180, "components": [
      {"type": "BoxCollider2D", "size": [4, 0.2], "used_by_effector": true},
      {"type": "OneWayPlatform2D"}]}, )" +
                          ball_json("from above", {1, 2}));
  // The box looks the same after a half turn, so only the platform's own up direction has changed.
  // The ball that rested at 0.35 before now falls through.
  run_frames(*flipped, 100);
  EXPECT_LT(at(*flipped, "from above").y, -1);
}

TEST(ContactHooks, RaiseTheirHooksWithTheOtherColliderOrTheCollision) {
  auto s = scene_of(R"({"name": "floor", "components": [{"type": "BoxCollider2D", "size": [10, 1]},
      {"type": "ContactHooks2D"}]},
      {"name": "gate", "position": [0, 2], "components": [
      {"type": "BoxCollider2D", "size": [10, 0.2], "is_trigger": true}, {"type": "ContactHooks2D"}]}, )" +
                    ball_json("ball", {0, 3}));
  // One log for both objects, so the order between gate and floor is checked too: a ball of radius
  // 0.25 is clear of the gate at y = 1.65 and touches the floor only at 0.75.
  std::vector<std::string> log;
  auto* floor = s->find("floor")->get_component<ContactHooks2D>();
  auto* gate = s->find("gate")->get_component<ContactHooks2D>();
  gate->trigger_begins().add_listener(
      [&](Collider2D* const& c) { log.push_back("gate begins " + c->object().name()); });
  gate->trigger_ends().add_listener(
      [&](Collider2D* const& c) { log.push_back("gate ends " + c->object().name()); });
  floor->collision_begins().add_listener([&](const Collision2D& c) {
    log.push_back("floor begins " + c.other_collider->object().name());
  });
  run_frames(*s, 80);
  EXPECT_EQ(log,
            (std::vector<std::string>{"gate begins ball", "gate ends ball", "floor begins ball"}));
}

// Display settings that record what the physics tells them.
class Display final : public ColliderDisplay {
 public:
  // Holds the last value passed in, not a history, so it must be read after the frames of
  // interest.
  bool in_contact = false;
  bool display_shown() const override { return true; }
  bool display_filled() const override { return true; }
  ColliderKind display_kind() const override { return ColliderKind::Box; }
  Color display_color() const override { return {}; }
  void set_in_contact(bool c) override { in_contact = c; }
};

TEST(ColliderDisplay, LearnsAfterEachStepWhetherAShownColliderIsInContact) {
  auto s = scene_of(R"({"name": "floor", "components": [{"type": "BoxCollider2D", "size": [10, 1]}],
      "children": [{"name": "part", "position": [3, 0],
                    "components": [{"type": "BoxCollider2D", "size": [1, 1]}]}]},
      {"name": "crate", "position": [0, 2], "components": [{"type": "RigidBody2D"},
                                                            {"type": "BoxCollider2D"}]},
      {"name": "pebble", "position": [3, 2], "components": [{"type": "RigidBody2D"},
                                                             {"type": "CircleCollider2D", "radius": 0.2}]})");
  auto* d = s->find("floor")->add_component<Display>();
  // Makes sure first that the display covers the child's box as well; otherwise the contact checks
  // below could pass on the floor's own box alone.
  std::vector<const Collider2D*> shown;
  d->shown_colliders(shown);
  ASSERT_EQ(shown.size(), 2u);  // its own box and its child's
  // After so few frames both bodies are still in the air, which gives the false state to compare
  // with once they have landed.
  run_frames(*s, 5);
  EXPECT_FALSE(d->in_contact);
  run_frames(*s, 60);
  EXPECT_TRUE(d->in_contact);
  // The crate taken away in the middle of its contact: no end callback, but no contact either.
  s->destroy(*s->find("crate"));
  // The pebble has to go too, since a single body left lying on the floor or its part would keep
  // the flag true.
  s->destroy(*s->find("pebble"));
  // The display is told after a step, so a frame must run before the removal can show.
  run_frames(*s, 1);
  EXPECT_FALSE(d->in_contact);
}

TEST(ShapeNotes, ShapesThePhysicsTakesOnlySimplifiedWarnOnce) {
  Scene s;
  SceneObject& quad = s.create_object("quad");
  auto* poly = quad.add_component<PolygonCollider2D>();
  // A top edge 0.0005 long: one of its corners is merged, a triangle is left.
  poly->set_points(
      std::vector<Vec2>{{-0.025f, 0.5f}, {-0.0245f, 0.5f}, {0.025f, -0.5f}, {-0.025f, -0.5f}});
  // 129 points 0.0001 apart make a line only 0.0128 long. With 126 of them dropped 3 remain, which
  // gives the 2 segments named in the note.
  SceneObject& arc = s.create_object("arc");
  auto* edge = arc.add_component<EdgeCollider2D>();
  std::vector<Vec2> fine;
  for (int i = 0; i <= 128; ++i) fine.push_back({0.0001f * static_cast<float>(i), 0});
  edge->set_points(fine);
  // Several frames, so that a note repeated on each step would raise the counts below above 1.
  run_frames(s, 3);
  // Simplified does not mean refused: both colliders must still end up with a shape.
  EXPECT_TRUE(poly->has_shape());
  EXPECT_TRUE(edge->has_shape());
  EXPECT_EQ(s.log().count("quad: PolygonCollider2D has 1 corner closer than 0.005 to another; the "
                          "physics merges them and keeps 3 corners"),
            1u);
  EXPECT_EQ(s.log().count("arc: EdgeCollider2D has 126 points within 0.005 of the point before; "
                          "the physics merges them into 2 segments"),
            1u);
  // The two notes checked above must be the only entries, so a further warning about either shape
  // fails here.
  EXPECT_EQ(s.log().entries().size(), 2u);
}

}  // namespace
}  // namespace p2d
