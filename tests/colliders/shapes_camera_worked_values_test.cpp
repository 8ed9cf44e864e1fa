// Worked values of the shape colliders and the camera-edge collider, worked out here step by step
// in single precision as the components are meant to compute them: the arc's angle summed one
// increment at a time (with the sums that this gives written out as bit patterns), the spiral's
// scales divided before they are multiplied. Also: what enabling and validation rebuild, the
// operations that stored hooks reach at run time, and the camera frame's two computations on
// cameras that are moved, turned, scaled, tilted, resized or drawn into part of the screen. The
// skew's corners are in shape_colliders_test.cpp.
#include "colliders_scene.h"
#include "test_support.h"

#include "colliders/arc_collider.h"
#include "colliders/camera_collider.h"
#include "colliders/skew_collider.h"
#include "colliders/spiral_collider.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/ui_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

using test::frame_of;
using test::kD;
using test::on;
using test::one;
using test::scene_of;
using test::test_registry;
using testing::expect_near;
using testing::run_frames;

// Cosine and sine in single precision, of a value the compiler cannot fold: the run-time float
// functions, as the components call them.
float fcos(float a) {
  volatile float v = a;
  return std::cos(static_cast<float>(v));
}
float fsin(float a) {
  volatile float v = a;
  return std::sin(static_cast<float>(v));
}

// A button whose click raises one stored listener: `operation` of `type` on "shape" with this
// argument (scene-file JSON).
std::string button(const char* type, const char* operation, const std::string& argument,
                   const char* target = "shape") {
  return std::string(R"(, {"name": "button", "components": [{"type": "UIButton", "on_click": [
      {"object": ")") +
         target + R"(", "component": ")" + type + R"(", "operation": ")" + operation + "\"" +
         (argument.empty() ? "" : R"(, "argument": )" + argument) + "}]}]}";
}

void click(Scene& s) { s.find("button")->get_component<UIButton>()->click(); }

// [SECTION] Skew

TEST(SkewWorkedValues, EditorValidationRaisesTheSizesAndLeavesTheBalances) {
  auto s = one(R"({"type": "Skew_Collider_2D"})", false);
  auto* skew = on<Skew_Collider_2D>(*s);
  skew->width = 2;
  skew->height = -3;
  skew->bottom_balance = -0.5f;
  skew->top_balance = 0.995f;
  s->validate_all();
  EXPECT_EQ(skew->width, 2);
  EXPECT_EQ(skew->height, 0.05f);
  EXPECT_EQ(skew->bottom_balance, -0.5f);
  EXPECT_EQ(skew->top_balance, 0.995f);
  const float ht = (2.0f - 2.0f * 0.995f) * 0.5f;
  const float hb = (2.0f - 2.0f * -0.5f) * 0.5f;  // 1.5: the bottom edge longer than width
  EXPECT_EQ(skew->points,
            (std::vector<Vec2>{{-ht, 0.025f}, {ht, 0.025f}, {hb, -0.025f}, {-hb, -0.025f}}));
}

// A baked skew (reference and outline stored) in play: a stored hook's Update_Collider bounds
// its six arguments, stores them and rebuilds the outline that the physics uses.
TEST(SkewWorkedValues, UpdateColliderFromAStoredHookAtRunTime) {
  auto s = one(R"({"type": "PolygonCollider2D", "points": [[-1, 1], [1, 1], [1, -1], [-1, -1]]},
                  {"type": "Skew_Collider_2D", "width": 2, "height": 2, "polyCol2D": "shape",
                   "points": [[-1, 1], [1, 1], [1, -1], [-1, -1]]})",
               true, "",
               button("Skew_Collider_2D", "Update_Collider",
                      R"({"_width": 0.01, "_height": 3, "_skew_top": 0.3, "_skew_bottom": -0.2,
                          "_top_balance": 1.25, "_bottom_balance": -0.5})"));
  auto* skew = on<Skew_Collider_2D>(*s);
  // Enabling kept the stored outline.
  EXPECT_EQ(on<PolygonCollider2D>(*s)->points()[0], (Vec2{-1, 1}));
  run_frames(*s, 1);
  click(*s);
  EXPECT_EQ(skew->width, 0.05f);
  EXPECT_EQ(skew->height, 3);
  EXPECT_EQ(skew->skew_top, 0.3f);
  EXPECT_EQ(skew->skew_bottom, -0.2f);
  EXPECT_EQ(skew->top_balance, 0.99f);
  EXPECT_EQ(skew->bottom_balance, 0);
  const float ht = (0.05f - 0.05f * 0.99f) * 0.5f;
  const float hb = (0.05f - 0.05f * 0.0f) * 0.5f;
  const std::vector<Vec2> want = {
      {0.3f - ht, 1.5f}, {0.3f + ht, 1.5f}, {-0.2f + hb, -1.5f}, {-0.2f - hb, -1.5f}};
  EXPECT_EQ(skew->points, want);
  EXPECT_EQ(on<PolygonCollider2D>(*s)->points(), want);
  run_frames(*s, 1);
  const Rect b = on<PolygonCollider2D>(*s)->world_bounds();
  EXPECT_NEAR(b.height, 3, 1e-4f);
  EXPECT_NEAR(b.x, -0.2f - hb, 1e-4f);
}

// [SECTION] Arc

// The bit patterns of the angle after the last addition, summed here once by hand: the step
// times (arc_angle x d), added 2^smooth times to 0 in single precision. Multiplying the increment
// by the count instead gives arc_angle x d, which differs in the last bits.
TEST(ArcWorkedValues, AnglesAccumulatedByRepeatedAdditionPointByPoint) {
  const struct {
    const char* fields;
    float arc, start, radius, rx, ry;
    int level;
    float last_theta;  // theta after the rebuild
    bool centre;       // (0, 0) before the first and after the last point
  } cases[] = {
      {"", 90, 0, 1, 1, 1, 7, 0x1.921fc2p+0f, false},
      {R"(, "sliced": true, "arc_angle": 360)", 360, 0, 1, 1, 1, 7, 0x1.921fc2p+2f, false},
      {R"(, "arc_angle": 250, "start_angle": 33, "radius": 2.5, "smooth": 5, "ellipse": true,
           "x_radius": 1.5, "y_radius": 0.5)",
       250, 33, 2.5f, 1.5f, 0.5f, 5, 0x1.1740b8p+2f, false},
      {R"(, "sliced": true, "arc_angle": 180, "start_angle": 90, "radius": 2, "smooth": 1)", 180,
       90, 2, 1, 1, 1, 0x1.921fb6p+1f, true},
      // A negative radius is kept; without ellipse the stored factor 3 becomes 1. Here the sum
      // falls short of the product.
      {R"(, "arc_angle": 45.5, "start_angle": 350, "radius": -1.5, "smooth": 3,
           "x_radius": 3, "y_radius": 3)",
       45.5f, 350, -1.5f, 1, 1, 3, 0x1.969784p-1f, false},
      {R"(, "smooth": 0, "sliced": true, "arc_angle": 359.5)", 359.5f, 0, 1, 1, 1, 0, 359.5f * kD,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    auto s = one(std::string(R"({"type": "Arc_Collider_2D")") + c.fields + "}");
    const auto* arc = on<Arc_Collider_2D>(*s);
    const int size = 1 << c.level;
    const float step = 1.0f / static_cast<float>(size);
    const float inc = step * (c.arc * kD);
    std::vector<Vec2> want;
    if (c.centre) want.push_back({0, 0});
    float theta = 0;
    for (int i = 0; i <= size; ++i) {
      if (i > 0) theta = theta + inc;
      const float a = theta + c.start * kD;
      want.push_back({c.radius * c.rx * fcos(a), c.radius * c.ry * fsin(a)});
    }
    if (c.centre) want.push_back({0, 0});
    ASSERT_EQ(theta, c.last_theta);  // the sum above is the one written out
    EXPECT_EQ(arc->size, size);
    EXPECT_EQ(arc->theta, c.last_theta);
    EXPECT_EQ(arc->points, want);
    EXPECT_EQ(on<EdgeCollider2D>(*s)->points(), want);
    EXPECT_EQ(arc->radius, c.radius);
    EXPECT_EQ(arc->x_radius, c.rx);
    EXPECT_EQ(arc->y_radius, c.ry);
  }
  // The summed angle, not the product: the default arc's last point is past (0, 1) by the
  // difference, and a full circle does not end exactly where it began.
  EXPECT_NE(0x1.921fc2p+0f, 90 * kD);
  auto full = one(R"({"type": "Arc_Collider_2D", "arc_angle": 360})");
  const auto& p = on<Arc_Collider_2D>(*full)->points;
  EXPECT_EQ(p.front(), (Vec2{1, 0}));
  EXPECT_EQ(p.back(), (Vec2{fcos(0x1.921fc2p+2f), fsin(0x1.921fc2p+2f)}));
  EXPECT_NE(p.back(), p.front());
}

// [SECTION] Spiral

TEST(SpiralWorkedValues, ScalesDividedByTheCountThenMultipliedByTheIndex) {
  const struct {
    const char* how;  // the fields, or the hook's argument
    bool by_hook;
    int steps;
    Vec2 start;
    float tetha, alpha;
  } cases[] = {
      {"", false, 50, {0, 0}, 0x1.f6a7a4p+4f, 1},
      {R"({"_steps": 4, "_startPoint": [1, -1], "_tetha": 6.2831855, "_alpha": 2})",
       true,
       4,
       {1, -1},
       6.2831855f,
       2},
      // Turning clockwise, winding inward: stored and built without checks.
      {R"({"_steps": 7, "_startPoint": [-0.5, 0.25], "_tetha": -3, "_alpha": -0.9})",
       true,
       7,
       {-0.5f, 0.25f},
       -3,
       -0.9f},
      {R"(, "steps": 100, "tetha": 20.420353, "alpha": 2.4)", false, 100, {0, 0}, 20.420353f, 2.4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto s = c.by_hook ? one(R"({"type": "Spiral_Collider_2D"})", true, "",
                             button("Spiral_Collider_2D", "Update_Collider", c.how))
                       : one(std::string(R"({"type": "Spiral_Collider_2D")") + c.how + "}");
    if (c.by_hook) click(*s);
    const auto* spiral = on<Spiral_Collider_2D>(*s);
    EXPECT_EQ(spiral->steps, c.steps);
    EXPECT_EQ(spiral->start_point, c.start);
    EXPECT_EQ(spiral->tetha, c.tetha);
    EXPECT_EQ(spiral->alpha, c.alpha);
    const auto n = static_cast<float>(c.steps);
    std::vector<Vec2> want;
    for (int i = 0; i < c.steps; ++i) {
      const auto fi = static_cast<float>(i);
      const float r = (c.alpha / n) * fi;
      const float a = (c.tetha / n) * fi;
      want.push_back({c.start.x + r * fcos(a), c.start.y + r * fsin(a)});
    }
    EXPECT_EQ(spiral->points, want);
    EXPECT_EQ(on<EdgeCollider2D>(*s)->points(), want);
  }
  // The defaults' last point, one step short: angle 0x1.ec9a0cp+4 (9.8 pi in float), radius
  // 0x1.f5c28ep-1 (0.98 in float, as 0.02 x 49 gives it).
  auto s = one(R"({"type": "Spiral_Collider_2D"})");
  const float a49 = (0x1.f6a7a4p+4f / 50) * 49;
  const float r49 = (1.0f / 50) * 49;
  EXPECT_EQ(a49, 0x1.ec9a0cp+4f);
  EXPECT_EQ(r49, 0x1.f5c28ep-1f);
  EXPECT_EQ(on<Spiral_Collider_2D>(*s)->points.back(), (Vec2{r49 * fcos(a49), r49 * fsin(a49)}));
}

TEST(SpiralWorkedValues, UpdateColliderStoresACountBelowTwoAsGiven) {
  auto s = one(R"({"type": "Spiral_Collider_2D"})");
  auto* spiral = on<Spiral_Collider_2D>(*s);
  spiral->Update_Collider(1, {2, 3}, 4, 5);
  EXPECT_EQ(spiral->steps, 1);  // unchecked
  // Built with two points (the fewest an edge takes): the start and one step out.
  const std::vector<Vec2> want = {
      {2, 3},
      {2 + (5.0f / 2) * 1 * fcos((4.0f / 2) * 1), 3 + (5.0f / 2) * 1 * fsin((4.0f / 2) * 1)}};
  EXPECT_EQ(spiral->points, want);
  EXPECT_EQ(on<EdgeCollider2D>(*s)->points(), want);
}

// [SECTION] Enable and validation

// A scene as the editor stores it: the references and outlines saved. Enabling in play keeps
// every outline whatever the fields say; so does enabling again, and validation while playing.
// While editing, validation rebuilds from the fields.
TEST(ShapeLifecycle, StoredOutlinesStayUntilAnEditorValidation) {
  const std::string stored = R"(
      {"name": "skew", "components": [
        {"type": "PolygonCollider2D", "points": [[0, 0], [2, 0], [2, 1]]},
        {"type": "Skew_Collider_2D", "polyCol2D": "skew", "points": [[0, 0], [2, 0], [2, 1], [0, 1]]}]},
      {"name": "arc", "components": [
        {"type": "EdgeCollider2D", "points": [[0, 0], [0, 2]]},
        {"type": "Arc_Collider_2D", "edgeCol2D": "arc", "smooth": 2,
         "smoot_data": [1, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125]}]},
      {"name": "spiral", "components": [
        {"type": "EdgeCollider2D", "points": [[0, 0], [3, 0]]},
        {"type": "Spiral_Collider_2D", "edgeCol2D": "spiral", "steps": 5}]})";
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "editing");
    auto s = scene_of(stored, playing);
    const auto outlines = [&] {
      return std::vector<std::size_t>{on<PolygonCollider2D>(*s, "skew")->points().size(),
                                      on<EdgeCollider2D>(*s, "arc")->points().size(),
                                      on<EdgeCollider2D>(*s, "spiral")->points().size()};
    };
    EXPECT_EQ(outlines(), (std::vector<std::size_t>{3, 2, 2}));
    EXPECT_EQ(on<Skew_Collider_2D>(*s, "skew")->points.size(), 4u);
    for (const char* name : {"skew", "arc", "spiral"}) {
      s->find(name)->set_active(false);
      s->find(name)->set_active(true);
    }
    EXPECT_EQ(outlines(), (std::vector<std::size_t>{3, 2, 2}));
    s->validate_all();
    EXPECT_EQ(outlines(),
              playing ? (std::vector<std::size_t>{3, 2, 2}) : (std::vector<std::size_t>{4, 5, 5}));
  }
}

// A shape collider added while playing has no reference yet: its first enable builds the shape,
// the companion collider coming with it.
TEST(ShapeLifecycle, AComponentAddedAtRunTimeBuildsAtItsFirstEnable) {
  auto s = scene_of(R"({"name": "shape"})");
  SceneObject* o = s->find("shape");
  auto* arc = o->add_component<Arc_Collider_2D>();
  ASSERT_NE(o->get_component<EdgeCollider2D>(), nullptr);
  EXPECT_EQ(arc->edgeCol2D.get(), o->get_component<EdgeCollider2D>());
  EXPECT_EQ(arc->smoot_data,
            (std::vector<float>{1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f}));
  EXPECT_EQ(o->get_component<EdgeCollider2D>()->points().size(), 129u);
  auto* skew = o->add_component<Skew_Collider_2D>();
  EXPECT_EQ(o->get_component<PolygonCollider2D>()->points(),
            (std::vector<Vec2>{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}));
  EXPECT_EQ(skew->polyCol2D.get(), o->get_component<PolygonCollider2D>());
}

// Hooks reach the public operations, with their arguments by name; the private rebuilds are not
// theirs to call, and a file that wires one does not load.
TEST(ShapeLifecycle, HooksReachThePublicOperationsOnly) {
  const struct {
    const char* type;
    const char* companion;
    const char* operation;
    const char* argument;
    bool loads;
  } cases[] = {
      {"Skew_Collider_2D", "", "Update_Collider",
       R"({"_width": 1, "_height": 1, "_skew_top": 0, "_skew_bottom": 0, "_top_balance": 0,
           "_bottom_balance": 0})",
       true},
      {"Skew_Collider_2D", "", "_Update_Coll", "", false},
      {"Arc_Collider_2D", "", "Update_Collider", "", false},
      {"Spiral_Collider_2D", "", "Update_Collider",
       R"({"_steps": 3, "_startPoint": [0, 0], "_tetha": 1, "_alpha": 1})", true},
      {"Spiral_Collider_2D", "", "_Update_Coll", "", false},
      {"_2D_Camera_Collider", R"({"type": "Camera"}, )", "SetCollider",
       R"({"_is_trigger": true, "_use_effector": false, "_physics_Material_2D": "bouncy"})", true},
      {"_2D_Camera_Collider", R"({"type": "Camera"}, )", "Update_Collider_Size", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.operation);
    const std::string text =
        R"({"format": "puzzle2d-scene", "version": 1, "materials": {"bouncy": {}}, "objects": [
        {"name": "shape", "components": [)" +
        std::string(c.companion) + R"({"type": ")" + c.type + R"("}]})" +
        button(c.type, c.operation, c.argument) + "]}";
    const SceneLoad l = load_scene_text(text, "hooks.json", ".", test_registry());
    EXPECT_EQ(static_cast<bool>(l.scene), c.loads);
    EXPECT_EQ(l.errors.empty(), c.loads);
  }
}

// [SECTION] Camera-edge collider

std::unique_ptr<Scene> camera(const std::string& keys, const std::string& collider_fields = "",
                              const std::string& camera_fields = "",
                              const std::string& more_objects = "",
                              const std::string& settings = "{}") {
  return scene_of(R"({"name": "cam")" + keys + R"(, "components": [{"type": "Camera")" +
                      camera_fields + R"(}, {"type": "_2D_Camera_Collider")" + collider_fields +
                      "}]}" + more_objects,
                  true, settings);
}

// The loop through the corners (x0, y0) bottom-left and (x1, y1) top-right, in its order.
std::vector<Vec2> loop(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

std::vector<Vec2> mapped(const std::vector<Vec2>& points, auto f) {
  std::vector<Vec2> out;
  for (Vec2 p : points) out.push_back(f(p));
  return out;
}

// The screen-to-world conversion is the engine's; its rounding is not fixed here.

// SetCollider: the corners' world points minus the camera's world position, x and y.
// Update_Collider_Size (each fixed physics step): the corners with z set to 0, in the camera
// object's local space, x and y.
TEST(CameraWorkedValues, TheLoopAtCreationAndAfterTheFirstStep) {
  constexpr double kPiD = 3.14159265358979323846;
  const float hw5 = 5 * 960.0f / 540.0f;  // orthographic size 5 on the default screen
  const std::vector<Vec2> view = loop(-hw5, -5, hw5, 5);
  const double c30 = std::cos(kPiD / 6), s30 = std::sin(kPiD / 6);
  const auto turned = [&](Vec2 p) {
    return Vec2{static_cast<float>(p.x * c30 - p.y * s30),
                static_cast<float>(p.x * s30 + p.y * c30)};
  };
  // Tilted 30 degrees about x at z = -10: the corner (x, y) of the view lies at (x, y cos - 0.3
  // sin) from the camera (the near plane is 0.3 ahead); set to z = 0, which is 10 ahead along
  // world z, it maps back to (x, that y x cos + 10 sin).
  const auto tilted_at_creation = [&](Vec2 p) {
    return Vec2{p.x, static_cast<float>(p.y * c30 - 0.3 * s30)};
  };
  const auto tilted_after_a_step = [&](Vec2 p) {
    const double wy = p.y * c30 - 0.3 * s30;
    return Vec2{p.x, static_cast<float>(wy * c30 + 10 * s30)};
  };
  // A viewport of the screen's right half: 480 x 540 pixels, so 5 x 480 / 540 wide each way;
  // the screen's corners (0, 0) to (480, 540) lie from -3 to -1 times that across the view.
  const float hw_half = 5 * 480.0f / 540.0f;
  const struct {
    const char* keys;
    const char* camera_fields;
    const char* settings;
    std::vector<Vec2> at_creation, after_a_step;
  } cases[] = {
      {R"(, "position": [2, 1, -10])", R"(, "orthographic_size": 3)",
       R"({"screen_size": [800, 600]})", loop(-4, -3, 4, 3), loop(-4, -3, 4, 3)},
      {R"(, "position": [1, 2, -10], "rotation": 30, "scale": 2)", "", "{}", mapped(view, turned),
       mapped(view, [](Vec2 p) { return p * 0.5f; })},
      {R"(, "position": [0, 0, -10], "rotation": [30, 0, 0])", "", "{}",
       mapped(view, tilted_at_creation), mapped(view, tilted_after_a_step)},
      {R"(, "position": [4, 0, -10])", R"(, "viewport": [0.5, 0, 0.5, 1])", "{}",
       loop(-3 * hw_half, -5, -hw_half, 5), loop(-3 * hw_half, -5, -hw_half, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + c.camera_fields);
    auto s = camera(c.keys, "", c.camera_fields, "", c.settings);
    expect_near(frame_of(*s)->edge_collider()->points(), c.at_creation);
    run_frames(*s, 1);
    expect_near(frame_of(*s)->edge_collider()->points(), c.after_a_step);
    // Frozen: the points built at creation stay.
    auto frozen = camera(c.keys, R"(, "is_dynamic": false)", c.camera_fields, "", c.settings);
    run_frames(*frozen, 3);
    expect_near(frame_of(*frozen)->edge_collider()->points(), c.at_creation);
  }
}

TEST(CameraWorkedValues, FollowsTheScreenSizeInTheNextStepWhileDynamic) {
  for (const bool dynamic : {true, false}) {
    SCOPED_TRACE(dynamic);
    auto s = camera(R"(, "position": [0, 0, -10])", dynamic ? "" : R"(, "is_dynamic": false)");
    const float hw = 5 * 960.0f / 540.0f;
    s->set_screen_size(540, 540);
    expect_near(frame_of(*s)->edge_collider()->points(), loop(-hw, -5, hw, 5));
    run_frames(*s, 1);
    expect_near(frame_of(*s)->edge_collider()->points(),
                dynamic ? loop(-5, -5, 5, 5) : loop(-hw, -5, hw, 5));
  }
}

// The designer fields reach the loop built at creation only; SetCollider from a hook uses its
// own arguments (the material by name), adds a second loop, and only that one follows the view.
TEST(CameraWorkedValues, CreationFlagsAndALoopAddedByAHook) {
  const struct {
    const char* fields;
    bool trigger, effector, material;
  } cases[] = {
      {"", true, false, false},
      {R"(, "is_triggert": false, "physics_Material_2D": "bouncy")", false, false, true},
      {R"(, "use_effector": true)", true, true, false},
      {R"(, "is_triggert": false, "use_effector": true, "physics_Material_2D": "bouncy")", false,
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    auto s = camera("", c.fields);
    const EdgeCollider2D* e = frame_of(*s)->edge_collider();
    EXPECT_EQ(e->is_trigger(), c.trigger);
    EXPECT_EQ(e->used_by_effector(), c.effector);
    EXPECT_EQ(e->material() ? e->material()->name : "", c.material ? "bouncy" : "");
  }

  auto s = camera(R"(, "position": [0, 0, -10])", R"(, "set_collider_at_start": false)", "",
                  button("_2D_Camera_Collider", "SetCollider",
                         R"({"_is_trigger": false, "_use_effector": true,
                             "_physics_Material_2D": "bouncy"})",
                         "cam"));
  EXPECT_TRUE(s->find("cam")->get_components<EdgeCollider2D>().empty());
  click(*s);
  click(*s);
  const auto edges = s->find("cam")->get_components<EdgeCollider2D>();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(frame_of(*s)->edge_collider(), edges[1]);
  for (const EdgeCollider2D* e : edges) {
    EXPECT_FALSE(e->is_trigger());
    EXPECT_TRUE(e->used_by_effector());
    ASSERT_NE(e->material(), nullptr);
    EXPECT_EQ(e->material()->name, "bouncy");
  }
  // The designer fields are as they were.
  EXPECT_TRUE(frame_of(*s)->is_triggert);
  EXPECT_FALSE(frame_of(*s)->use_effector);
  EXPECT_EQ(frame_of(*s)->physics_Material_2D, nullptr);
  s->find("cam")->get_component<Camera>()->set_orthographic_size(2);
  run_frames(*s, 1);
  const float hw = 5 * 960.0f / 540.0f;
  expect_near(edges[0]->points(), loop(-hw, -5, hw, 5));
  expect_near(edges[1]->points(), loop(-hw * 0.4f, -2, hw * 0.4f, 2));
}

// With is_dynamic off, Update_Collider_Size wired to a hook refreshes the loop when it is raised.
TEST(CameraWorkedValues, UpdateColliderSizeFromAHook) {
  auto s = camera(R"(, "position": [0, 0, -10])", R"(, "is_dynamic": false)", "",
                  button("_2D_Camera_Collider", "Update_Collider_Size", "", "cam"));
  const float hw = 5 * 960.0f / 540.0f;
  s->find("cam")->get_component<Camera>()->set_orthographic_size(1);
  run_frames(*s, 2);
  expect_near(frame_of(*s)->edge_collider()->points(), loop(-hw, -5, hw, 5));
  click(*s);
  expect_near(frame_of(*s)->edge_collider()->points(), loop(-hw / 5, -1, hw / 5, 1));
}

}  // namespace
}  // namespace p2d::colliders
