// A curve: a float function of a float, edited by designers as keyframes (time, value, in and
// out tangents) and evaluated as cubic Hermite segments between neighbouring keys. State
// machines keep curves in variables and action inputs; scene files store their keys.
//
// Evaluation, as designers rely on it:
// - no keys: 0 everywhere; one key: its value everywhere;
// - before the first key (and for a NaN time): the first key's value; at and after the last key:
//   the last key's value. The first key's in tangent and the last key's out tangent therefore
//   never change a result;
// - between keys a and b: the Hermite cubic through (a.time, a.value) and (b.time, b.value) that
//   leaves a with slope a.out_tangent and reaches b with slope b.in_tangent (value units per
//   second of curve time);
// - two keys at the same time are a jump: before that time the curve comes from the left
//   segment, at it and after it from the right one.
#pragma once

#include <string>
#include <vector>

namespace p2d {

struct Keyframe {
  float time = 0;
  float value = 0;
  float in_tangent = 0;   // slope arriving at the key
  float out_tangent = 0;  // slope leaving the key
  constexpr bool operator==(const Keyframe&) const = default;
};

class Curve {
 public:
  Curve() = default;
  // Keys in time order (times may repeat, never decrease); every number finite.
  explicit Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}

  const std::vector<Keyframe>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }
  bool operator==(const Curve&) const = default;

  float evaluate(float time) const;

  // The slope a key takes when its file gives only [time, value]: towards its neighbours, the
  // difference of their values over the difference of their times; the first and the last key
  // take the slope of their one segment, so two keys make a straight line. 0 for a single key
  // and where neighbours share a time.
  static float smooth_tangent(const std::vector<Keyframe>& keys, std::size_t index);

 private:
  std::vector<Keyframe> keys_;
};

// The curve drawn in text, `width` columns by `height` rows, over its keys' time span, with the
// value range in the left margin: how `puzzle2d components` shows a curve.
std::vector<std::string> sketch_curve(const Curve& curve, int width = 32, int height = 5);

}  // namespace p2d
