// The float maths of every build: sine, cosine, tangent, their inverses and the exponential,
// correctly rounded (the float nearest the exact value, ties to even) for every input, computed in
// double arithmetic of our own. Native builds, sanitizer builds and the browser build get the same
// bits, whatever the C library or the processor (glibc picks FMA variants at run time), and the
// same bits as a compiler folding a call with constant arguments.
//
// The engine and the game call these on every path that reaches a pose or the trace. The C
// library's names (sinf, cosf, sincosf, tanf, asinf, acosf, atanf, atan2f, expf) are defined as
// well, in float_math.cpp, which every program that links p2d_platform contains: Box2D's calls
// reach these functions too (docs/engine.md, "Float maths").
//
// The default rounding mode (to nearest) is assumed. NaN inputs come back as quiet NaNs with
// their payload; an argument outside the domain (sin of an infinity, asin of 2) gives the
// positive quiet NaN and sets errno to EDOM; exp sets ERANGE when the result overflows to
// infinity or underflows to 0. Floating-point exception flags are not raised.
//
// No standard header is included here: float_math.cpp defines the C names and must not see the
// C library's declarations of them.
#pragma once

namespace p2d {

float sin(float x);
float cos(float x);
// sin and cos of x from one argument reduction; the same bits as sin(x) and cos(x).
void sincos(float x, float& sin_x, float& cos_x);
float tan(float x);
// In [-pi/2, pi/2] (rounded); NaN outside [-1, 1].
float asin(float x);
// In [0, pi] (rounded); NaN outside [-1, 1].
float acos(float x);
float atan(float x);
// The angle of the point (x, y) from the +x axis, in [-pi, pi] (rounded), with the C library's
// results for zeros and infinities (atan2(+0, -0) = pi, atan2(-0, +0) = -0, ...).
float atan2(float y, float x);
float exp(float x);

}  // namespace p2d
