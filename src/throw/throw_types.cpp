// Registry entries of the throw game code: the throw object, the line trajectory and the
// controller that aims and throws, with their designer fields and operations.
#include "throw/throw_types.h"

#include "platform/physics/rigid_body_2d.h"
#include "platform/render/line_renderer.h"
#include "throw/line_trajectory.h"
#include "throw/throw_object.h"
#include "throw/trajectory_controller.h"

namespace p2d::throwing {

// Each of the three component classes names this function as a friend, which is what lets it take
// pointers to private members such as throwForce, visualizePath and Restart_Scene. The friend
// declarations match only this signature in this namespace, so moving or changing it stops those
// pointers from compiling. Fields and operations are bound through member pointers, while working
// entries are plain text: renaming a working member compiles without complaint and leaves its
// entry stale.
void register_types(Registry& r) {
  // The launch speed follows from throwForce in two stages: with a force of 500, a mass of 2 and a
  // step of 0.02 s, GetForce gives 250 and the body leaves at 5 units/s. The required body is
  // still looked up at run time, and has_body covers an object that lacks one.
  r.add<_2D_Throw_Object>("_2D_Throw_Object")
      .menu("Throw/Throw Object")
      .summary("A rigid body launched along its up axis with a set force, and put back on Reset")
      .requires_component<RigidBody2D>()
      .blank_line()
      .field("throwForce", &_2D_Throw_Object::throwForce)
      .describe(
          "force of the throw along the object's up axis, in kg units/s^2, for one physics step: "
          "the body leaves at throwForce / mass x the step's duration; 0 only releases it")
      .working("rigid", "the rigid body on this object, found at start")
      .working("init_pos", "the world position saved at start or by Save_Pos")
      .working("init_rot", "the Euler angles in degrees saved at start or by Save_Pos")
      .operation("Throw", &_2D_Throw_Object::Throw)
      .operation("GetForce", &_2D_Throw_Object::GetForce)
      .operation("GetDircetion", &_2D_Throw_Object::GetDircetion)
      .operation("GetPoint", &_2D_Throw_Object::GetPoint)
      .operation("Save_Pos", &_2D_Throw_Object::Save_Pos)
      .operation("Reset", &_2D_Throw_Object::Reset);

  // The upper limit of pointCount is the constant at which visualizePath cuts the count, but the
  // description spells out 1000, so a new limit means editing both. With the defaults, 15 points
  // at distance 1 give 14 vertices and a path of about 14 units. point_distance gets no range
  // here; visualizePath itself refuses zero, negative and non-finite values and draws an empty
  // line.
  r.add<_2D_Line_Trajectory>("_2D_Line_Trajectory")
      .menu("Throw/Line Trajectory")
      .summary("Draws the path a throw object would fly, bouncing off colliders on chosen layers")
      .requires_component<LineRenderer>()
      .blank_line()
      .field("pointCount", &_2D_Line_Trajectory::pointCount)
      .range(3, 50)
      .allowed(0, static_cast<float>(_2D_Line_Trajectory::kMaxPointCount))
      .describe(
          "number of simulated points, the launch point included, of which pointCount - 1 are "
          "drawn; 3 to 50 in the editor, 0 to 1000 in a file, below 2 draws nothing")
      .field("point_distance", &_2D_Line_Trajectory::point_distance)
      .describe(
          "length of each simulated step and reach of its ray, in world units, above 0; the path "
          "is about (pointCount - 1) x point_distance long")
      .field("collision_layers", &_2D_Line_Trajectory::collision_layers)
      .describe(
          "layer mask of the colliders that the predicted path bounces off; empty: a pure "
          "ballistic arc")
      .field("Throw_Object", &_2D_Line_Trajectory::Throw_Object)
      .describe(
          "the throw object whose flight is predicted, read by Update_Values; none: the last "
          "launch values read stay")
      .working("pathLine", "the line renderer on this object")
      .working("hitCollider", "the last collider that the latest simulation met, or none")
      .working("direction", "launch direction cached by Update_Values")
      .working("force", "throwForce / mass cached by Update_Values")
      .working("first_point", "launch point cached by Update_Values")
      .working("linePoints", "the simulated points handed to the line")
      .working("calculate", "whether the path is rebuilt at every physics step")
      .operation("Set_Throw_Object", &_2D_Line_Trajectory::Set_Throw_Object)
      .operation("Show", &_2D_Line_Trajectory::Show)
      .operation("Hide", &_2D_Line_Trajectory::Hide)
      .operation("Update_Values", &_2D_Line_Trajectory::Update_Values)
      .operation("visualizePath", &_2D_Line_Trajectory::visualizePath, false);

  // No component is required because the controller works through two references, either of which
  // may be empty. A live ball replaces the trajectory's own Throw_Object at start; an empty one
  // leaves it in place. Space clears update even when there is no ball to throw.
  r.add<Trajectory_Controller>("Trajectory_Controller")
      .menu("Throw/Trajectory Controller")
      .summary("Aims a throw object at the pointer with a live preview; Space throws, R restarts")
      .field("trajectory", &Trajectory_Controller::trajectory)
      .describe(
          "line trajectory that previews the aimed throw: shown at start, fed the aim every frame, "
          "hidden by the throw; none: no preview")
      .field("ball", &Trajectory_Controller::ball)
      .describe(
          "throw object turned toward the pointer while aiming and thrown by Space; none: nothing "
          "is aimed or thrown")
      .working("update", "aiming is active; cleared by the throw")
      .operation("Restart_Scene", &Trajectory_Controller::Restart_Scene, false);
}

}  // namespace p2d::throwing
