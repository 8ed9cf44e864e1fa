#include "colliders/skew_collider.h"

#include "platform/scene/scene.h"

#include <cstdio>
#include <string>

namespace p2d::colliders {

namespace {

constexpr float kMinSize = 0.05f;
constexpr float kMaxBalance = 0.99f;

// At least kMinSize; NaN counts as below it.
float at_least_min(float v) { return v >= kMinSize ? v : kMinSize; }
// Within 0 to kMaxBalance; NaN counts as below it.
float balance(float v) {
  if (!(v >= 0)) return 0;
  return v > kMaxBalance ? kMaxBalance : v;
}

// A number as messages write it.
std::string text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

void Skew_Collider_2D::report(const std::string& field, float given, float used) {
  if (given == used) return;
  scene().log().once(LogLevel::Warning, this,
                     object().path() + ": Skew_Collider_2D " + field + " " + text(given) +
                         " is outside what the shape takes; " + text(used) + " is used");
}

void Skew_Collider_2D::on_enable() {
  // A collider reference that is already set means the outline exists, so enabling again leaves
  // the points untouched.
  if (polyCol2D) return;
  polyCol2D = object().get_component<PolygonCollider2D>();
  points.assign(4, Vec2{});
  _Update_Coll();
}

void Skew_Collider_2D::_Update_Coll() {
  // What the first enable provides, when a rebuild comes before it.
  if (!polyCol2D) polyCol2D = object().get_component<PolygonCollider2D>();
  if (points.size() != 4) points.assign(4, Vec2{});
  const Vec2 o = polyCol2D ? polyCol2D->offset() : Vec2{};
  // Half the length of the top edge: width 2 with top_balance 0.5 gives (2 - 1) * 0.5 = 0.5, so
  // the edge is 1 long.
  const float ht = (width - width * top_balance) * 0.5f;
  const float hb = (width - width * bottom_balance) * 0.5f;
  // The corners run clockwise from the top left; swapping two neighbours would make the outline
  // cross itself.
  points[0] = {o.x + skew_top - ht, o.y + height * 0.5f};
  points[1] = {o.x + skew_top + ht, o.y + height * 0.5f};
  points[2] = {o.x + skew_bottom + hb, o.y - height * 0.5f};
  points[3] = {o.x + skew_bottom - hb, o.y - height * 0.5f};
  if (polyCol2D) polyCol2D->set_points(points);
}

void Skew_Collider_2D::Update_Collider(float _width, float _height, float _skew_top,
                                       float _skew_bottom, float _top_balance,
                                       float _bottom_balance) {
  width = at_least_min(_width);
  height = at_least_min(_height);
  top_balance = balance(_top_balance);
  bottom_balance = balance(_bottom_balance);
  // The values the caller gave that the bounds changed, by name.
  report("width", _width, width);
  report("height", _height, height);
  report("top_balance", _top_balance, top_balance);
  report("bottom_balance", _bottom_balance, bottom_balance);
  skew_top = _skew_top;
  skew_bottom = _skew_bottom;
  _Update_Coll();
}

void Skew_Collider_2D::on_validate() {
  if (scene().is_playing()) return;
  const float given_width = width, given_height = height;
  width = at_least_min(width);
  height = at_least_min(height);
  report("width", given_width, width);
  report("height", given_height, height);
  // Validation keeps the balances as they are (only Update_Collider bounds them), so a balance
  // above 1, which turns its edge inside out, is said by name: one such edge makes an outline
  // that crosses itself (which the physics refuses), two mirror the whole quad (which it takes).
  const bool top = top_balance > 1, bottom = bottom_balance > 1;
  if (top != bottom) {
    const std::string field = top ? "top_balance" : "bottom_balance";
    scene().log().warning(object().path() + ": Skew_Collider_2D " + field + " " +
                              text(top ? top_balance : bottom_balance) +
                              " is above 1: its edge turns inside out and the outline crosses "
                              "itself; 0 to 0.99 keeps the shape (0.99 makes a ramp)",
                          this);
  } else if (top && bottom) {
    scene().log().warning(object().path() + ": Skew_Collider_2D top_balance " + text(top_balance) +
                              " and bottom_balance " + text(bottom_balance) +
                              " are above 1: both edges turn inside out and the quad is mirrored; "
                              "0 to 0.99 keeps the shape",
                          this);
  }
  _Update_Coll();
}

}  // namespace p2d::colliders
