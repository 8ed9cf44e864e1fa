/*
 * Evaluates keyframe curves, derives default tangents for keys and draws a curve as text.
 * Evaluation finds its segment by binary search, so it relies on the keys being in time order;
 * nothing here sorts or checks them. The sketch takes one sample per column through the same
 * evaluation that callers use.
 */
#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace p2d {

float Curve::evaluate(float time) const {
  if (keys_.empty()) return 0;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  // `!(time > first.time)` also takes a NaN time to the first key.
  if (!(time > first.time)) return first.value;
  // From here on first.time < time < last.time, so the search below finds neither the beginning
  // nor the end, and both b and the key before it exist.
  if (time >= last.time) return last.value;
  // The segment [a, b) that holds `time`: b is the first key after it.
  const auto after = std::upper_bound(keys_.begin(), keys_.end(), time,
                                      [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *after;
  const Keyframe& a = *(after - 1);
  const float dt = b.time - a.time;  // > 0: a.time <= time < b.time
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt on both.
  // Keys (0, 0) and (2, 4) with tangents 2, at time 1: s = 0.5, and 0 + 0.5 + 2 - 0.5 = 2, on the
  // straight line.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  const float v =
      h00 * a.value + h10 * dt * a.out_tangent + h01 * b.value + h11 * dt * b.in_tangent;
  // Finite keys give a finite value unless huge tangents overflow; then the nearer key holds.
  if (!std::isfinite(v)) return s < 0.5f ? a.value : b.value;
  return v;
}

float Curve::smooth_tangent(const std::vector<Keyframe>& keys, std::size_t index) {
  if (keys.size() < 2 || index >= keys.size()) return 0;
  // At either end the missing neighbour is replaced by the key itself. For (0, 0), (1, 2), (3, 3)
  // the middle key gets 3 / 3 = 1 and the first 2 / 1 = 2.
  const std::size_t lo = index == 0 ? 0 : index - 1;
  const std::size_t hi = index + 1 == keys.size() ? index : index + 1;
  const float dt = keys[hi].time - keys[lo].time;
  if (!(dt > 0)) return 0;
  const float slope = (keys[hi].value - keys[lo].value) / dt;
  return std::isfinite(slope) ? slope : 0;
}

std::vector<std::string> sketch_curve(const Curve& curve, int width, int height) {
  // At least two columns keep the divisor width - 1 above zero; at least two rows keep the labels
  // for the highest and lowest value apart.
  width = std::clamp(width, 2, 200);
  height = std::clamp(height, 2, 50);
  std::vector<std::string> rows;
  if (curve.empty()) {
    rows.emplace_back("(no keys: 0 everywhere)");
    return rows;
  }
  const float t0 = curve.keys().front().time;
  const float t1 = curve.keys().back().time;
  std::vector<float> samples(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const float t =
        t1 > t0 ? t0 + (t1 - t0) * static_cast<float>(i) / static_cast<float>(width - 1) : t0;
    samples[static_cast<std::size_t>(i)] = curve.evaluate(t);
  }
  const auto [lo_it, hi_it] = std::minmax_element(samples.begin(), samples.end());
  const float lo = *lo_it, hi = *hi_it;
  std::vector<std::string> grid(static_cast<std::size_t>(height),
                                std::string(static_cast<std::size_t>(width), ' '));
  for (int i = 0; i < width; ++i) {
    const float v = samples[static_cast<std::size_t>(i)];
    // Row 0 is the top and holds the highest value. With values from 0 to 10 in 5 rows, 7.5 lands
    // on row 1. A flat curve has no range to divide by and takes the middle row.
    const int row =
        hi > lo
            ? static_cast<int>(std::lround((hi - v) / (hi - lo) * static_cast<float>(height - 1)))
            : height / 2;
    grid[static_cast<std::size_t>(std::clamp(row, 0, height - 1))][static_cast<std::size_t>(i)] =
        '*';
  }
  char label[32];
  for (int r = 0; r < height; ++r) {
    label[0] = '\0';
    if (r == 0) std::snprintf(label, sizeof label, "%g", static_cast<double>(hi));
    if (r == height - 1) std::snprintf(label, sizeof label, "%g", static_cast<double>(lo));
    char margin[48];
    std::snprintf(margin, sizeof margin, "%10s |", label);
    rows.push_back(margin + grid[static_cast<std::size_t>(r)]);
  }
  char axis[96];
  std::snprintf(axis, sizeof axis, "%10s  time %g to %g", "", static_cast<double>(t0),
                static_cast<double>(t1));
  rows.emplace_back(axis);
  return rows;
}

}  // namespace p2d
