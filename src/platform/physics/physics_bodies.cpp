// Bodies, colliders and joints in the world: bodies added and removed, colliders attached to the
// nearest body or a static one of their own, pending changes applied, shapes built (with the
// crowd budget), the touching test of layers.
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/physics_internal.h"

namespace p2d {

using namespace physics_detail;

namespace {

// A problem text without its numbers: the same problem with other numbers (a size animated
// through zero) is not worth another warning.
std::string without_numbers(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') out += ch;
  }
  return out;
}

// Wakes the bodies whose shapes may touch the fixture's (and its own), or the body's. A disabled
// body (one taken out of the simulation, or a static body waiting for its place in the search
// tree, see enable_new_static_bodies) has no box there, and nothing near it to wake before it
// has. Each fixture met counts against `overlaps` (see Physics::kMaxNewOverlaps); the query
// stops when none are left.
void wake_near(b2World& world, b2Fixture& f, std::size_t& overlaps) {
  if (!f.GetBody()->IsEnabled()) return;
  struct Waker final : b2QueryCallback {
    std::size_t* left = nullptr;
    bool ReportFixture(b2Fixture* other) override {
      if (other->GetBody()->GetType() != b2_staticBody) other->GetBody()->SetAwake(true);
      if (*left == 0) return false;
      --*left;
      return true;
    }
  } waker;
  waker.left = &overlaps;
  if (f.GetBody()->GetType() != b2_staticBody) f.GetBody()->SetAwake(true);
  if (overlaps > 0) world.QueryAABB(&waker, f.GetAABB(0));
}

// The pairs that Box2D's broad phase makes among the parts of one shape as it enters the search
// tree (each part's box, grown by Box2D's margin, against the others'), counted up to `limit`
// and one past it. Box2D pairs the edges of one chain with one another in the same buffer as any
// other pairs before it drops those of one body, so a spiral whose thousands of edges cross one
// another needs the budget as much as a pile does.
// `tree` comes empty and is left empty; `proxies` is storage.
std::size_t pairs_among_parts(const std::vector<ShapePart>& parts, const b2Transform& xf,
                              std::size_t limit, b2DynamicTree& tree, std::vector<int>& proxies) {
  if (parts.size() < 2) return 0;
  proxies.resize(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ShapePart& p = parts[i];
    const float r = p.kind == ShapePart::Kind::Circle ? p.radius : b2_polygonRadius;
    b2AABB box;
    box.lowerBound = box.upperBound = b2Mul(xf, to_b2(p.v[0]));
    for (int k = 1; k < p.count; ++k) {
      const b2Vec2 w = b2Mul(xf, to_b2(p.v[k]));
      box.lowerBound = b2Min(box.lowerBound, w);
      box.upperBound = b2Max(box.upperBound, w);
    }
    box.lowerBound -= b2Vec2(r, r);
    box.upperBound += b2Vec2(r, r);
    proxies[i] = tree.CreateProxy(box, reinterpret_cast<void*>(i));
  }
  struct Counter {
    const b2DynamicTree* tree;
    std::uintptr_t self = 0;
    std::size_t found = 0, limit = 0;
    bool QueryCallback(int proxy) {
      // Each pair once: from the part made first.
      if (reinterpret_cast<std::uintptr_t>(tree->GetUserData(proxy)) > self) ++found;
      return found <= limit;
    }
  } counter{&tree};
  counter.limit = limit;
  for (std::size_t i = 0; i < parts.size() && counter.found <= limit; ++i) {
    counter.self = i;
    tree.Query(&counter, tree.GetFatAABB(proxies[i]));
  }
  // The count does not depend on the tree's shape: it is every pair, or one past the limit.
  for (const int proxy : proxies) tree.DestroyProxy(proxy);
  return counter.found;
}

void wake_body_around(b2World& world, b2Body& body, std::size_t& overlaps) {
  for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext()) {
    wake_near(world, *f, overlaps);
  }
}

}  // namespace

// [SECTION] Bodies and colliders

RigidBody2D* Physics::nearest_body(SceneObject& o) const {
  for (SceneObject* a = &o; a != nullptr; a = a->parent()) {
    for (const auto& c : a->components()) {
      auto* rb = dynamic_cast<RigidBody2D*>(c.get());
      if (rb != nullptr && rb->is_alive() && rb->body_ != nullptr) return rb;
    }
  }
  return nullptr;
}

void Physics::add_body(RigidBody2D& rb) {
  if (rb.body_ != nullptr) return;
  SceneObject& o = rb.object();
  b2BodyDef def;
  switch (rb.type_) {
    case BodyType::Dynamic:
      def.type = b2_dynamicBody;
      break;
    case BodyType::Kinematic:
      def.type = b2_kinematicBody;
      break;
    case BodyType::Static:
      def.type = b2_staticBody;
      break;
  }
  const bool placed = object_pose(o, def.position, def.angle);
  if (!placed) {
    def.position.SetZero();
    def.angle = 0;
  }
  def.linearVelocity = to_b2(rb.velocity_);
  def.angularVelocity = rb.angular_velocity_ * kDegToRad;
  def.gravityScale = rb.gravity_scale_;
  def.linearDamping = rb.linear_damping_;
  def.angularDamping = rb.angular_damping_;
  def.fixedRotation = rb.freeze_rotation_;
  def.bullet = rb.continuous_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = world_->CreateBody(&def);
  rb.written_position_ = from_b2(def.position);
  rb.written_angle_ = def.angle;
  rb.body_order_ = next_body_order_++;
  rb.taken_out_ = false;
  if (!placed) {
    rb.take_out(
        "stands at a position that is not a finite number (its parents' positions and scales are "
        "too large together); it takes no part in the simulation");
  }
  bodies_.push_back(&rb);
  body_handles_.push_back(rb.body_);
  o.add_physics_user(1);
  reattach_subtree(o);
  rb.apply_mass();
  // Joints waiting for a body get built. Built ones are left alone: rebuilding them would reset
  // their reference angle, and so shift their limits, whenever any body enters the scene.
  std::vector<Ref<HingeJoint2D>> waiting;
  waiting.swap(waiting_joints_);
  for (const Ref<HingeJoint2D>& j : waiting) {
    if (!j) continue;
    j->waiting_ = false;
    mark_joint_dirty(*j);
  }
}

void Physics::wait_for_body(HingeJoint2D& j) {
  if (j.waiting_ || tearing_down_) return;
  j.waiting_ = true;
  waiting_joints_.emplace_back(&j);
}

void Physics::begin_teardown() {
  tearing_down_ = true;
  static_tree_->clear();
  dirty_objects_.clear();
  dirty_colliders_.clear();
  dirty_joints_.clear();
  waiting_joints_.clear();
}

void Physics::remove_body(RigidBody2D& rb) {
  if (rb.body_ == nullptr) return;
  if (tearing_down_) {
    // The world goes with the scene, and Box2D frees every body with it: nothing to move or
    // destroy one by one (that would cost the square of the number of bodies).
    rb.body_ = nullptr;
    return;
  }
  rb.velocity_ = from_b2(rb.body_->GetLinearVelocity());
  rb.angular_velocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
  // Take the body's colliders off first; live ones move to the next body up, or become static.
  // They lie on the body's object and below it (a collider belongs to its nearest body up).
  std::vector<Collider2D*> moved;
  std::vector<SceneObject*> stack{&rb.object()};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      auto* col = dynamic_cast<Collider2D*>(comp.get());
      if (col != nullptr && col->attached_ && col->body_ == &rb) moved.push_back(col);
    }
    for (auto it = s->children().rbegin(); it != s->children().rend(); ++it) stack.push_back(*it);
  }
  for (Collider2D* col : moved) detach_collider(*col);
  world_->DestroyBody(rb.body_);  // destroys its joints, telling them through SayGoodbye
  rb.body_ = nullptr;
  const auto at = std::find(bodies_.begin(), bodies_.end(), &rb);
  if (at != bodies_.end()) {
    body_handles_.erase(body_handles_.begin() + (at - bodies_.begin()));
    bodies_.erase(at);
  }
  rb.object().add_physics_user(-1);
  for (Collider2D* col : moved) {
    if (col->is_alive() && col->is_active_and_enabled() && col->object().is_alive()) {
      attach_collider(*col);
    }
  }
}

// Enabled at the next sync, with every static body made since, in a spatial order (see
// enable_new_static_bodies).
void Physics::make_static_body(Collider2D& c, b2Vec2 pos, float angle) {
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = pos;
  def.angle = angle;
  def.enabled = false;
  c.static_body_ = world_->CreateBody(&def);
  new_statics_.emplace_back(&c);
  static_tree_->changed(c);
}

void Physics::attach_collider(Collider2D& c) {
  if (c.attached_) return;
  c.attached_ = true;
  c.body_ = nearest_body(c.object());
  c.object().add_physics_user(1);
  if (scene_->finishing_load()) {
    // The loaded scene's components may still set the shape up (a shape collider writes its
    // outline in its enable): the shape is built at the end of the load, in the order the
    // colliders came, so a shape made while loading gives the world a stored one would. The
    // collider's own static body is made now, where it would have been.
    // One beyond the floats gets none (rebuild_collider says so): Box2D aborts on it.
    b2Vec2 pos;
    float angle;
    if (c.body_ == nullptr && c.static_body_ == nullptr && object_pose(c.object(), pos, angle)) {
      make_static_body(c, pos, angle);
    }
    mark_collider_dirty(c);
    return;
  }
  rebuild_collider(c);
}

void Physics::detach_collider(Collider2D& c) {
  if (!c.attached_) return;
  if (tearing_down_) {
    c.fixtures_.clear();
    c.parts_.clear();
    c.static_body_ = nullptr;
    c.body_ = nullptr;
    c.attached_ = false;
    return;
  }
  b2Body* b = c.body_ ? c.body_->body_ : c.static_body_;
  if (b != nullptr) {
    for (b2Fixture* f : c.fixtures_) b->DestroyFixture(f);  // ends its contacts at once
  }
  if (c.static_body_ != nullptr) static_tree_->changed(c);
  c.fixtures_.clear();
  c.parts_.clear();
  if (c.static_body_ != nullptr) {
    world_->DestroyBody(c.static_body_);
    c.static_body_ = nullptr;
  }
  if (c.body_ != nullptr) c.body_->apply_mass();
  c.body_ = nullptr;
  c.attached_ = false;
  c.object().add_physics_user(-1);
}

void Physics::reattach_subtree(SceneObject& o) {
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      auto* col = dynamic_cast<Collider2D*>(comp.get());
      if (col == nullptr || !col->attached_) continue;
      if (nearest_body(*s) != col->body_) {
        detach_collider(*col);
        attach_collider(*col);
      }
    }
    for (SceneObject* ch : s->children()) stack.push_back(ch);
  }
}

void Physics::hierarchy_changed(SceneObject& o) {
  reattach_subtree(o);
  mark_transform_dirty(o);
}

void Physics::mark_transform_dirty(SceneObject& o) {
  if (o.physics_dirty_ || tearing_down_) return;
  o.physics_dirty_ = true;
  dirty_objects_.emplace_back(&o);
}

void Physics::mark_collider_dirty(Collider2D& c) {
  if (c.queued_ || !c.attached_ || tearing_down_) return;
  c.queued_ = true;
  dirty_colliders_.emplace_back(&c);
}

void Physics::mark_joint_dirty(HingeJoint2D& j) {
  if (j.queued_ || tearing_down_) return;
  j.queued_ = true;
  dirty_joints_.emplace_back(&j);
}

void Physics::remove_joint(HingeJoint2D& j) {
  if (j.joint_ != nullptr) {
    if (!tearing_down_) world_->DestroyJoint(j.joint_);
    j.joint_ = nullptr;
  }
}

void Physics::sync_subtree(SceneObject& root) {
  // Storage kept between calls: an object moved every step (a camera with its frame) costs no
  // allocation. Nothing below calls back into here.
  std::vector<SceneObject*>& stack = subtree_scratch_;
  stack.assign(1, &root);
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (!s->is_alive() || s->physics_users() == 0) continue;
    for (const auto& comp : s->components()) {
      if (!comp->is_alive()) continue;
      if (auto* rb = dynamic_cast<RigidBody2D*>(comp.get());
          rb != nullptr && rb->body_ != nullptr) {
        b2Vec2 pos;
        float angle;
        if (!object_pose(*s, pos, angle)) {
          // Moved where no number reaches: it stays where it was, out of the simulation.
          rb->take_out(
              "was moved to a position that is not a finite number; it stays where it last "
              "stood, out of the simulation");
        } else if (!(pos == rb->body_->GetPosition()) || angle != rb->body_->GetAngle()) {
          // Box2D wakes nothing for a move, and a static body never wakes what touches it:
          // bodies asleep on this one would float where it was, or stay sunk in it where it is.
          wake_body_around(*world_, *rb->body_, overlaps_left_);
          rb->body_->SetTransform(pos, angle);
          wake_body_around(*world_, *rb->body_, overlaps_left_);
          if (rb->type_ != BodyType::Static) rb->body_->SetAwake(true);
          rb->written_position_ = from_b2(pos);
          rb->written_angle_ = angle;
        } else {
          rb->written_position_ = from_b2(pos);
          rb->written_angle_ = angle;
        }
      } else if (auto* col = dynamic_cast<Collider2D*>(comp.get())) {
        mark_collider_dirty(*col);
      }
    }
    for (SceneObject* ch : s->children()) stack.push_back(ch);
  }
}

void Physics::apply_pending() {
  // A contact callback that moves or rebuilds something before it reads its contact points
  // still gets them as the step left them.
  settle_open_record();
  // Index loops: a rebuild can queue more work.
  for (std::size_t i = 0; i < dirty_objects_.size(); ++i) {
    SceneObject* o = dirty_objects_[i].get();
    if (o == nullptr) continue;
    o->physics_dirty_ = false;
    sync_subtree(*o);
  }
  dirty_objects_.clear();
  for (std::size_t i = 0; i < dirty_colliders_.size(); ++i) {
    Collider2D* c = dirty_colliders_[i].get();
    if (c == nullptr) continue;
    c->queued_ = false;
    if (c->attached_) rebuild_collider(*c);
  }
  dirty_colliders_.clear();
  for (std::size_t i = 0; i < dirty_joints_.size(); ++i) {
    HingeJoint2D* j = dirty_joints_[i].get();
    if (j == nullptr) continue;
    j->queued_ = false;
    j->build();
  }
  dirty_joints_.clear();
  enable_new_static_bodies();
}

namespace {

// The 16 bits of v spread to the even bits of the result.
std::uint32_t spread_bits(std::uint32_t v) {
  v &= 0xFFFFu;
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// 0 to 65535 for `v` from `lo` to `hi`.
std::uint32_t grid_cell(float v, float lo, float hi) {
  if (!(hi > lo)) return 0;
  const float t = (v - lo) / (hi - lo);
  if (!(t > 0)) return 0;
  return t >= 1 ? 0xFFFFu : static_cast<std::uint32_t>(t * 65535.0f);
}

}  // namespace

// Box2D builds its search tree by inserting each shape where it fits best among those already
// there, so the order of insertion shapes the tree: shapes given in the order of a scene file,
// which has nothing to do with where they are, make a tree whose boxes overlap more, and every
// ray and box query pays for it. The static bodies made since the last sync (a whole level as it
// loads, or the colliders a frame adds) are made disabled and enter the tree here, together, in
// the Morton order of their centres (the order of a curve that visits nearby places one after
// the other), ties by creation. Only Box2D sees this order: contacts, hooks and query ties stay
// in creation order (see deliver_contacts and raycast).
void Physics::enable_new_static_bodies() {
  if (new_statics_.empty()) return;
  static_order_.clear();
  Vec2 lo{kInfinity, kInfinity}, hi{-kInfinity, -kInfinity};
  for (const Ref<Collider2D>& ref : new_statics_) {
    Collider2D* c = ref.get();
    if (c == nullptr || c->static_body_ == nullptr || c->static_body_->IsEnabled()) continue;
    const b2Transform& xf = c->static_body_->GetTransform();
    b2AABB box;
    box.lowerBound = box.upperBound = xf.p;
    bool first = true;
    for (const b2Fixture* f : c->fixtures_) {
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB part;
        f->GetShape()->ComputeAABB(&part, xf, child);
        if (first) {
          box = part;
          first = false;
        } else {
          box.Combine(part);
        }
      }
    }
    Vec2 centre = from_b2(box.GetCenter());
    if (!is_finite(centre)) centre = {};
    lo = {std::min(lo.x, centre.x), std::min(lo.y, centre.y)};
    hi = {std::max(hi.x, centre.x), std::max(hi.y, centre.y)};
    static_order_.push_back({0, c->id(), c, centre});
  }
  new_statics_.clear();
  for (StaticEntry& e : static_order_) {
    e.code = spread_bits(grid_cell(e.centre.x, lo.x, hi.x)) |
             spread_bits(grid_cell(e.centre.y, lo.y, hi.y)) << 1;
  }
  std::sort(static_order_.begin(), static_order_.end(),
            [](const StaticEntry& x, const StaticEntry& y) {
              return x.code != y.code ? x.code < y.code : x.id < y.id;
            });
  for (const StaticEntry& e : static_order_) {
    // A collider listed twice (detached and attached again) is enabled once.
    Collider2D& c = *e.collider;
    if (c.static_body_->IsEnabled()) continue;
    // Counted as they enter the search tree (each meets the ones before it): beyond the budget
    // a static collider gets no shape, as in rebuild_collider.
    if (overlaps_left_ == 0) {
      refuse_crowded_shape(c, *c.static_body_);
      continue;
    }
    c.static_body_->SetEnabled(true);
    static_tree_->changed(c);
    // What sleeps where a new shape appears wakes, as for any other change of shape.
    wake_around(c);
  }
}

void Physics::refuse_crowded_shape(Collider2D& c, b2Body& body) {
  // Box2D pairs every two overlapping shapes before it looks at them, in memory of its own:
  // colliders piled on one another by the thousand would fill the machine.
  for (b2Fixture* f : c.fixtures_) body.DestroyFixture(f);
  c.fixtures_.clear();
  c.parts_.clear();
  if (c.body_ != nullptr) c.body_->apply_mass();
  if (c.static_body_ != nullptr) static_tree_->changed(c);
  scene_->log().once(LogLevel::Error, &c,
                     c.object().path() + ": " + std::string(c.type_name()) +
                         " gets no shape: more than " + std::to_string(kMaxNewOverlaps) +
                         " pairs of colliders came to overlap since the last physics step; it "
                         "collides with nothing until its shape or place changes");
}

float ShapeFrame::radius_scale() const { return std::max(axis_x.length(), axis_y.length()); }

b2DynamicTree& Physics::pair_tree() {
  if (!pair_tree_) pair_tree_ = std::make_unique<b2DynamicTree>();
  return *pair_tree_;
}

void Physics::rebuild_collider(Collider2D& c) {
  SceneObject& o = c.object();
  b2Body* body = nullptr;
  bool moved = false;
  if (c.body_ != nullptr) {
    body = c.body_->body_;
  } else {
    b2Vec2 pos;
    float angle;
    if (!object_pose(o, pos, angle)) {
      if (c.static_body_ != nullptr) {
        for (b2Fixture* f : c.fixtures_) c.static_body_->DestroyFixture(f);
        c.fixtures_.clear();
        c.parts_.clear();
        static_tree_->changed(c);
      }
      const std::string problem = "stands at a position that is not a finite number";
      if (problem != c.last_problem_) {
        scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem +
                                  "; it collides with nothing until this changes",
                              &c);
        c.last_problem_ = problem;
      }
      return;
    }
    if (c.static_body_ == nullptr) {
      make_static_body(c, pos, angle);
    } else if (!(pos == c.static_body_->GetPosition()) || angle != c.static_body_->GetAngle()) {
      wake_around(c);  // bodies asleep on it where it was
      c.static_body_->SetTransform(pos, angle);
      static_tree_->changed(c);
      moved = true;
    }
    body = c.static_body_;
  }
  if (body == nullptr) return;

  // The affine map from the collider object's local points into the body frame.
  const b2Transform& xf = body->GetTransform();
  const ShapeFrame frame = ShapeFrame::of([&](Vec2 local) {
    const Vec3 w = o.transform().transform_point(Vec3(local, 0));
    return from_b2(b2MulT(xf, b2Vec2(w.x, w.y)));
  });

  // The parts go into storage kept from one rebuild to the next: a collider refitted every step
  // (a camera's frame, a sprite's box) allocates nothing for them.
  std::vector<ShapePart>& parts = part_scratch_;
  parts.clear();
  std::string problem;
  if (!c.usable_parts(frame, parts, problem)) {
    if (without_numbers(problem) != without_numbers(c.last_problem_)) {
      scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem +
                                "; it collides with nothing until this changes",
                            &c);
      c.last_problem_ = problem;
    }
    for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    c.parts_.clear();
    if (c.body_ != nullptr) c.body_->apply_mass();
    if (c.body_ == nullptr) static_tree_->changed(c);
    return;
  }
  // A shape the physics takes simplified warns once too, and again only when that changes.
  if (!problem.empty() && without_numbers(problem) != without_numbers(c.last_problem_)) {
    scene_->log().warning(o.path() + ": " + std::string(c.type_name()) + " " + problem, &c);
  }
  c.last_problem_ = problem;
  if (parts == c.parts_ && c.fixtures_.size() == parts.size()) {
    if (moved) wake_around(c);
    return;
  }

  const std::size_t own_pairs =
      overlaps_left_ == 0 ? 0
                          : pairs_among_parts(parts, xf, overlaps_left_, pair_tree(), pair_proxies_);
  if (overlaps_left_ == 0 || own_pairs > overlaps_left_) {
    refuse_crowded_shape(c, *body);
    return;
  }
  overlaps_left_ -= own_pairs;
  wake_around(c);  // bodies asleep on the old shape, which may shrink away from under them
  const float friction = c.material_ ? c.material_->friction : 0.4f;
  const float bounciness = c.material_ ? c.material_->bounciness : 0.0f;
  bool same_layout = c.fixtures_.size() == parts.size();
  for (std::size_t i = 0; same_layout && i < parts.size(); ++i) {
    same_layout = parts[i].kind == c.parts_[i].kind;
  }
  if (same_layout) {
    // Change the shapes in place: the Box2D contacts survive, so a collider that is refitted
    // every step keeps its contacts instead of ending and beginning them again.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const ShapePart& p = parts[i];
      b2Shape* s = c.fixtures_[i]->GetShape();
      switch (p.kind) {
        case ShapePart::Kind::Circle: {
          auto* cs = static_cast<b2CircleShape*>(s);
          cs->m_p = to_b2(p.v[0]);
          cs->m_radius = p.radius;
          break;
        }
        case ShapePart::Kind::Polygon: {
          b2Vec2 pts[8];
          for (int k = 0; k < p.count; ++k) pts[k] = to_b2(p.v[k]);
          static_cast<b2PolygonShape*>(s)->Set(pts, p.count);
          break;
        }
        case ShapePart::Kind::Edge:
          static_cast<b2EdgeShape*>(s)->SetTwoSided(to_b2(p.v[0]), to_b2(p.v[1]));
          break;
      }
    }
    // Moves the broad-phase boxes of the changed shapes.
    body->SetTransform(body->GetPosition(), body->GetAngle());
  } else {
    for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    for (const ShapePart& p : parts) {
      b2CircleShape circle;
      b2PolygonShape polygon;
      b2EdgeShape edge;
      b2FixtureDef def;
      switch (p.kind) {
        case ShapePart::Kind::Circle:
          circle.m_p = to_b2(p.v[0]);
          circle.m_radius = p.radius;
          def.shape = &circle;
          break;
        case ShapePart::Kind::Polygon: {
          b2Vec2 pts[8];
          for (int k = 0; k < p.count; ++k) pts[k] = to_b2(p.v[k]);
          polygon.Set(pts, p.count);
          def.shape = &polygon;
          break;
        }
        case ShapePart::Kind::Edge:
          edge.SetTwoSided(to_b2(p.v[0]), to_b2(p.v[1]));
          def.shape = &edge;
          break;
      }
      // Density 0: the layer sets each body's mass itself (see RigidBody2D::apply_mass), and
      // Box2D's own recomputation after fixture changes then never sees a degenerate shape.
      def.density = 0;
      def.friction = friction;
      def.restitution = bounciness;
      def.isSensor = c.is_trigger_;
      def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
      // See fixture_layer and ray_starts_in.
      def.filter.groupIndex =
          fixture_group(o.layer(), parts.size() > 1 || p.kind == ShapePart::Kind::Edge);
      c.fixtures_.push_back(body->CreateFixture(&def));
    }
  }
  c.parts_.assign(parts.begin(), parts.end());
  if (c.body_ != nullptr) c.body_->apply_mass();
  if (c.body_ == nullptr) static_tree_->changed(c);
  wake_around(c);
}

void Physics::object_layer_changed(SceneObject& o) {
  for (const auto& comp : o.components()) {
    auto* c = dynamic_cast<Collider2D*>(comp.get());
    if (c == nullptr) continue;
    for (b2Fixture* f : c->fixtures_) {
      b2Filter filter = f->GetFilterData();
      filter.groupIndex = fixture_group(o.layer(), (filter.groupIndex & kCheckInside) != 0);
      f->SetFilterData(filter);
    }
  }
}

void Physics::collider_trigger_changed(Collider2D& c) {
  for (b2Fixture* f : c.fixtures_) f->SetSensor(c.is_trigger_);
  // Box2D re-evaluates a contact only while one of its bodies is awake, and fires nothing for
  // the switch; the pair delivery sees the new kind after the next step, when it looks at every
  // pair.
  wake_around(c);
  listeners_changed_ = true;
}

void Physics::wake_around(Collider2D& c) {
  for (b2Fixture* f : c.fixtures_) wake_near(*world_, *f, overlaps_left_);
}

bool Physics::collider_touches(const Collider2D& c, LayerMask mask) {
  sync();
  struct Overlap final : b2QueryCallback {
    const b2Fixture* self = nullptr;
    LayerMask mask;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
      if (f->GetBody() == self->GetBody()) return true;
      Collider2D* other = collider_of(f);
      if (other == nullptr || !mask.contains(fixture_layer(f))) return true;
      if (b2TestOverlap(self->GetShape(), 0, f->GetShape(), 0, self->GetBody()->GetTransform(),
                        f->GetBody()->GetTransform())) {
        found = true;
        return false;
      }
      return true;
    }
  } q;
  q.mask = mask;
  for (const b2Fixture* f : c.fixtures_) {
    if (!f->GetBody()->IsEnabled()) return false;
    q.self = f;
    world_->QueryAABB(&q, f->GetAABB(0));
    if (q.found) return true;
  }
  return false;
}

}  // namespace p2d
