/*
 * Turns a size, two balances and two skews into four corners and hands them to the object's
 * polygon collider. Enabling, editor validation and run-time updates all end in the same rebuild,
 * which reads only the stored fields, so callers must set and bound those first. The corner array
 * is kept between rebuilds and overwritten in place.
 */
#include "colliders/skew_collider.h"

#include "platform/scene/scene.h"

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

}  // namespace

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
  skew_top = _skew_top;
  skew_bottom = _skew_bottom;
  _Update_Coll();
}

void Skew_Collider_2D::on_validate() {
  // During play only Update_Collider and a first enable rebuild, so validation leaves the running
  // shape alone.
  if (scene().is_playing()) return;
  width = at_least_min(width);
  height = at_least_min(height);
  _Update_Coll();
}

}  // namespace p2d::colliders
