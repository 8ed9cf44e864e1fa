// The skew, arc and spiral colliders: their points compared as single-precision values with the
// arithmetic they are built with, what enable and validation rebuild and when, the operations
// hooks call, and shapes that Box2D would refuse reaching the physics only as it can take them.
#include "colliders_scene.h"
#include "test_support.h"

#include "colliders/arc_collider.h"
#include "colliders/skew_collider.h"
#include "colliders/spiral_collider.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/polygon_collider_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

using test::kD;
using test::on;
using test::one;
using testing::log_problems;
using testing::run_frames;

// [SECTION] Skew

// The corners (top left, top right, bottom right, bottom left): the top and bottom edges are the
// width less width x balance long, halved on either side of their skew, with the polygon's
// offset added into them. Without a polygon written before it the skew gets one as its companion.
TEST(SkewCollider, CornersFromTheBalancesSkewsAndTheOffset) {
  const struct {
    const char* fields;
    std::optional<Vec2> offset;  // of a polygon written before the skew; none: the companion
    std::vector<Vec2> corners;
  } cases[] = {
      {"", std::nullopt, {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}},
      {R"("top_balance": 0.5, "skew_top": 0.25)",
       std::nullopt,
       {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}},
      {R"("width": 3.6, "height": 1.4, "skew_top": -1.782, "top_balance": 0.99)",
       std::nullopt,
       {{-1.782f - (3.6f - 3.6f * 0.99f) * 0.5f, 0.7f},
        {-1.782f + (3.6f - 3.6f * 0.99f) * 0.5f, 0.7f},
        {1.8f, -0.7f},
        {-1.8f, -0.7f}}},
      // Every field set, and an offset: ht and hb as width less width x balance, halved.
      {R"("width": 2, "height": 0.6, "skew_top": 0.2, "skew_bottom": -0.3, "top_balance": 0.1,
          "bottom_balance": 0.25)",
       Vec2{0.5f, -0.25f},
       {{0.5f + 0.2f - (2.0f - 2.0f * 0.1f) * 0.5f, -0.25f + 0.6f * 0.5f},
        {0.5f + 0.2f + (2.0f - 2.0f * 0.1f) * 0.5f, -0.25f + 0.6f * 0.5f},
        {0.5f + -0.3f + (2.0f - 2.0f * 0.25f) * 0.5f, -0.25f - 0.6f * 0.5f},
        {0.5f + -0.3f - (2.0f - 2.0f * 0.25f) * 0.5f, -0.25f - 0.6f * 0.5f}}},
      // The bottom edge shortened and shifted: from -0.5 to 0 under a top edge of -0.5 to 0.5.
      {R"("bottom_balance": 0.5, "skew_bottom": -0.25)",
       Vec2{},
       {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0, -0.5f}, {-0.5f, -0.5f}}},
      // A parallelogram.
      {R"("height": 2, "skew_top": 0.5, "skew_bottom": -0.5)",
       Vec2{},
       {{0, 1}, {1, 1}, {0, -1}, {-1, -1}}},
      // An offset along x, then along y: corners from x = 0.5 to 1.5, from y = 0.5 to 1.5.
      {"", Vec2{1, 0}, {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, -0.5f}, {0.5f, -0.5f}}},
      {"", Vec2{0, 1}, {{-0.5f, 1.5f}, {0.5f, 1.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::string skew = std::string(R"({"type": "Skew_Collider_2D")") +
                             (*c.fields ? std::string(", ") + c.fields : "") + "}";
    auto s = one(c.offset ? R"({"type": "PolygonCollider2D", "offset": [)" +
                                std::to_string(c.offset->x) + ", " + std::to_string(c.offset->y) +
                                "]}, " + skew
                          : skew);
    EXPECT_EQ(on<Skew_Collider_2D>(*s)->points, c.corners);
    EXPECT_EQ(on<PolygonCollider2D>(*s)->points(), c.corners);
    EXPECT_EQ(on<Skew_Collider_2D>(*s)->polyCol2D.get(), on<PolygonCollider2D>(*s));
    // The collider adds its offset once more: the shape sits twice the offset away.
    const Vec2 offset = c.offset.value_or(Vec2{});
    const Rect b = on<PolygonCollider2D>(*s)->world_bounds();
    float lo_x = c.corners[0].x, hi_x = c.corners[0].x;
    for (Vec2 p : c.corners) {
      lo_x = std::min(lo_x, p.x);
      hi_x = std::max(hi_x, p.x);
    }
    EXPECT_NEAR(b.x, lo_x + offset.x, 1e-5f);
    EXPECT_NEAR(b.x + b.width, hi_x + offset.x, 1e-5f);
    EXPECT_NEAR(b.y, c.corners[2].y + offset.y, 1e-5f);
    EXPECT_NEAR(b.y + b.height, c.corners[0].y + offset.y, 1e-5f);
  }
}

TEST(SkewCollider, UpdateColliderBoundsItsValuesAndRebuilds) {
  auto s = one(R"({"type": "Skew_Collider_2D"})");
  auto* skew = on<Skew_Collider_2D>(*s);
  const struct {
    float width, top, bottom;
    float want_width, want_top, want_bottom;
  } cases[] = {
      {0, 2, -1, 0.05f, 0.99f, 0},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0.3f,
       0.05f, 0, 0.3f},
      {2.5f, 0.5f, 0.99f, 2.5f, 0.5f, 0.99f},
  };
  for (const auto& c : cases) {
    skew->Update_Collider(c.width, c.width, 0.1f, -0.1f, c.top, c.bottom);
    EXPECT_EQ(skew->width, c.want_width);
    EXPECT_EQ(skew->height, c.want_width);
    EXPECT_EQ(skew->top_balance, c.want_top);
    EXPECT_EQ(skew->bottom_balance, c.want_bottom);
    EXPECT_EQ(skew->skew_top, 0.1f);
    EXPECT_EQ(skew->points[1].x, 0.1f + (c.want_width - c.want_width * c.want_top) * 0.5f);
    EXPECT_EQ(on<PolygonCollider2D>(*s)->points(), skew->points);
  }
  // Each value the bounds changed is named with the value used, once.
  EXPECT_EQ(log_problems(*s),
            (std::vector<std::string>{
                "shape: Skew_Collider_2D width 0 is outside what the shape takes; 0.05 is used",
                "shape: Skew_Collider_2D height 0 is outside what the shape takes; 0.05 is used",
                "shape: Skew_Collider_2D top_balance 2 is outside what the shape takes; 0.99 is "
                "used",
                "shape: Skew_Collider_2D bottom_balance -1 is outside what the shape takes; 0 is "
                "used",
                "shape: Skew_Collider_2D width nan is outside what the shape takes; 0.05 is used",
                "shape: Skew_Collider_2D height nan is outside what the shape takes; 0.05 is used",
                "shape: Skew_Collider_2D top_balance nan is outside what the shape takes; 0 is "
                "used"}));
}

// Validation raises width and height and keeps the balances; each problem names its field.
TEST(SkewCollider, ValidationNamesTheFieldAndTheValueUsed) {
  const struct {
    const char* fields;
    const char* warning;
  } cases[] = {
      {R"("width": -2)",
       "shape: Skew_Collider_2D width -2 is outside what the shape takes; 0.05 is used"},
      {R"("top_balance": 1.5)",
       "shape: Skew_Collider_2D top_balance 1.5 is above 1: its edge turns inside out and the "
       "outline crosses itself"},
      {R"("top_balance": 1.5, "bottom_balance": 1.2)",
       "shape: Skew_Collider_2D top_balance 1.5 and bottom_balance 1.2 are above 1: both edges "
       "turn inside out and the quad is mirrored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    auto s = one(std::string(R"({"type": "Skew_Collider_2D", )") + c.fields + "}", false);
    s->validate_all();
    const auto w = log_problems(*s);
    ASSERT_FALSE(w.empty());
    EXPECT_NE(w.front().find(c.warning), std::string::npos) << w.front();
  }
}

// [SECTION] Arc

// The arc as designed: the angle accumulated by repeated single-precision addition.
std::vector<Vec2> designed_arc(float arc, float start, int level, float r, float rx, float ry) {
  const float step = 1.0f / static_cast<float>(1 << level);
  const int size = static_cast<int>(1 / step);
  std::vector<Vec2> out;
  float theta = 0;
  for (int i = 0; i <= size; ++i) {
    if (i > 0) theta = theta + step * (arc * kD);
    const float a = theta + start * kD;
    out.push_back({r * rx * std::cos(a), r * ry * std::sin(a)});
  }
  return out;
}

TEST(ArcCollider, PointsOfTheDesignedArcs) {
  const struct {
    const char* fields;
    std::vector<Vec2> points;
  } cases[] = {
      {"", designed_arc(90, 0, 7, 1, 1, 1)},
      {R"(, "smooth": 1)", designed_arc(90, 0, 1, 1, 1, 1)},
      {R"(, "arc_angle": 250, "start_angle": 33, "radius": 2.5, "smooth": 5, "ellipse": true,
           "x_radius": 1.5, "y_radius": 0.5)",
       designed_arc(250, 33, 5, 2.5f, 1.5f, 0.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    auto s = one(std::string(R"({"type": "Arc_Collider_2D")") + c.fields + "}");
    auto* arc = on<Arc_Collider_2D>(*s);
    EXPECT_EQ(arc->points, c.points);
    EXPECT_EQ(on<EdgeCollider2D>(*s)->points(), c.points);
    EXPECT_EQ(arc->smoot_data, Arc_Collider_2D::step_table());
  }
  // The defaults: 129 points on the unit circle from (1, 0) counter-clockwise to (0, 1).
  auto s = one(R"({"type": "Arc_Collider_2D"})");
  const auto& p = on<Arc_Collider_2D>(*s)->points;
  ASSERT_EQ(p.size(), 129u);
  EXPECT_EQ(on<Arc_Collider_2D>(*s)->size, 128);
  EXPECT_EQ(p.front(), (Vec2{1, 0}));
  EXPECT_NEAR(p.back().x, 0, 1e-6f);
  EXPECT_NEAR(p.back().y, 1, 1e-6f);
  for (std::size_t i = 1; i < p.size(); ++i) {
    EXPECT_GT(cross(p[i - 1], p[i]), 0) << i;  // counter-clockwise
    EXPECT_NEAR(p[i].length(), 1, 1e-6f);
  }
  // Accumulated, not multiplied: somewhere along the arc the two differ in the last bits.
  const float inc = (1.0f / 128) * (90 * kD);
  bool differs = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const float a = static_cast<float>(i) * inc;
    differs |= !(p[i] == Vec2{std::cos(a), std::sin(a)});
  }
  EXPECT_TRUE(differs);
  // Level 1: the start, half-way and the end.
  auto s1 = one(R"({"type": "Arc_Collider_2D", "smooth": 1, "start_angle": 90, "arc_angle": 180})");
  const auto& q = on<Arc_Collider_2D>(*s1)->points;
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(q[0].x, 0, 1e-6f);
  EXPECT_NEAR(q[1].x, -1, 1e-6f);
  EXPECT_NEAR(q[2].y, -1, 1e-6f);
}

TEST(ArcCollider, SlicesRadiusAndEllipseAsDesigned) {
  auto sliced = one(R"({"type": "Arc_Collider_2D", "sliced": true})");
  const auto& p = on<Arc_Collider_2D>(*sliced)->points;
  ASSERT_EQ(p.size(), 131u);
  EXPECT_EQ(p.front(), (Vec2{0, 0}));
  EXPECT_EQ(p.back(), (Vec2{0, 0}));
  auto full = one(R"({"type": "Arc_Collider_2D", "sliced": true, "arc_angle": 360})");
  EXPECT_EQ(on<Arc_Collider_2D>(*full)->points.size(), 129u);

  auto zero = one(R"({"type": "Arc_Collider_2D", "radius": 0, "x_radius": 3})");
  auto* arc = on<Arc_Collider_2D>(*zero);
  EXPECT_EQ(arc->radius, 0.01f);  // stored back
  EXPECT_EQ(arc->x_radius, 1);    // ellipse off: reset
  EXPECT_EQ(arc->points.front(), (Vec2{0.01f, 0}));
}

// [SECTION] Spiral

TEST(SpiralCollider, PointsOfTheDesignedSpirals) {
  auto s = one(R"({"type": "Spiral_Collider_2D"})");
  auto* spiral = on<Spiral_Collider_2D>(*s);
  EXPECT_EQ(spiral->tetha, 31.415928f);
  const auto& p = spiral->points;
  ASSERT_EQ(p.size(), 50u);
  EXPECT_EQ(p[0], (Vec2{0, 0}));
  for (int i = 0; i < 50; ++i) {
    const auto fi = static_cast<float>(i);
    const float r = (1.0f / 50) * fi;
    const float a = (31.415928f / 50) * fi;
    EXPECT_EQ(p[static_cast<std::size_t>(i)], (Vec2{r * std::cos(a), r * std::sin(a)})) << i;
    EXPECT_NEAR(p[static_cast<std::size_t>(i)].length(), 0.02f * fi, 1e-5f);
  }
  EXPECT_NEAR(std::atan2(p[49].y, p[49].x),
              std::remainder(9.8 * 3.14159265358979, 2 * 3.14159265358979), 1e-4);
  EXPECT_EQ(on<EdgeCollider2D>(*s)->points(), p);

  spiral->Update_Collider(2, {1, 1}, kPi, 2);
  ASSERT_EQ(spiral->points.size(), 2u);
  EXPECT_EQ(spiral->points[0], (Vec2{1, 1}));
  EXPECT_NEAR(spiral->points[1].x, 1, 1e-6f);
  EXPECT_NEAR(spiral->points[1].y, 2, 1e-6f);
  EXPECT_EQ(spiral->steps, 2);
  EXPECT_EQ(spiral->start_point, (Vec2{1, 1}));
}

// [SECTION] Enable, validation, and the first enable

TEST(ShapeColliders, EnableBuildsOnlyWithoutAReferenceAndValidationOnlyWhileEditing) {
  // A stored reference: the stored outline is kept as it is, whatever the fields say.
  auto stored = one(R"({"type": "EdgeCollider2D", "points": [[0, 0], [1, 0]]},
                        {"type": "Arc_Collider_2D", "edgeCol2D": "shape"})");
  EXPECT_EQ(on<EdgeCollider2D>(*stored)->points(), (std::vector<Vec2>{{0, 0}, {1, 0}}));
  EXPECT_TRUE(on<Arc_Collider_2D>(*stored)->points.empty());

  // While playing, validation rebuilds nothing; while editing it rebuilds (the skew raises its
  // size to 0.05 first, without bounding its balances).
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "editing");
    auto s = one(R"({"type": "Skew_Collider_2D"}, {"type": "Arc_Collider_2D"},
                    {"type": "Spiral_Collider_2D"})",
                 playing);
    auto* skew = on<Skew_Collider_2D>(*s);
    auto* arc = on<Arc_Collider_2D>(*s);
    auto* spiral = on<Spiral_Collider_2D>(*s);
    ASSERT_EQ(arc->points.size(), 129u);  // both modes: they run in the editor
    skew->width = 0.01f;
    skew->top_balance = 2;
    arc->smooth = 2;
    spiral->steps = 10;
    s->validate_all();
    EXPECT_EQ(skew->width, playing ? 0.01f : 0.05f);
    EXPECT_EQ(skew->top_balance, 2);
    EXPECT_EQ(skew->points[0].y, 0.5f);
    EXPECT_EQ(skew->points[1].x, playing ? 0.5f : (0.05f - 0.05f * 2) * 0.5f);
    EXPECT_EQ(arc->points.size(), playing ? 129u : 5u);
    EXPECT_EQ(spiral->points.size(), playing ? 50u : 10u);
  }
}

TEST(ShapeColliders, ARebuildBeforeTheFirstEnableSetsItselfUp) {
  // On an inactive object nothing is enabled; the operations hooks call still build the shapes.
  auto s = one(R"({"type": "Skew_Collider_2D"}, {"type": "Arc_Collider_2D"},
                  {"type": "Spiral_Collider_2D"})",
               true, R"(, "active": false)");
  auto* skew = on<Skew_Collider_2D>(*s);
  auto* spiral = on<Spiral_Collider_2D>(*s);
  EXPECT_FALSE(skew->polyCol2D);
  skew->Update_Collider(2, 1, 0, 0, 0, 0);
  EXPECT_EQ(skew->polyCol2D.get(), on<PolygonCollider2D>(*s));
  EXPECT_EQ(on<PolygonCollider2D>(*s)->points()[1], (Vec2{1, 0.5f}));
  spiral->Update_Collider(3, {0, 0}, 1, 1);
  EXPECT_EQ(on<EdgeCollider2D>(*s)->points().size(), 3u);
  // Editing: validation of a component that was never enabled.
  auto edited = one(R"({"type": "Arc_Collider_2D", "smooth": 2})", false, R"(, "active": false)");
  edited->validate_all();
  EXPECT_EQ(on<Arc_Collider_2D>(*edited)->smoot_data, Arc_Collider_2D::step_table());
  EXPECT_EQ(on<EdgeCollider2D>(*edited)->points().size(), 5u);
  // Making the object active later builds nothing more: the references are set.
  s->find("shape")->set_active(true);
  EXPECT_EQ(on<PolygonCollider2D>(*s)->points()[1], (Vec2{1, 0.5f}));
}

// [SECTION] Values outside the designed ranges, and shapes Box2D would refuse

TEST(ShapeColliders, OutOfRangeLevelsAndCountsAreClampedWithOneWarning) {
  const struct {
    const char* component;
    std::size_t points;
    const char* warning;  // "" for none
  } cases[] = {
      {R"({"type": "Arc_Collider_2D", "smooth": 8})", 129,
       "shape: Arc_Collider_2D smooth 8 is outside 0 to 7; the arc is built at 7"},
      {R"({"type": "Arc_Collider_2D", "smooth": -1})", 2,
       "shape: Arc_Collider_2D smooth -1 is outside 0 to 7; the arc is built at 0"},
      {R"({"type": "Arc_Collider_2D", "smooth": 0})", 2, ""},
      {R"({"type": "Arc_Collider_2D", "smoot_data": [0, 0, 0, 0, 0, 0, 0, 0], "edgeCol2D": "shape",
           "smooth": 3})",
       9,
       "shape: Arc_Collider_2D smoot_data is not the eight-entry step table; it is filled again"},
      // Without an outline, the first enable fills the table: a damaged one is said there.
      {R"({"type": "Arc_Collider_2D", "smoot_data": [1, 0.5], "smooth": 3})", 9,
       "shape: Arc_Collider_2D smoot_data is not the eight-entry step table; it is filled again"},
      {R"({"type": "Spiral_Collider_2D", "steps": 0})", 2,
       "shape: Spiral_Collider_2D steps 0 is outside 2 to 100000; the spiral is built with 2"},
      {R"({"type": "Spiral_Collider_2D", "steps": 1})", 2,
       "shape: Spiral_Collider_2D steps 1 is outside 2 to 100000; the spiral is built with 2"},
      {R"({"type": "Spiral_Collider_2D", "steps": 2147483647})", 100000,
       "shape: Spiral_Collider_2D steps 2147483647 is outside 2 to 100000; the spiral is built "
       "with 100000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    // Edited, so that validation rebuilds once more: still one warning.
    auto s = one(c.component, false);
    s->validate_all();
    std::vector<Vec2> points;
    if (auto* arc = on<Arc_Collider_2D>(*s)) points = arc->points;
    if (auto* spiral = on<Spiral_Collider_2D>(*s)) points = spiral->points;
    EXPECT_EQ(points.size(), c.points);
    const std::vector<std::string> want =
        *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{};
    std::vector<std::string> got;
    for (const std::string& w : log_problems(*s)) {
      if (w.find("Collider_2D") != std::string::npos) got.push_back(w);
    }
    EXPECT_EQ(got, want);
  }
}

// The component keeps the points it computes; the physics gets the nearest shape it can take,
// with one warning naming the object, and nothing aborts.
TEST(ShapeColliders, ShapesBox2DWouldRefuseReachItOnlyAsItCanTakeThem) {
  const struct {
    const char* component;
    bool has_shape;
    const char* warning;  // a piece of the physics' warning
  } cases[] = {
      {R"({"type": "Arc_Collider_2D", "radius": 0.01})", true,
       "shape: EdgeCollider2D has 125 points within 0.005"},
      {R"({"type": "Skew_Collider_2D", "width": 0.05, "top_balance": 0.99})", true,
       "shape: PolygonCollider2D has 1 corner closer than 0.005"},
      {R"({"type": "Skew_Collider_2D", "width": 0.001})", false,
       "shape: PolygonCollider2D is too small"},
      {R"({"type": "Skew_Collider_2D", "top_balance": 3})", false,
       "shape: PolygonCollider2D outline crosses itself"},
      {R"({"type": "Spiral_Collider_2D", "steps": 100000})", true,
       "shape: EdgeCollider2D has 96908 points within 0.005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    auto s = one(c.component);
    run_frames(*s, 3);
    EXPECT_EQ(s->find("shape")->get_component<Collider2D>()->has_shape(), c.has_shape);
    const auto w = log_problems(*s);
    ASSERT_EQ(w.size(), 1u) << (w.empty() ? "" : w[1]);
    EXPECT_NE(w[0].find(c.warning), std::string::npos) << w[0];
  }
  // "Infinity" in a file is refused where it stands (sizes and angles are finite); NaN set by
  // code: the component keeps it; the physics refuses the shape.
  auto s = one(R"({"type": "Arc_Collider_2D"})");
  auto* arc = on<Arc_Collider_2D>(*s);
  arc->radius = std::numeric_limits<float>::quiet_NaN();
  s->set_playing(false);
  arc->on_validate();
  s->set_playing(true);
  EXPECT_TRUE(std::isnan(arc->points[1].x));
  run_frames(*s, 2);
  EXPECT_FALSE(on<EdgeCollider2D>(*s)->has_shape());
  EXPECT_EQ(s->log().count("shape: EdgeCollider2D has a point that is not a finite number; it "
                           "collides with nothing until this changes"),
            1u);
}

}  // namespace
}  // namespace p2d::colliders
