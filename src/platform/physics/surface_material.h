// A physics material: the surface values that colliders share. Friction mixes as the square root
// of the product of both colliders' values, bounciness as the larger of the two.
#pragma once

#include <string>

namespace p2d {

struct SurfaceMaterial {
  std::string name;
  /// Friction coefficient, 0 or more. Default 0.4.
  float friction = 0.4f;
  /// Bounciness (restitution), 0 (none) to 1 (elastic). Default 0.
  float bounciness = 0;
};

}  // namespace p2d
