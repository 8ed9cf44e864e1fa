// The laser preview against real scene files, real Box2D queries and the real gizmo recorder:
// which legs and circles a gizmo pass draws, in which colours, what it logs, and the limits that
// end beams which would otherwise go on forever.
#include "rays/laser.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace p2d::rays {
namespace {

// The laser sits at the origin turned so that its up axis points along +x.
std::unique_ptr<Scene> load(const std::string& laser_fields, const std::string& objects,
                            bool playing = true) {
  // laser_fields is spliced in straight after the type, so a non-empty value has to start with its
  // own comma. objects holds whole JSON objects already joined by commas; when it is empty no
  // comma is written before it, which keeps the array valid.
  const std::string text =
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "laser", "rotation": -90, "components": [{"type": "Laser")" +
      laser_fields + "}]}" + (objects.empty() ? "" : ",") + objects + "]}";
  SceneLoad l =
      load_scene_text(text, "laser.json", ".", app::player_registry(), SceneLoadOptions{playing});
  // A load error marks the test as failed but does not stop it: the scene is still handed back and
  // the caller goes on to use it.
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// Builds one scene object with a box collider. Position is the centre and size the full extent, so
// a 1x1 box at x = 5 has its near face at 4.5. Name and tag go into the JSON unescaped and must
// hold no quotes or backslashes.
std::string box(const std::string& name, float x, float y, float rotation, Vec2 size,
                const std::string& tag) {
  std::ostringstream o;
  o << R"({"name": ")" << name << R"(", "tag": ")" << tag << R"(", "position": [)" << x << ", " << y
    << R"(], "rotation": )" << rotation << R"(, "components": [{"type": "BoxCollider2D", "size": [)"
    << size.x << ", " << size.y << "]}]}";
  return o.str();
}

// What one call of draw() saw. Shapes and info lines belong to that pass alone, while warnings
// cover the whole life of the scene, so a test can draw twice and check that a warning was written
// just once.
struct Pass {
  std::vector<GizmoShape> lines;
  std::vector<GizmoShape> circles;
  std::vector<std::string> info;      // the info lines of the pass, in order
  std::vector<std::string> warnings;  // every warning written so far
};

Pass draw(Scene& s) {
  // The log keeps growing from pass to pass, so its length before drawing marks where this pass's
  // entries begin.
  const std::size_t before = s.log().entries().size();
  s.draw_gizmos();
  Pass p;
  // Recording order is kept within each list, which lets the tests pair circles[i] with lines[i].
  // Any shape that is not a line lands in circles.
  for (const GizmoShape& g : s.gizmos().shapes()) {
    (g.kind == GizmoShape::Kind::Line ? p.lines : p.circles).push_back(g);
  }
  for (std::size_t i = before; i < s.log().entries().size(); ++i) {
    if (s.log().entries()[i].level == LogLevel::Info) p.info.push_back(s.log().entries()[i].text);
  }
  for (const LogEntry& e : s.log().entries()) {
    if (e.level == LogLevel::Warning) p.warnings.push_back(e.text);
  }
  return p;
}

// Dereferences without a check: it counts on the object named "laser" that load() puts first in
// every scene. The reference is good only as long as the scene lives.
Laser& laser_of(Scene& s) { return *s.find("laser")->get_component<Laser>(); }

// Hue runs from 0 to 1 at full saturation and value. Alpha is not compared.
void expect_color(Color c, float hue) {
  const Color e = Color::from_hsv(hue, 1, 1);
  EXPECT_NEAR(c.r, e.r, 1e-5f);
  EXPECT_NEAR(c.g, e.g, 1e-5f);
  EXPECT_NEAR(c.b, e.b, 1e-5f);
}

// The tolerance is a tenth of the 0.01 gap left between legs, so a missing gap still fails the
// check. z must be exactly 0.
void expect_near(Vec3 a, Vec2 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_EQ(a.z, 0);
}

// The receiver is well within reach in both scenes, so an empty pass can only come from the scene
// not playing. Switching playing off after a successful pass shows that the state is looked at in
// each pass, not just at load.
TEST(Laser, DrawsOnlyWhileTheGameRuns) {
  const std::string receiver = box("r", 5, 0, 0, {1, 1}, "Receiver");
  auto edited = load("", receiver, false);
  Pass p = draw(*edited);
  EXPECT_TRUE(p.lines.empty());
  EXPECT_TRUE(p.circles.empty());
  EXPECT_TRUE(p.info.empty());

  auto playing = load("", receiver);
  playing->frame(0.02f);
  p = draw(*playing);
  EXPECT_EQ(p.lines.size(), 1u);
  playing->set_playing(false);
  p = draw(*playing);
  EXPECT_TRUE(p.lines.empty());
  EXPECT_TRUE(p.info.empty());
}

// A "/" mirror at 45 degrees swaps the x and y of the beam's direction, so +x becomes +y and the
// beam climbs from (5, 0) to the receiver at (5, 5). In the last case "Splitting" is absent from
// the log and the receiver behind stays unhit, which shows that no beam passed through.
TEST(Laser, ReceiversMirrorsAndWhatEndsABeam) {
  struct Case {
    const char* what;
    std::string fields;
    std::string objects;
    std::size_t lines;
    std::vector<std::string> info;
  } cases[] = {
      {"a receiver: one leg, one circle",
       "",
       box("r", 5, 0, 0, {1, 1}, "Receiver"),
       1,
       {"Receiver hit"}},
      {"nothing within maxStepDistance: nothing at all",
       "",
       box("far", 150, 0, 0, {1, 1}, "Mirror"),
       0,
       {}},
      {"in reach with a longer step",
       R"(, "maxStepDistance": 200)",
       box("far", 150, 0, 0, {1, 1}, "Receiver"),
       1,
       {"Receiver hit"}},
      {"an untagged hit ends the branch", "", box("wall", 5, 0, 0, {1, 1}, "Untagged"), 1, {}},
      {"a mirror with no reflection left: its leg, no reflected one",
       R"(, "maxReflectionCount": 0)",
       box("m", 5, 0, 45, {2, 0.1f}, "Mirror") + "," + box("r", 5, 5, 0, {1, 1}, "Receiver"),
       1,
       {"Mirror Hit"}},
      {"a mirror turns the beam up into the receiver",
       "",
       box("m", 5, 0, 45, {2, 0.1f}, "Mirror") + "," + box("r", 5, 5, 0, {1, 1}, "Receiver"),
       2,
       {"Mirror Hit", "Receiver hit"}},
      {"a splitter with no split left: only its reflection",
       R"(, "maxSplitCount": 0)",
       box("s", 5, 0, 45, {2, 0.2f}, "Splitter") + "," + box("r", 5, 5, 0, {1, 1}, "Receiver") +
           "," + box("behind", 10, 0, 0, {1, 1}, "Receiver"),
       2,
       {"Splitter hit", "Receiver hit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = load(c.fields, c.objects);
    s->frame(0.02f);
    const Pass p = draw(*s);
    EXPECT_EQ(p.lines.size(), c.lines);
    EXPECT_EQ(p.circles.size(), c.lines);
    EXPECT_EQ(p.info, c.info);
    EXPECT_TRUE(p.warnings.empty());
    for (std::size_t i = 0; i < p.circles.size(); ++i) {
      EXPECT_EQ(p.circles[i].radius, 0.25f);
      EXPECT_EQ(p.circles[i].a, p.lines[i].b);  // the circle sits on the leg's end
    }
    // The case with nothing in reach has no first leg to look at.
    if (!p.lines.empty()) expect_near(p.lines[0].a, {0, 0});
  }
}

TEST(Laser, LegsRunDownTheHueRamp) {
  // Three mirrors: +x, up, left, down into the receiver. maxReflectionCount 3 gives the hues
  // 3/4, 2/4, 1/4 and 0 (red).
  auto s = load(R"(, "maxReflectionCount": 3)", box("a", 5, 0, 45, {2, 0.1f}, "Mirror") + "," +
                                                    box("b", 5, 5, -45, {2, 0.1f}, "Mirror") + "," +
                                                    box("c", 0, 5, 45, {2, 0.1f}, "Mirror") + "," +
                                                    box("r", 0, -4, 0, {2, 1}, "Receiver"));
  s->frame(0.02f);
  const Pass p = draw(*s);
  ASSERT_EQ(p.lines.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The hue is the reflections left divided by maxReflectionCount + 1. The extra 1 keeps the
    // first leg below hue 1, which would be red again, the same as the last leg.
    expect_color(p.lines[i].color, static_cast<float>(3 - i) / 4.0f);
    EXPECT_EQ(p.circles[i].color, p.lines[i].color);
  }
  // A leg starts 0.01 past the previous hit along its new direction.
  expect_near(p.lines[1].a, p.lines[0].b.xy() + Vec2{0, 0.01f});
  // The receiver's top face is at -4 + 0.5 = -3.5. x comes from the leg's own start because the
  // mirror's half thickness moves the hit to about 0.05 * sqrt(2) = 0.07, too far from 0 for the
  // tolerance.
  expect_near(p.lines[3].b, {p.lines[3].a.x, -3.5f});
  EXPECT_EQ(p.info,
            (std::vector<std::string>{"Mirror Hit", "Mirror Hit", "Mirror Hit", "Receiver hit"}));
}

TEST(Laser, ASplitterPassesTheBeamThroughFirstThenReflectsIt) {
  // A 0.2 thick "/" splitter: the beam passes on along +x from its far side to a receiver, and
  // reflects up into a wall.
  auto s = load("", box("s", 5, 0, 45, {2, 0.2f}, "Splitter") + "," +
                        box("r", 10, 0, 0, {1, 1}, "Receiver") + "," +
                        box("wall", 4.8f, 5, 0, {1, 1}, "Untagged"));
  s->frame(0.02f);
  const Pass p = draw(*s);
  ASSERT_EQ(p.lines.size(), 3u);
  // The order shows that the pass-through branch is followed to its end before the reflection
  // starts, so lines[1] is the passing leg and lines[2] the reflected one. The untagged wall adds
  // no entry.
  EXPECT_EQ(p.info, (std::vector<std::string>{"Splitter hit", "Splitting", "Receiver hit"}));
  // The beam crosses the slab at 45 degrees, so half of 0.2 becomes 0.1 * sqrt(2), about 0.141: it
  // enters near x = 4.859 and leaves near 5.141.
  const float half = 0.1f * std::sqrt(2.0f);  // half the thickness along the beam
  expect_near(p.lines[0].b, {5 - half, 0});
  // Pass-through: from the far side (plus 0.01), in the incoming leg's colour.
  expect_near(p.lines[1].a, {5 + half + 0.01f, 0});
  expect_near(p.lines[1].b, {9.5f, 0});
  // Passing through uses up a split but no reflection, so 5 of 5 reflections remain and the hue
  // stays 5/6.
  expect_color(p.lines[1].color, 5.0f / 6.0f);
  expect_color(p.lines[0].color, 5.0f / 6.0f);
  // Reflection: up from the entry point, one step further down the ramp.
  expect_near(p.lines[2].a, {5 - half, 0.01f});
  // The wall's lower face is at 5 - 0.5 = 4.5, and its x range of 4.3 to 5.3 takes in the beam at
  // 4.859.
  expect_near(p.lines[2].b, {5 - half, 4.5f});
  expect_color(p.lines[2].color, 4.0f / 6.0f);
  EXPECT_TRUE(p.warnings.empty());
}

TEST(Laser, ASplitterThickerThanTheExitSearchPassesFromWhereTheBeamEnters) {
  // The box is 3 units deep along the beam, from 3.5 to 6.5, beyond the 1 unit named in the
  // warning. The second leg therefore starts at 3.5 + 0.01 and still reaches the receiver without
  // hitting the splitter again. No reflections are allowed, so just the two legs remain.
  auto s = load(R"(, "maxReflectionCount": 0)", box("s", 5, 0, 0, {3, 1}, "Splitter") + "," +
                                                    box("r", 10, 0, 0, {1, 1}, "Receiver"));
  s->frame(0.02f);
  Pass p = draw(*s);
  ASSERT_EQ(p.lines.size(), 2u);
  expect_near(p.lines[1].a, {3.51f, 0});
  expect_near(p.lines[1].b, {9.5f, 0});
  EXPECT_EQ(p.info, (std::vector<std::string>{"Splitter hit", "Splitting", "Receiver hit"}));
  // A second pass over the same scene must not repeat the warning.
  p = draw(*s);
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_NE(p.warnings[0].find("splitter 's' is thicker than 1 unit"), std::string::npos);
}

TEST(Laser, TheTagIsThatOfTheReportedObject) {
  // A collider on a child of a rigid body reports the body's object.
  const auto body = [](const std::string& parent_tag, const std::string& child_tag) {
    // The child gives the 45 degree shape and the body the position. With the tags swapped between
    // the two, the same geometry ends the beam without an entry.
    return R"({"name": "body", "tag": ")" + parent_tag + R"(", "position": [5, 0],
        "components": [{"type": "RigidBody2D", "body_type": "Static"}],
        "children": [{"name": "shape", "tag": ")" +
           child_tag + R"(", "rotation": 45,
          "components": [{"type": "BoxCollider2D", "size": [2, 0.1]}]}]})";
  };
  const std::string receiver = box("r", 5, 5, 0, {1, 1}, "Receiver");
  auto s = load("", body("Mirror", "Untagged") + "," + receiver);
  s->frame(0.02f);
  EXPECT_EQ(draw(*s).info, (std::vector<std::string>{"Mirror Hit", "Receiver hit"}));
  auto s2 = load("", body("Untagged", "Mirror") + "," + receiver);
  s2->frame(0.02f);
  EXPECT_TRUE(draw(*s2).info.empty());
}

TEST(Laser, CountsBoundABeamThatReflectsBackOntoItself) {
  const std::string pair =
      box("right", 3, 0, 0, {0.2f, 4}, "Mirror") + "," + box("left", -3, 0, 0, {0.2f, 4}, "Mirror");
  auto s = load(R"(, "maxReflectionCount": 50)", pair);
  s->frame(0.02f);
  Pass p = draw(*s);
  // One leg from the laser plus 50 reflections. Each of the 51 ends on a mirror and logs it, and
  // the last has no reflection left, hence hue 0.
  EXPECT_EQ(p.lines.size(), 51u);
  EXPECT_EQ(p.info.size(), 51u);
  expect_color(p.lines.back().color, 0);
  EXPECT_TRUE(p.warnings.empty());

  // Splitters at both ends double the branches at every hit: the counts still end every branch.
  // Counted by hand on the line -8 M, -3 S, 3 S, 8 M with 5 reflections and 5 splits: 95 legs.
  auto split = load("", box("right", 3, 0, 0, {0.2f, 4}, "Splitter") + "," +
                            box("left", -3, 0, 0, {0.2f, 4}, "Splitter") + "," +
                            box("far right", 8, 0, 0, {0.2f, 4}, "Mirror") + "," +
                            box("far left", -8, 0, 0, {0.2f, 4}, "Mirror"));
  split->frame(0.02f);
  p = draw(*split);
  EXPECT_EQ(p.lines.size(), 95u);
  EXPECT_TRUE(p.warnings.empty());

  // A count no beam can use up: one pass stops at kMaxLegs, with one warning over passes.
  laser_of(*s).maxReflectionCount = std::numeric_limits<int>::max();
  // The second pass again draws kMaxLegs legs, so the leg count starts afresh each time while the
  // warning does not come back.
  p = draw(*s);
  p = draw(*s);
  EXPECT_EQ(p.lines.size(), static_cast<std::size_t>(Laser::kMaxLegs));
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_NE(p.warnings[0].find("path cut at 4096 legs"), std::string::npos);
  for (const GizmoShape& g : p.lines) EXPECT_TRUE(is_finite(g.a) && is_finite(g.b));
}

TEST(Laser, BadFieldsDrawSafelyWithOneWarningEach) {
  const std::string mirror_and_receiver =
      box("m", 5, 0, 45, {2, 0.1f}, "Mirror") + "," + box("r", 5, 5, 0, {1, 1}, "Receiver");
  struct Case {
    const char* what;
    std::string fields;
    std::size_t lines;
    const char* warning;
  } cases[] = {
      {"negative reflections act as 0", R"(, "maxReflectionCount": -1)", 1,
       "maxReflectionCount -1 is below 0"},
      {"negative splits act as 0", R"(, "maxSplitCount": -3)", 2, "maxSplitCount -3 is below 0"},
      {"a step of 0 draws nothing", R"(, "maxStepDistance": 0)", 0,
       "maxStepDistance must be above 0"},
      {"a negative step draws nothing", R"(, "maxStepDistance": -5)", 0,
       "maxStepDistance must be above 0"},
      {"an unlimited step reaches", R"(, "maxStepDistance": "Infinity")", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = load(c.fields, mirror_and_receiver);
    s->frame(0.02f);
    // This pass's result is dropped; its warnings stay in the log, so the next draw shows whether
    // a second pass adds another. The negative split count is reported even though these scenes
    // hold no splitter.
    draw(*s);
    const Pass p = draw(*s);
    EXPECT_EQ(p.lines.size(), c.lines);
    for (const GizmoShape& g : p.lines) {
      EXPECT_TRUE(is_finite(g.a) && is_finite(g.b));
      // A reflection count of -1 used as it stands would make the hue's divisor, the count + 1,
      // zero.
      EXPECT_FALSE(std::isnan(g.color.r) || std::isnan(g.color.g) || std::isnan(g.color.b));
    }
    // A null warning means none is expected, and it must not reach find(), which needs a real
    // string.
    if (c.warning == nullptr) {
      EXPECT_TRUE(p.warnings.empty());
    } else {
      ASSERT_EQ(p.warnings.size(), 1u);
      EXPECT_NE(p.warnings[0].find(c.warning), std::string::npos) << p.warnings[0];
    }
  }
  // NaN from code.
  auto s = load("", mirror_and_receiver);
  s->frame(0.02f);
  // Set from code because JSON has no NaN literal. Every ordered comparison with NaN is false, so
  // a plain "<= 0" test would let it through.
  laser_of(*s).maxStepDistance = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(draw(*s).lines.empty());
}

}  // namespace
}  // namespace p2d::rays
