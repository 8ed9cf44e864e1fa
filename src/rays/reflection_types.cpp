// Registry entries of the reflection tracer, its ray-activated objects, the example reaction and
// the laser preview, with their designer fields, editor texts and operations.
#include "platform/render/animation.h"
#include "platform/render/line_renderer.h"
#include "rays/active_object.h"
#include "rays/laser.h"
#include "rays/rays_types.h"
#include "rays/reflection.h"
#include "rays/reflection_example.h"

namespace p2d::rays {

// Each entry is one chain of calls in which a tooltip, range or describe belongs to the field call
// before it, so keep them together when fields move. Fields and operations pair a name string with
// a member pointer: the compiler rejects a pointer to a removed member but does not compare the
// string with it, so a rename has to change both. The working entries are a name and a text alone,
// with nothing that ties them to the members they describe.
void register_reflection_types(Registry& r) {
  // _2D_Reflection makes this function a friend, which lets it take the address of the private
  // _Update_LineRend. The line renderer is required because the path is drawn on the one found on
  // this object at start. The editor range follows max_rays, but the 30 in the texts is typed out,
  // so a new capacity means editing them as well. The count limits casts, not points: with the
  // default of 3, points holds at most 4 entries, the source and three hits. combined_mask is
  // taken at start, so layers added to reflection_layers later do not reach the casts.
  r.add<_2D_Reflection>("_2D_Reflection")
      .menu("Rays/Reflection")
      .summary(
          "Casts a ray every physics step that reflects off mirror layers, stops at an obstacle "
          "layer, is drawn on the line renderer and lights tagged _2D_Active_Objects")
      .requires_component<LineRenderer>()
      .gap_before(15)
      .field("activate_at_start", &_2D_Reflection::activate_at_start)
      .tooltip("Will it run at start , or you want to manually activate it ?")
      .describe("true: tracing starts when the component starts; false: it waits for Activate")
      .gap_before(15)
      .field("sorting_layer_name", &_2D_Reflection::sorting_layer_name)
      .describe("name of the sorting layer given to the line renderer at start")
      .field("sorting_order", &_2D_Reflection::sorting_order)
      .describe(
          "order within that sorting layer given to the line renderer at start; higher is drawn on "
          "top")
      .gap_before(15)
      .field("ray_source", &_2D_Reflection::ray_source)
      .tooltip("If null , than get this transform")
      .describe(
          "object whose position the ray starts from, leaving along its right axis (local +x); "
          "none: this object")
      .field("current_rays_count", &_2D_Reflection::current_rays_count)
      .range(1, static_cast<float>(_2D_Reflection::max_rays))
      .describe(
          "ray casts per physics step, so the most segments the path can have, 1 to 30; more makes "
          "30, below 1 casts nothing")
      .field("reflection_layers", &_2D_Reflection::reflection_layers)
      .describe("layer mask of the colliders that reflect the ray")
      .field("obstacle_layers", &_2D_Reflection::obstacle_layers)
      .describe(
          "layer mask of the one layer whose colliders stop the ray; of several layers only the "
          "nearest integer to log2 of the mask stops it; empty: nothing stops it")
      .field("Active_Objects_Tag", &_2D_Reflection::Active_Objects_Tag)
      .describe(
          "tag, compared exactly, of the objects whose _2D_Active_Object the ray switches on and "
          "off")
      .working("max_rays", "30: capacity of the hit store and upper bound of current_rays_count")
      .working("line_rend", "the line renderer on this object, found at start")
      .working("rhits_2d", "the 30 hit slots; slot i holds cast i of the latest step")
      .working("points", "the latest path in world coordinates: the source, then one point per hit")
      .working("local_points", "the latest path in this object's local coordinates")
      .working("origin", "the source position taken at start")
      .working("current_origin", "start point of the next cast")
      .working("current_dir", "direction of the next cast")
      .working("combined_mask", "reflection_layers | obstacle_layers, taken at start")
      .working("current_obstacle", "the obstacle hit that ended the latest trace, or an empty hit")
      .working("last_active_object", "the lit _2D_Active_Object, or none")
      .working("current_active_object", "the _2D_Active_Object of the latest tagged hit")
      .working("active", "tracing is on")
      .operation("Activate", &_2D_Reflection::Activate)
      .operation("Deactivate", &_2D_Reflection::Deactivate)
      .operation("Set_Rays_Count", &_2D_Reflection::Set_Rays_Count)
      .operation("Get_All_Active_Hits", &_2D_Reflection::Get_All_Active_Hits)
      .operation("Get_Current_Obstacle_Hit", &_2D_Reflection::Get_Current_Obstacle_Hit)
      .operation("_Update_LineRend", &_2D_Reflection::_Update_LineRend, false);

  // The two hooks are fields, filled in per object, while _Invoke and _Invoke_Stop are operations.
  // The stop hook depends on the whole path, not on this object alone: if the ray touches A in one
  // step, B in the next and nothing tagged in the third, the calls are A's On_Raycast, B's
  // On_Raycast and B's On_Raycast_Stop. A gets no stop call when the ray moves straight to B, so
  // reactions wired here should not count on one.
  r.add<_2D_Active_Object>("_2D_Active_Object")
      .menu("Rays/Active Object")
      .summary("An object that a _2D_Reflection ray switches on and off through two hooks")
      .gap_before(20)
      .field("On_Raycast", &_2D_Active_Object::On_Raycast)
      .describe("hook raised when a tracer's ray starts touching this object")
      .field("On_Raycast_Stop", &_2D_Active_Object::On_Raycast_Stop)
      .describe(
          "hook raised when the ray that lit this object finds no tagged object left on its path")
      .operation("_Invoke", &_2D_Active_Object::_Invoke)
      .operation("_Invoke_Stop", &_2D_Active_Object::_Invoke_Stop);

  // Nothing here connects the operations to a ray: OnRaycast has to be wired into On_Raycast and
  // OnRaycastStop into On_Raycast_Stop on the active object. The clip names in these texts repeat
  // the literals used by the component's code, so the two must change together.
  r.add<Reflection_Example>("Reflection_Example")
      .menu("Rays/Reflection Example")
      .summary(
          "Opens a door and switches a button on while a ray touches the object; wire its "
          "operations into a _2D_Active_Object's hooks")
      .field("door_anim", &Reflection_Example::door_anim)
      .describe(
          "Animation that plays \"door_open\" while the ray touches the object and \"door_close\" "
          "when it leaves")
      .field("button_anim", &Reflection_Example::button_anim)
      .describe(
          "Animation that plays \"button_on\" while the ray touches the object and \"button_off\" "
          "when it leaves")
      .operation("OnRaycast", &Reflection_Example::OnRaycast)
      .operation("OnRaycastStop", &Reflection_Example::OnRaycastStop);

  // Only settings are registered, as the beam is drawn from the gizmo pass. The bounds "0 or more"
  // and "above 0" are given as text, with no range call on these fields.
  r.add<Laser>("Laser")
      .menu("Rays/Laser")
      .summary(
          "Draws, as gizmos while the game runs, a laser beam along the up axis through "
          "\"Mirror\", \"Splitter\" and \"Receiver\" objects")
      .field("maxReflectionCount", &Laser::maxReflectionCount)
      .describe(
          "reflections allowed along one branch of the beam, 0 or more; also spreads the legs' "
          "colours over the hue ramp")
      .field("maxSplitCount", &Laser::maxSplitCount)
      .describe("pass-through splits allowed along one branch at \"Splitter\" objects, 0 or more")
      .field("maxStepDistance", &Laser::maxStepDistance)
      .describe(
          "length of every forward ray query, in world units, above 0; a leg that hits nothing "
          "within it is not drawn");
  // DrawPredictedReflection (private) takes four arguments, more than an operation that a hook
  // can call carries, and draws only inside a gizmo pass, so only the pass itself calls it.
}

}  // namespace p2d::rays
