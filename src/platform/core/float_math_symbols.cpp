// The C library's float functions, defined by our own (float_math.h), so that every caller in
// the program gets the same bits in every build: Box2D (a shared library natively, whose calls
// of sinf, cosf, sincosf, atan2f and expf the program's own definitions interpose; statically
// linked in the browser build, where these take the place of the C library's), the painter, and
// any code that calls std::sin on a float.
//
// This file is an object library of its own that CMake puts on the link line of every program
// linking p2d_platform (src/platform/CMakeLists.txt): nothing in the program names these
// symbols, so from an archive the linker would leave them out. It includes no standard header,
// so the C library's declarations of these names (noexcept in glibc's, plain in others) are
// never seen.
#include "platform/core/float_math.h"

extern "C" {

float sinf(float x) { return p2d::sin(x); }
float cosf(float x) { return p2d::cos(x); }
void sincosf(float x, float* sin_x, float* cos_x) { p2d::sincos(x, *sin_x, *cos_x); }
float tanf(float x) { return p2d::tan(x); }
float asinf(float x) { return p2d::asin(x); }
float acosf(float x) { return p2d::acos(x); }
float atanf(float x) { return p2d::atan(x); }
float atan2f(float y, float x) { return p2d::atan2(y, x); }
float expf(float x) { return p2d::exp(x); }

}  // extern "C"
