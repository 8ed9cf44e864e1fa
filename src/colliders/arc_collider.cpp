#include "colliders/arc_collider.h"

#include "platform/core/float_math.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace p2d::colliders {

namespace {

constexpr float kDegToRadF = 0.017453292f;
constexpr int kLevels = 8;

// Whether every entry gives 1 to 128 segments: 1 / step stays finite and the list bounded.
bool usable(const std::vector<float>& table) {
  // The size is checked first because Update_Collider indexes the table with a level from 0 to 7.
  // A NaN entry fails both comparisons below, so it makes the table unusable too.
  if (table.size() != kLevels) return false;
  return std::all_of(table.begin(), table.end(),
                     [](float step) { return step >= 1.0f / 128 && step <= 1; });
}

}  // namespace

std::vector<float> Arc_Collider_2D::step_table() {
  return {1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f};
}

void Arc_Collider_2D::warn_damaged_table() {
  // An empty table is the one a new component has, before its first enable fills it.
  if (smoot_data.empty() || usable(smoot_data)) return;
  scene().log().once(LogLevel::Warning, this,
                     object().path() +
                         ": Arc_Collider_2D smoot_data is not the eight-entry step table; it is "
                         "filled again");
}

void Arc_Collider_2D::on_enable() {
  if (edgeCol2D) return;
  edgeCol2D = object().get_component<EdgeCollider2D>();
  // The first enable fills the table whatever it held; a damaged one from a file is said.
  warn_damaged_table();
  smoot_data = step_table();
  Update_Collider();
}

void Arc_Collider_2D::Update_Collider() {
  // What the first enable provides, when a rebuild comes before it.
  if (!edgeCol2D) edgeCol2D = object().get_component<EdgeCollider2D>();
  if (!usable(smoot_data)) {
    warn_damaged_table();
    smoot_data = step_table();
  }
  int level = smooth;
  if (level < 0 || level >= kLevels) {
    level = std::clamp(level, 0, kLevels - 1);
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": Arc_Collider_2D smooth " + std::to_string(smooth) +
                           " is outside 0 to 7; the arc is built at " + std::to_string(level));
  }

  if (radius == 0) radius = 0.01f;
  if (!ellipse) {
    x_radius = 1;
    y_radius = 1;
  }
  const float step = smoot_data[static_cast<std::size_t>(level)];
  size = static_cast<int>(1 / step);
  const bool closed = sliced && arc_angle != 360;
  points.clear();
  points.reserve(static_cast<std::size_t>(size) + (closed ? 3 : 1));
  theta = 0;
  for (int i = 0; i <= size; ++i) {
    if (i > 0) theta = theta + step * (arc_angle * kDegToRadF);
    const float a = theta + start_angle * kDegToRadF;
    float s, c;
    p2d::sincos(a, s, c);
    points.push_back({radius * x_radius * c, radius * y_radius * s});
  }
  if (closed) {
    points.insert(points.begin(), Vec2{0, 0});
    points.push_back({0, 0});
  }
  if (edgeCol2D) edgeCol2D->set_points(points);
}

void Arc_Collider_2D::on_validate() {
  // During play a changed field does not rebuild the outline through this path.
  if (scene().is_playing()) return;
  Update_Collider();
}

}  // namespace p2d::colliders
