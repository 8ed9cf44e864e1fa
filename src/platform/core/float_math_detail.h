// The two paths behind each function of float_math.h, for the exhaustive checker
// (tools/float_math_check.cpp) and the unit tests; everything else calls float_math.h.
//
// The fast path works in double arithmetic with a relative error below 2^-50 and says whether
// its result is certain: whether every value within 2^-49 of it rounds to the same float. The
// accurate path works in double-double arithmetic (about 2^-100) and always answers; the public
// functions take it only when the fast path is not certain (for one float in 26 million or
// fewer; tan, whose fast path checks 2^-47, one in 8 million).
// Both handle every input, the special ones included.
#pragma once

namespace p2d::float_math_detail {

struct Fast {
  float value;
  bool certain;
};

Fast sin_fast(float x);
float sin_accurate(float x);
Fast cos_fast(float x);
float cos_accurate(float x);
Fast tan_fast(float x);
float tan_accurate(float x);
Fast asin_fast(float x);
float asin_accurate(float x);
Fast acos_fast(float x);
float acos_accurate(float x);
Fast atan_fast(float x);
float atan_accurate(float x);
Fast atan2_fast(float y, float x);
float atan2_accurate(float y, float x);
Fast exp_fast(float x);
float exp_accurate(float x);

}  // namespace p2d::float_math_detail
