// Frame and physics time of a scene.
#pragma once

namespace p2d {

struct Time {
  // Duration of the current rendered frame in seconds; inside a fixed physics step, the step's
  // duration.
  float delta = 0;
  // Duration of one fixed physics step in seconds (the scene's setting, default 0.02).
  float fixed_delta = 0.02f;
  // Seconds since the scene was loaded, at the start of the current frame: 0 in the first frame.
  double since_load = 0;
  // Rendered frames completed before the current one.
  long frame = 0;
  // Fixed physics steps completed.
  long fixed_steps = 0;
  bool in_fixed_step = false;
};

}  // namespace p2d
