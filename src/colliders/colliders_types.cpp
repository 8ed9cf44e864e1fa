// Registry entries of the collider-generation components: the bound collider and its slave, the
// camera-edge collider, the three shape colliders and the collider display settings, with their
// designer fields, storage and visibility, editor ranges, menu paths, companions and operations.
#include "colliders/colliders_types.h"

#include "colliders/arc_collider.h"
#include "colliders/bound_collider.h"
#include "colliders/bound_slave_collider.h"
#include "colliders/camera_collider.h"
#include "colliders/show_collider.h"
#include "colliders/skew_collider.h"
#include "colliders/spiral_collider.h"

namespace p2d::colliders {

// One function, as the private operations are reached through its friendship.
void register_types(Registry& r) {
  // [SECTION] Bound collider
  r.add<_2D_Bound_Collider>("_2D_Bound_Collider")
      .summary(
          "Fits a box collider on the child \"bounds_collider_2D\" to the sprite's world bounds "
          "every physics step; the child's contacts raise the hooks here")
      .requires_component<SpriteRenderer>()
      .field("_dynamic", &_2D_Bound_Collider::_dynamic)
      .describe(
          "true: the box is refitted to the sprite's bounds every fixed physics step; false: it "
          "keeps its last size and offset")
      .field("is_trigger", &_2D_Bound_Collider::is_trigger)
      .describe("trigger flag given to the box at start: contacts are reported, bodies pass")
      .field("used_by_effector", &_2D_Bound_Collider::used_by_effector)
      .describe("used-by-effector flag given to the box at start")
      .field("physical_material_2D", &_2D_Bound_Collider::physical_material_2D)
      .describe(
          "name of the physics material (friction, bounciness) given to the box at start; none: "
          "the engine's")
      .field("OnTriggerEnter_2D", &_2D_Bound_Collider::OnTriggerEnter_2D)
      .hook_type("TriggerEvent")
      .hidden()
      .describe("hook raised with the other collider when a trigger contact of the box begins")
      .field("OnTriggerExit_2D", &_2D_Bound_Collider::OnTriggerExit_2D)
      .hook_type("TriggerEvent")
      .hidden()
      .describe("hook raised with the other collider when a trigger contact of the box ends")
      .field("OnTriggerStay_2D", &_2D_Bound_Collider::OnTriggerStay_2D)
      .hook_type("TriggerEvent")
      .hidden()
      .describe(
          "hook raised with the other collider every physics step while a trigger contact of "
          "the box lasts")
      .field("OnCollisionEnter_2D", &_2D_Bound_Collider::OnCollisionEnter_2D)
      .hook_type("CollisionEvent")
      .hidden()
      .describe("hook raised with the collision record when a collision of the box begins")
      .field("OnCollisionExit_2D", &_2D_Bound_Collider::OnCollisionExit_2D)
      .hook_type("CollisionEvent")
      .hidden()
      .describe("hook raised with the collision record when a collision of the box ends")
      .field("OnCollisionStay_2D", &_2D_Bound_Collider::OnCollisionStay_2D)
      .hook_type("CollisionEvent")
      .hidden()
      .describe(
          "hook raised with the collision record every physics step while a collision of the "
          "box lasts")
      .working("_transform", "this object's transform, taken at start")
      .working("b_col_2D", "the box collider on the child \"bounds_collider_2D\"")
      .working("sp_rend", "the sprite renderer on this object, taken at start")
      .working("slave_collider", "the Bound_Slave_Collider on the child")
      .field("selected_layer", &_2D_Bound_Collider::selected_layer)
      .allowed(0, 31)
      .hidden()
      .describe("layer number, 0 to 31, that the child is put on at start")
      .field("layers", &_2D_Bound_Collider::layers)
      .hidden()
      .describe(
          "layer names for picking selected_layer: eight fixed entries, then the named layers 8 "
          "to 31; rebuilt by editor validation")
      .operation("Get_Bound_Collider", &_2D_Bound_Collider::Get_Bound_Collider)
      .operation("Stop_Update", &_2D_Bound_Collider::Stop_Update)
      .operation("Start_Update", &_2D_Bound_Collider::Start_Update)
      .operation("Set_Trigger", &_2D_Bound_Collider::Set_Trigger)
      .operation("Set_Physical_Material", &_2D_Bound_Collider::Set_Physical_Material)
      .operation("Use_Effector", &_2D_Bound_Collider::Use_Effector)
      .operation("Init_Slave_Collider", &_2D_Bound_Collider::Init_Slave_Collider, false)
      .operation("Update_Bound_Collider", &_2D_Bound_Collider::Update_Bound_Collider, false)
      .operation("Set_Layers", &_2D_Bound_Collider::Set_Layers, false)
      .operation("Update_Layers", &_2D_Bound_Collider::Update_Layers, false);

  // Both values here are set by code while the component lives: col in on_create and master_col
  // through Set_Master_Collider. They are therefore listed as working state with a name and a text
  // but no member pointer, and the entry has no designer fields. As the compiler does not tie
  // those two names to the members, a rename in the class must be repeated here by hand. The
  // operations are public and take no final false, unlike the master's private ones such as
  // Init_Slave_Collider.
  r.add<Bound_Slave_Collider>("Bound_Slave_Collider")
      .summary(
          "Passes the contacts of its object's collider to the hooks of the _2D_Bound_Collider "
          "that made it")
      .working("master_col", "the _2D_Bound_Collider that made this object")
      .working("col", "the collider on this object, taken at creation")
      .operation("Set_Master_Collider", &Bound_Slave_Collider::Set_Master_Collider)
      .operation("Get_Collider", &Bound_Slave_Collider::Get_Collider);

  // [SECTION] Camera-edge collider
  r.add<_2D_Camera_Collider>("_2D_Camera_Collider")
      .summary(
          "Frames the view of the camera on its object with a closed loop of edges: a trigger "
          "that reports bodies crossing the view's edge, or a solid frame")
      .field("set_collider_at_start", &_2D_Camera_Collider::set_collider_at_start)
      .describe("true: the loop is built when the component is created")
      .field("is_dynamic", &_2D_Camera_Collider::is_dynamic)
      .describe(
          "true: the newest loop is recomputed every fixed physics step, following the view's "
          "size; false: it keeps its points")
      .field("is_triggert", &_2D_Camera_Collider::is_triggert)
      .describe(
          "trigger flag of the loop built at creation: true reports bodies crossing the edge, "
          "false makes a solid frame")
      .field("use_effector", &_2D_Camera_Collider::use_effector)
      .describe("used-by-effector flag of the loop built at creation")
      .field("physics_Material_2D", &_2D_Camera_Collider::physics_Material_2D)
      .describe(
          "name of the physics material (friction, bounciness) of the loop built at creation; "
          "none: the engine's")
      .working("edgeCol2D", "the edge collider of the newest loop")
      .working("_camera", "the camera on this object, taken at creation")
      .operation("SetCollider", &_2D_Camera_Collider::SetCollider,
                 {"_is_trigger", "_use_effector", "_physics_Material_2D"})
      .operation("Update_Collider_Size", &_2D_Camera_Collider::Update_Collider_Size);

  // [SECTION] Shape colliders
  r.add<Skew_Collider_2D>("Skew_Collider_2D")
      .menu("Physics 2D/Skew Collider 2D")
      .summary(
          "Writes a skewed quad (trapezoid, parallelogram, ramp) into the polygon collider on its "
          "object")
      .requires_component<PolygonCollider2D>()
      .runs_in_editor()
      .field("width", &Skew_Collider_2D::width)
      .finite()
      .describe(
          "full width of the shape before balancing, in the object's local units; raised to 0.05 "
          "by validation and Update_Collider")
      .field("height", &Skew_Collider_2D::height)
      .finite()
      .describe(
          "distance between the top and the bottom edge, in local units; raised to 0.05 by "
          "validation and Update_Collider")
      .field("skew_top", &Skew_Collider_2D::skew_top)
      .finite()
      .describe("sideways (x) shift of the top edge's centre, in local units")
      .field("skew_bottom", &Skew_Collider_2D::skew_bottom)
      .finite()
      .describe("sideways (x) shift of the bottom edge's centre, in local units")
      .field("top_balance", &Skew_Collider_2D::top_balance)
      .finite()
      .range(0, 0.99f)
      .describe(
          "fraction of width taken off the top edge, 0 to 0.99: the top edge is width x (1 - "
          "top_balance) long")
      .field("bottom_balance", &Skew_Collider_2D::bottom_balance)
      .finite()
      .range(0, 0.99f)
      .describe(
          "fraction of width taken off the bottom edge, 0 to 0.99: the bottom edge is width x "
          "(1 - bottom_balance) long")
      .field("polyCol2D", &Skew_Collider_2D::polyCol2D)
      .hidden()
      .describe("the polygon collider the outline is written into, found at the first enable")
      .field("points", &Skew_Collider_2D::points)
      .hidden()
      .describe(
          "the four corners last computed, [x, y] in local units: top left, top right, bottom "
          "right, bottom left")
      .operation(
          "Update_Collider", &Skew_Collider_2D::Update_Collider,
          {"_width", "_height", "_skew_top", "_skew_bottom", "_top_balance", "_bottom_balance"})
      .operation("_Update_Coll", &Skew_Collider_2D::_Update_Coll, false);

  // The editor range of smooth starts at 1, but the rebuild also accepts 0, which gives step 1 and
  // a single segment. The required edge collider is the one that the enable and the rebuild look
  // up on the object. size, theta and points are working state because each rebuild computes them
  // afresh. edgeCol2D and smoot_data are hidden fields instead, and their values matter to the
  // code: a set edgeCol2D makes on_enable return without rebuilding, and smoot_data is checked
  // before each use. Update_Collider is private, so its pointer can be taken only through this
  // function's friendship.
  r.add<Arc_Collider_2D>("Arc_Collider_2D")
      .menu("Physics 2D/Arc Collider 2D")
      .summary(
          "Writes a circular or elliptical arc, or a pie slice, into the edge collider on its "
          "object")
      .requires_component<EdgeCollider2D>()
      .runs_in_editor()
      .field("sliced", &Arc_Collider_2D::sliced)
      .describe("true: the arc is closed through the centre (0, 0) into a pie slice")
      .field("arc_angle", &Arc_Collider_2D::arc_angle)
      .finite()
      .range(0.1f, 360)
      .describe("angle swept by the arc, in degrees")
      .field("start_angle", &Arc_Collider_2D::start_angle)
      .finite()
      .range(0, 360)
      .describe("angle of the arc's first point, in degrees counter-clockwise from +x")
      .field("smooth", &Arc_Collider_2D::smooth)
      .range(1, 7)
      .describe(
          "smoothness level 0 to 7: the arc has 2 to the power smooth segments; outside 0 to 7 "
          "it is built at the nearest level, with a warning")
      .field("radius", &Arc_Collider_2D::radius)
      .finite()
      .describe("radius of the circle in the object's local units; exactly 0 is replaced by 0.01")
      .field("ellipse", &Arc_Collider_2D::ellipse)
      .describe("true: x_radius and y_radius stretch the circle; false resets both to 1")
      .field("x_radius", &Arc_Collider_2D::x_radius)
      .finite()
      .describe("factor on radius along x, used with ellipse")
      .field("y_radius", &Arc_Collider_2D::y_radius)
      .finite()
      .describe("factor on radius along y, used with ellipse")
      .working("size", "number of segments of the last rebuild")
      .working("theta", "angle of the last point built, in radians from the start angle")
      .working("points", "the points of the last rebuild")
      .field("edgeCol2D", &Arc_Collider_2D::edgeCol2D)
      .hidden()
      .describe("the edge collider the arc is written into, found at the first enable")
      .field("smoot_data", &Arc_Collider_2D::smoot_data)
      .hidden()
      .describe(
          "step table of the smoothness levels: entry k is 2 to the power -k, the fraction of "
          "the arc per segment")
      .operation("Update_Collider", &Arc_Collider_2D::Update_Collider, false);

  // The editor range for steps is far narrower than what a build accepts, so code can ask for more
  // points than the slider offers. Going by the descriptions, 100 steps with tetha at 10 pi turn
  // each point 18 degrees further. The first point lies at the centre, so the last is 99
  // increments on, at 1782 degrees, just short of five full turns. With alpha 5 each point is also
  // 0.05 further out, which puts the last at radius 4.95. The four names given with
  // Update_Collider label its parameters, so they must keep the order of its signature.
  r.add<Spiral_Collider_2D>("Spiral_Collider_2D")
      .menu("Physics 2D/Spiral Collider 2D")
      .summary(
          "Writes a spiral whose radius grows with its angle into the edge collider on its object")
      .requires_component<EdgeCollider2D>()
      .runs_in_editor()
      .field("steps", &Spiral_Collider_2D::steps)
      .range(2, 100)
      .describe(
          "number of points of the spiral; below 2 builds 2 and above 100000 builds 100000, with "
          "a warning")
      .field("start_point", &Spiral_Collider_2D::start_point)
      .describe("centre and first point [x, y] of the spiral, in the object's local units")
      .field("tetha", &Spiral_Collider_2D::tetha)
      .finite()
      .describe(
          "angle scale in radians: each point is tetha / steps further round; 10 pi winds five "
          "turns")
      .field("alpha", &Spiral_Collider_2D::alpha)
      .finite()
      .describe("radius scale in local units: each point is alpha / steps further from start_point")
      .field("edgeCol2D", &Spiral_Collider_2D::edgeCol2D)
      .hidden()
      .describe("the edge collider the spiral is written into, found at the first enable")
      .working("points", "the points of the last rebuild")
      .operation("Update_Collider", &Spiral_Collider_2D::Update_Collider,
                 {"_steps", "_startPoint", "_tetha", "_alpha"})
      .operation("_Update_Coll", &Spiral_Collider_2D::_Update_Coll, false);

  // [SECTION] Collider display settings
  r.add<Show_2D_Collider>("Show_2D_Collider")
      .summary(
          "How the collider of this object is drawn: shown or not, which kind, filled or "
          "outlined, its colour at rest and in contact")
      .runs_in_editor()
      .field("show", &Show_2D_Collider::show)
      .describe("true: the collider is drawn; false: it is hidden")
      .field("volume", &Show_2D_Collider::volume)
      .describe(
          "true: polygons and circles are filled and edges drawn as wide bands; false: outlines")
      .field("Collider_Type", &Show_2D_Collider::Collider_Type)
      .enum_names({"Box", "Circle", "Edge", "Polygon"})
      .describe("kind of collider drawn: Box, Circle, Edge or Polygon; others are not drawn")
      .field("static_color", &Show_2D_Collider::static_color)
      .describe("colour of the drawing at rest, RGBA 0 to 1")
      .field("color_in_collision", &Show_2D_Collider::color_in_collision)
      .describe("true: collision_color while a drawn collider is in contact")
      .field("collision_color", &Show_2D_Collider::collision_color)
      .describe(
          "colour of the drawing while a drawn collider touches another collider, RGBA 0 to 1")
      .field("trans", &Show_2D_Collider::trans)
      .hidden()
      .describe(
          "object whose colliders (and its children's) are drawn; none: this object and its "
          "children")
      .working("in_collision", "a drawn collider is in contact; set after every physics step");
}

}  // namespace p2d::colliders
