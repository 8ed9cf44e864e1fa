// Registry entries of the game's state actions: the 2D shake, scaling by percentage, the 3D box
// collider's size, the camera's viewport rectangle and the list contains-count, with their inputs
// in declaration order, the defaults of their editor reset and their working state.
#include "actions/actions_types.h"

#include "actions/array_list_contains_count.h"
#include "actions/game_object_shake_2d.h"
#include "actions/set_box_collider_size.h"
#include "actions/set_camera_rect.h"
#include "actions/set_scale_by_percentage.h"
#include "platform/state/action_type.h"

namespace p2d::actions {

// Each chain describes one action, and `describe` or `enum_names` applies to the `field` just
// before it, so a line moved within a chain ends up documenting another input. The quoted name and
// the member pointer are separate: the compiler checks only the pointer, and renaming a member
// leaves the string as it was. `working` entries carry no pointer at all, so their names must be
// kept in step with the action's state by hand.
void register_types(Registry& r) {
  using Shake = GameObjectShake2D;
  // The twelve interpolation names carry no numbers, so their order is their only link to the
  // enum's values; a mode inserted in the middle shifts the name of each one after it. The glide
  // input ignores the sign of shakeSpeed: 15 and -15 both give 0.5, and 30 gives 1. loop affects
  // two other entries: lerpFactor drops to 0 so that shakeTime stops counting down, and
  // exitOnFinish is switched off and stays off even if loop is cleared later.
  r.add_action<Shake>("GameObjectShake2D")
      .menu("Effects/Game Object Shake 2D")
      .summary(
          "Shakes an object or a camera in its x-y plane, wobbles its rotation and puts it back "
          "exactly when the shake ends")
      .field("gameObject", &Shake::gameObject)
      .describe("the object shaken; a camera's object shakes the view (in the late-frame pass)")
      .field("setTime", &Shake::setTime)
      .describe("seconds the shake lasts; 0 or less: the pose is put back in the first frame")
      .field("shakeAmount", &Shake::shakeAmount)
      .describe(
          "radius in local units of the random points around the starting position; negative: the "
          "glide modes stand still")
      .field("interpolation", &Shake::interpolation)
      .enum_names({"Off", "Linear", "Quadratic", "EaseIn", "EaseOut", "Smoothstep", "Smootherstep",
                   "DeltaTime", "SimpleSine", "DoubleSine", "DoubleByHalfSine", "Curve"})
      .describe(
          "Off: a fresh random point every frame; the others glide toward random points by a "
          "factor of x = abs(shakeSpeed / 30), Curve by lerpCurve at the remaining time")
      .field("shakeSpeed", &Shake::shakeSpeed)
      .describe("speed of the glide: the interpolation's input is abs(shakeSpeed / 30)")
      .field("lerpCurve", &Shake::lerpCurve)
      .describe(
          "Curve mode: the glide factor (0 to 1) as a function of the remaining seconds of the "
          "shake")
      .field("rotationAmount", &Shake::rotationAmount)
      .describe(
          "starting amplitude of the wobble added (times 0.2) to the rotation's x, y and w; it "
          "falls by the glide factor per second")
      .field("exitOnFinish", &Shake::exitOnFinish)
      .describe(
          "true: the end of the shake sends exit and finishes the action; false: the pose is held "
          "until the state is left")
      .field("exit", &Shake::exit)
      .describe("event sent to this machine when the shake ends with exitOnFinish")
      .field("loop", &Shake::loop)
      .describe(
          "true: shake until the state is left; a looping entry switches exitOnFinish off for "
          "good")
      .working("originalPos", "local x, y on entry: the centre of the random points")
      .working("originalPosFirstPass", "local position on entry, put back at the end")
      .working("newPos", "the point the glide moves toward")
      .working("newPosRot", "local rotation at the start of the current wobble step")
      .working("lerpOn", "glide mode: positions move toward newPos instead of jumping (true)")
      .working("animationCurvebool", "curve mode: the glide factor comes from lerpCurve")
      .working("objTransform", "the transform of the target")
      .working("gameObject2", "the target as resolved on entry")
      .working("shakeTime", "seconds of shake left")
      .working("OriginalRot", "local rotation on entry, put back at the end")
      .working("lerpFactor", "weight of the frame time in the direct countdown: 1, 0 while looping")
      .working("rotation", "whether the wobble runs; switched on by a non-zero rotationAmount")
      .working("rotationIntent", "current wobble amplitude")
      .working("isCamera", "whether the target carries a camera (the late-frame pass shakes it)")
      .working("t", "the glide factor, computed on entry");

  using Scale = SetScaleByPercentage;
  // Percentages refer to originalScale, not to the current scale, which is why everyFrame does not
  // compound: with an entry scale of 2 and x at 50, every frame sets 1 rather than 1, 0.5, 0.25.
  // The two kinds of percentage treat a negative number differently: x at -50 gives -1, a mirrored
  // axis, while a negative global becomes 0 with a warning. An axis set to none takes global, so x
  // at 50 with global at 200 halves x and doubles y and z.
  r.add_action<Scale>("SetScaleByPercentage")
      .menu("Transform/Set Scale By Percentage")
      .summary("Scales an object by percentages of the local scale it had when the state began")
      .field("gameObject", &Scale::gameObject)
      .describe("the object scaled")
      .field("global", &Scale::global)
      .describe(
          "percentage of the entry scale for every axis whose own is none; below 0 it is set to 0 "
          "with a warning")
      .field("x", &Scale::x)
      .describe("percentage of the entry scale on x; none: global; negative mirrors the axis")
      .field("y", &Scale::y)
      .describe("percentage of the entry scale on y; none: global; negative mirrors the axis")
      .field("z", &Scale::z)
      .describe("percentage of the entry scale on z; none: global; negative mirrors the axis")
      .field("everyFrame", &Scale::everyFrame)
      .describe("true: apply again in every frame, always from the entry scale; false: once")
      .field("lateUpdate", &Scale::lateUpdate)
      .describe("true: repeat in the late-frame pass (after every component's frame work)")
      .field("vector", &Scale::vector)
      .describe("output: the local scale set, [x, y, z]")
      .working("originalScale", "local scale on entry")
      .working("go", "the target as resolved on entry");

  using Box = SetBoxColliderSize;
  // The size is built in two layers, vector first and then the single axes over it. A vector of
  // [1, 2, 3] with y at 5 gives [1, 5, 3]; with no vector and only x at 4 the result is [4, 0, 0],
  // so an axis left out is flattened rather than kept at the collider's present size. everyFrame
  // here means the fixed physics step, unlike the camera action below, which repeats per frame. No
  // working state is listed.
  r.add_action<Box>("SetBoxColliderSize")
      .menu("Physics/Set Box Collider Size")
      .summary("Sets the size of an object's 3D box collider, once or in every fixed step")
      .field("gameObject", &Box::gameObject)
      .describe("the object that carries the BoxCollider")
      .field("vector", &Box::vector)
      .describe("size on the three axes in local units; none: start from x, y and z (0 if none)")
      .field("x", &Box::x)
      .describe("size on x in local units; replaces vector's x when set")
      .field("y", &Box::y)
      .describe("size on y in local units; replaces vector's y when set")
      .field("z", &Box::z)
      .describe("size on z in local units; replaces vector's z when set")
      .field("everyFrame", &Box::everyFrame)
      .describe("true: set it again in every fixed physics step while the state is active");

  using CamRect = SetCameraRect;
  // The coordinate names need care: Viewport takes pixels, while Pixel takes the camera's own
  // fractions and passes them through unchanged. Screen takes fractions too, but measures y from
  // the top, so a y of 0.25 is turned into 0.75. As with the shake's modes, the three names match
  // the enum by position only. The leading underscores in _camera and _rect are part of the
  // registered names.
  r.add_action<CamRect>("SetCameraRect")
      .menu("Camera/Set Camera Rect")
      .summary("Sets the part of the screen a camera draws into")
      .field("gameObject", &CamRect::gameObject)
      .describe("the object that carries the Camera")
      .field("rect", &CamRect::rect)
      .describe("[x, y, width, height] in the convention of coordinates")
      .field("coordinates", &CamRect::coordinates)
      .enum_names({"Pixel", "Screen", "Viewport"})
      .describe(
          "Viewport: pixels from the top-left; Screen: fractions with y from the top (1 - y); "
          "Pixel: the camera's own fractions from the bottom-left, unchanged")
      .field("everyFrame", &CamRect::everyFrame)
      .describe("true: set it again in every frame while the state is active")
      .working("_camera", "the camera found on entry")
      .working("_rect", "the last converted rectangle");

  using Contains = ArrayListContainsCount;
  // variable and count are parallel lists joined by index, and the order of variable matters
  // beyond that: its first entry fixes the comparison kind for the whole run, so putting a
  // different kind in front can change the counts of the others. failureEvent covers an item that
  // cannot be read or a list that disappears during the count; a list that is not found on entry
  // sends nothing, and neither does a value that cannot be compared.
  r.add_action<Contains>("ArrayListContainsCount")
      .menu("Lists/Contains Count")
      .summary("Counts, for each value, the items of a list proxy's list equal to it")
      .field("gameObject", &Contains::gameObject)
      .describe("the object that carries the list (a ListProxy)")
      .field("reference", &Contains::reference)
      .describe("reference name of the ListProxy on gameObject; empty: the object's only list")
      .field("variable", &Contains::variable)
      .describe("the values looked for; the first one's kind decides how every value compares")
      .field("count", &Contains::count)
      .describe("outputs: count[i] receives the number of items equal to variable[i]")
      .field("totalArrayCount", &Contains::totalArrayCount)
      .describe("output: the number of items in the list")
      .field("failureEvent", &Contains::failureEvent)
      .describe("event sent when an item cannot be read from the list")
      .working("atIndex", "index of the item compared last; -1 before the first of each value");
}

}  // namespace p2d::actions
