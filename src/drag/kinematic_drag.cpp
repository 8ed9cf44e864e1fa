#include "drag/kinematic_drag.h"

#include "platform/scene/scene.h"

namespace p2d::drag {

namespace {
constexpr const char* kNoBody =
    "_2D_Kinematic_Drag needs a RigidBody2D on its object; it cannot be dragged";
constexpr const char* kNoCollider =
    "_2D_Kinematic_Drag has no Collider2D on its object: the drag manager cannot pick it and it "
    "sees no obstacles";
constexpr const char* kNoRenderer =
    "_2D_Kinematic_Drag has no SpriteRenderer to tint (sprite_rend is none and its object has "
    "none); touching an obstacle shows no colour";
}  // namespace

void _2D_Kinematic_Drag::warn(const std::string& text) {
  scene().log().once(LogLevel::Warning, this, object().path() + ": " + text);
}

void _2D_Kinematic_Drag::on_start() { Init(); }

void _2D_Kinematic_Drag::Init() {
  initialized_ = true;
  _rigid_2d.reset(object().get_component<RigidBody2D>());
  coll.reset(object().get_component<Collider2D>());
  sp_rend =
      sprite_rend ? sprite_rend : Ref<SpriteRenderer>(object().get_component<SpriteRenderer>());
  find_parts(true);
}

// Without a collider the body still follows a drag driven by code, but nothing counts as an
// obstacle and its trigger flag is left alone; without a renderer nothing is tinted. Both are
// said once, naming the object.
bool _2D_Kinematic_Drag::find_parts(bool warn_missing) {
  if (!_rigid_2d) _rigid_2d.reset(object().get_component<RigidBody2D>());
  if (!coll) coll.reset(object().get_component<Collider2D>());
  if (!sp_rend) {
    sp_rend =
        sprite_rend ? sprite_rend : Ref<SpriteRenderer>(object().get_component<SpriteRenderer>());
  }
  if (warn_missing) {
    if (!_rigid_2d) warn(kNoBody);
    if (!coll) warn(kNoCollider);
    if (!sp_rend) warn(kNoRenderer);
  }
  return static_cast<bool>(_rigid_2d);
}

void _2D_Kinematic_Drag::Start_Drag(Vec2 point, RigidBody2D* /*rigid*/) {
  if (!initialized_) Init();
  if (!find_parts(true) || !is_finite(point)) return;
  RigidBody2D& rb = *_rigid_2d;
  offset = point - transform().position().xy();
  // A second start without a stop (code that drives the draggable itself) grabs the body
  // afresh but keeps what was saved at the first: saving again would save the drag's own
  // flags, and the release would leave the body kinematic.
  if (!dragging_) {
    old_freeze_rotation = rb.freeze_rotation();
    old_position = transform().position();
    old_color = sp_rend ? sp_rend->color() : Color{};
    old_trigger = coll ? coll->is_trigger() : false;
    old_kinematic = rb.is_kinematic();
    old_body_type_ = rb.body_type();
  }
  dragging_ = true;
  rb.set_kinematic(true);
  rb.set_freeze_rotation(true);
  if (coll) coll->set_trigger(trigger_when_drag);
}

void _2D_Kinematic_Drag::Update_Drag(Vec2 point) {
  if (!dragging_ || !is_finite(point)) return;
  if (snap_center) offset = offset + (Vec2{} - offset) * drag_fraction(lerp_speed);
  transform().set_position({point.x - offset.x, point.y - offset.y, 0});
  is_collided = false;
  if (sp_rend) sp_rend->set_color(old_color);
  if (coll && !collide_layers.empty() && coll->is_touching_layers(collide_layers)) {
    is_collided = true;
    if (sp_rend) sp_rend->set_color(drag_color);
  }
}

void _2D_Kinematic_Drag::Stop_Drag() {
  if (!dragging_) return;
  dragging_ = false;
  if (coll) coll->set_trigger(old_trigger);
  if (_rigid_2d) {
    _rigid_2d->set_freeze_rotation(old_freeze_rotation);
    _rigid_2d->set_body_type(old_body_type_);
  }
  if (is_collided) transform().set_position(old_position);
  if (sp_rend) sp_rend->set_color(old_color);
  is_collided = false;
}

void _2D_Kinematic_Drag::on_validate() {
  if (object().get_component<RigidBody2D>() == nullptr) warn(kNoBody);
  if (object().get_component<Collider2D>() == nullptr) warn(kNoCollider);
  if (!sprite_rend && object().get_component<SpriteRenderer>() == nullptr) warn(kNoRenderer);
}

}  // namespace p2d::drag
