// Registry entries of the depth-sorted ray query's demonstration component. _2D_Zorvane itself
// is a static class with no instances, so it has no entry.
#include "rays/rays_types.h"
#include "rays/sorting_raycast_example.h"

namespace p2d::rays {

void register_sorting_types(Registry& r) {
  r.add<Sorting_Raycast_Example>("Sorting_Raycast_Example")
      .menu("Rays/Sorting Raycast Example")
      .summary(
          "Enlarges the top-drawn sprite under the pointer while it is held; a button "
          "shuffles the order of three sprites")
      .field("random_btn", &Sorting_Raycast_Example::random_btn)
      .describe("UI button whose click gives the three sprites a new random order in their layer")
      .field("sprite_rends", &Sorting_Raycast_Example::sprite_rends)
      .describe(
          "the three demo sprites, entries 0 to 2, each with a collider on its object on layer 0")
      .field("text_meshes", &Sorting_Raycast_Example::text_meshes)
      .describe(
          "one text label per sprite, entries 0 to 2, showing \"Sorting order - \" and that "
          "sprite's order")
      .working("random", "the six orderings of 0, 1 and 2, row by row")
      .working("selected_collider",
               "the collider picked by the latest pointer press, until the "
               "release")
      .operation("Randomize", &Sorting_Raycast_Example::Randomize, false);
}

}  // namespace p2d::rays
