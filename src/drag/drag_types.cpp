// Registry entries of the pointer-dragging components: the drag manager, the draggable contract
// and its two implementations, with their designer fields and editor presentation.
#include "drag/drag_types.h"

#include "drag/drag_manager.h"
#include "drag/draggable.h"
#include "drag/hinge_drag.h"
#include "drag/kinematic_drag.h"

namespace p2d::drag {

// The drag manager looks draggables up by this contract type, and both implementations below name
// it as their base, so one manager can drive either. In a drag the manager reads Get_Lerp_Speed
// once, before Start_Drag, so a speed changed while the button is held takes effect at the next
// press. Update_Drag is given the point the drag body is moving to in that frame, which can still
// lie short of the pointer. Stop_Drag is not called when the draggable was destroyed during its
// drag.
void register_types(Registry& r) {
  r.add<_2D_IDraggable>("_2D_IDraggable")
      .summary(
          "What the drag manager drives: Get_Lerp_Speed and Start_Drag at a press, Update_Drag "
          "each frame while held, Stop_Drag at the release")
      // Start_Drag takes two arguments (the point and the drag body), more than an operation
      // that a hook can call carries, so only the drag manager and code call it.
      .operation("Update_Drag", &_2D_IDraggable::Update_Drag)
      .operation("Stop_Drag", &_2D_IDraggable::Stop_Drag)
      .operation("Get_Lerp_Speed", &_2D_IDraggable::Get_Lerp_Speed);

  // The manager has no designer fields: its entries are working state, listed by name and text
  // without a member pointer, so the compiler does not notice when a member is renamed and its
  // entry is not. The z of screen_pos is the camera's distance to the plane z = 0 for a camera
  // looking along +z: a camera at z = -10 gives 10. A press replaces rhit_2d even when it hits
  // nothing, while hit_point changes only on a hit, whether or not the collider's object carries a
  // draggable.
  r.add<_2D_Drag_Manager>("_2D_Drag_Manager")
      .menu("Drag/Drag Manager")
      .summary(
          "Drags the draggable under the pointer with the rigid body of its child \"temp_rigid\"; "
          "goes on the camera's object")
      .requires_component<Camera>()
      .working("_camera", "the camera on this object, else the main camera")
      .working("rhit_2d", "the last pick under the pointer")
      .working("screen_pos", "pointer in pixels, z = minus the camera's z")
      .working("world_pos", "screen_pos in the world")
      .working("hit_point", "the last pick's point, z = 0")
      .working("lerp_speed", "the dragged object's Get_Lerp_Speed, read at the press (1 at first)")
      .working("drag_object", "the draggable being dragged, or none")
      .working("temp_rigid_2d", "the rigid body of the child \"temp_rigid\" (the drag body)");

  // Designer fields are bound through member pointers, while the working entries carry only a name
  // and a text. The old_ entries hold what the body, collider and sprite had before the drag, so
  // they mean something only between a start and its stop. lerp_speed counts per rendered frame,
  // not per second: at 0.5, a drag body 8 units from a resting pointer has 4, then 2, then 1 left
  // as it reaches each target, and a higher frame rate closes the gap sooner. sprite_rend is the
  // designer's choice and may stay empty; sp_rend is the renderer that results from it.
  r.add<_2D_Kinematic_Drag>("_2D_Kinematic_Drag")
      .menu("Drag/Kinematic Drag")
      .summary(
          "Carries the body with the pointer, tints it on obstacles and puts it back if dropped "
          "onto one")
      .base<_2D_IDraggable>()
      .requires_component<RigidBody2D>()
      .blank_line()
      .field("snap_center", &_2D_Kinematic_Drag::snap_center)
      .describe(
          "true: the grab offset shrinks toward 0 by lerp_speed each frame, so the body's origin "
          "slides under the drag point; false: the body keeps the point where it was grabbed")
      .field("lerp_speed", &_2D_Kinematic_Drag::lerp_speed)
      .range(0, 1)
      .describe(
          "fraction per rendered frame, 0 to 1, of the drag body's remaining way to the pointer "
          "and of the grab offset's shrinking; 1 puts the drag body on the pointer each frame, 0 "
          "leaves it where the press put it")
      .blank_line()
      .field("collide_layers", &_2D_Kinematic_Drag::collide_layers)
      .describe(
          "layer mask of the colliders that count as obstacles while dragging; empty: nothing is "
          "an obstacle")
      .field("trigger_when_drag", &_2D_Kinematic_Drag::trigger_when_drag)
      .describe(
          "trigger flag of the body's collider for the length of a drag; the collider's own flag "
          "returns at the release")
      .field("drag_color", &_2D_Kinematic_Drag::drag_color)
      .describe(
          "sprite colour, RGBA 0 to 1, while the dragged body touches an obstacle; the sprite's "
          "own colour returns after")
      .header("Optional")
      .field("sprite_rend", &_2D_Kinematic_Drag::sprite_rend)
      .tooltip("if this null , The sprite renderer on this gameobject will be picked")
      .describe("sprite renderer tinted with drag_color; none: the sprite renderer on this object")
      .working("_rigid_2d", "the rigid body on this object")
      .working("coll", "the collider on this object")
      .working("sp_rend", "the renderer tinted: sprite_rend, else the one on this object")
      .working("offset", "drag point minus the body's position at the start of the drag")
      .working("old_freeze_rotation", "rotation freeze before the drag")
      .working("old_trigger", "collider trigger flag before the drag")
      .working("old_kinematic", "kinematic flag before the drag")
      .working("old_position", "position before the drag")
      .working("old_color", "sprite colour before the drag")
      .working("is_collided", "whether the last update touched an obstacle")
      .operation("Update_Drag", &_2D_Kinematic_Drag::Update_Drag)
      .operation("Stop_Drag", &_2D_Kinematic_Drag::Stop_Drag)
      .operation("Get_Lerp_Speed", &_2D_Kinematic_Drag::Get_Lerp_Speed)
      .operation("Init", &_2D_Kinematic_Drag::Init);

  // Here the body hangs from the manager's drag body, which weighs 1000 during a drag so that the
  // load barely slows it. The two slow-down values are divisors, not fractions to remove: a speed
  // of 6 with a divisor of 3 leaves 2, and a divisor between 0 and 1 speeds the body up, 0.5
  // doubling it. Zero cannot divide, hence its own rule in both descriptions. lerp_speed has two
  // uses, the drag body's approach to the pointer and, with snap_center on, the slide of the hinge
  // point, so tuning one changes the other.
  r.add<_2D_Hinge_Drag>("_2D_Hinge_Drag")
      .menu("Drag/Hinge Drag")
      .summary(
          "Hangs the body from the pointer on its hinge joint; it swings and collides, and is "
          "slowed at the release")
      .base<_2D_IDraggable>()
      .requires_component<RigidBody2D>()
      .blank_line()
      .field("no_rotation", &_2D_Hinge_Drag::no_rotation)
      .describe(
          "rotation-freeze flag of the body for the length of a drag; the body's own flag returns "
          "at the release")
      .field("snap_center", &_2D_Hinge_Drag::snap_center)
      .describe(
          "true: the hinge point slides toward the body's centre of mass by lerp_speed each frame, "
          "so the body ends hanging from its centre")
      .field("lerp_speed", &_2D_Hinge_Drag::lerp_speed)
      .range(0, 1)
      .describe(
          "fraction per rendered frame, 0 to 1, of the drag body's remaining way to the pointer "
          "and of the hinge point's slide; 1 puts the drag body on the pointer each frame, 0 "
          "leaves it where the press put it")
      .header("Optional")
      .field("velocity_SlowDown", &_2D_Hinge_Drag::velocity_SlowDown)
      .tooltip("after drag stop , slow down the rigidbody velocity")
      .describe(
          "divisor of the body's linear velocity at the release: 1 keeps it, 2 halves it; 0 keeps "
          "it too (with a warning)")
      .field("ang_velocity_SlowDown", &_2D_Hinge_Drag::ang_velocity_SlowDown)
      .tooltip("after drag stop , slow down the rigidbody angular velocity")
      .describe(
          "divisor of the body's angular velocity at the release: 1 keeps it, 2 halves it; 0 keeps "
          "it too (with a warning)")
      .working("_hinge_j2d", "the hinge joint on this object")
      .working("_rigid_2d", "the rigid body on this object")
      .working("old_freeze_rotation", "rotation freeze before the drag")
      .working("old_kinematic", "kinematic flag before the drag")
      .operation("Update_Drag", &_2D_Hinge_Drag::Update_Drag)
      .operation("Stop_Drag", &_2D_Hinge_Drag::Stop_Drag)
      .operation("Get_Lerp_Speed", &_2D_Hinge_Drag::Get_Lerp_Speed)
      .operation("Init", &_2D_Hinge_Drag::Init);
}

}  // namespace p2d::drag
