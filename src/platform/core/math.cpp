// Quaternion and colour conversions; everything else in math.h is inline. The sines, cosines
// and arc tangents are float_math.h's, so that poses and the trace's Euler angles have the same
// bits in every build.
#include "platform/core/math.h"

#include "platform/core/float_math.h"

#include <algorithm>

namespace p2d {

Vec2 Vec2::normalized() const {
  const float len = length();
  if (len <= 1e-5f) return {};
  return {x / len, y / len};
}

Vec3 Vec3::normalized() const {
  const float len = length();
  if (len <= 1e-5f) return {};
  return {x / len, y / len, z / len};
}

Quat Quat::from_axis_angle(Vec3 axis, float radians) {
  const Vec3 a = axis.normalized();
  // normalized() returns zero for an axis of length 1e-5 or less, so an axis without a usable
  // direction gives no rotation.
  if (a.length_squared() == 0) return identity();
  float s, c;
  sincos(radians * 0.5f, s, c);
  return {a.x * s, a.y * s, a.z * s, c};
}

Quat Quat::from_angle_z(float radians) {
  float s, c;
  sincos(radians * 0.5f, s, c);
  return {0, 0, s, c};
}

Quat Quat::from_euler_degrees(Vec3 d) {
  const Quat qx = from_axis_angle({1, 0, 0}, d.x * kDegToRad);
  const Quat qy = from_axis_angle({0, 1, 0}, d.y * kDegToRad);
  const Quat qz = from_angle_z(d.z * kDegToRad);
  // The rightmost factor acts on a vector first, so this order turns about z, then x, then y;
  // euler_degrees() inverts exactly this product.
  return qy * qx * qz;
}

Quat Quat::from_to(Vec3 from, Vec3 to) {
  const Vec3 f = from.normalized();
  const Vec3 t = to.normalized();
  if (f.length_squared() == 0 || t.length_squared() == 0) return identity();
  const float c = dot(f, t);
  if (c < -0.999999f) {
    // Opposite directions: turn half a circle about any axis perpendicular to `from`.
    Vec3 axis = cross({1, 0, 0}, f);
    // When `from` lies along x, the first cross product vanishes, so y serves instead.
    if (axis.length_squared() < 1e-6f) axis = cross({0, 1, 0}, f);
    return from_axis_angle(axis, kPi);
  }
  const Vec3 axis = cross(f, t);
  // The cross product has length sin(a) and w is 1 + cos(a), which normalise to the sine and
  // cosine of a/2. From x to y: (0, 0, 1, 1) becomes (0, 0, 0.707, 0.707), a quarter turn about z.
  return Quat(axis.x, axis.y, axis.z, 1.0f + c).normalized();
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
  const Vec3 u{x, y, z};
  // Expands q * v * inverse(q) for a unit quaternion; another length gives a wrong result, as
  // nothing is normalised here.
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::inverse() const {
  const float n = dot(*this, *this);
  if (n <= 0) return identity();
  return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::normalized() const {
  const float n = std::sqrt(dot(*this, *this));
  // A NaN length fails the first comparison, so the finite test is what catches it.
  if (n <= 1e-12f || !std::isfinite(n)) return identity();
  return {x / n, y / n, z / n, w / n};
}

namespace {
float wrap_degrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative angle such as -1e-6 rounds to 360 itself, which must become 0 to
  // stay below 360.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

Vec3 Quat::euler_degrees() const {
  // Inverse of q = qy * qx * qz.
  const Quat q = normalized();
  // Rounding can push the sine just past 1, where asin would give NaN.
  const float sin_x = clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  float ex, ey, ez;
  // With x at 90 or -90 degrees, y and z turn about the same line, so only their combination is
  // defined: z becomes 0 and y takes the whole turn.
  if (std::fabs(sin_x) > 0.99999f) {
    ex = std::copysign(kPi / 2, sin_x);
    ey = atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  } else {
    ex = asin(sin_x);
    ey = atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {wrap_degrees(ex * kRadToDeg), wrap_degrees(ey * kRadToDeg), wrap_degrees(ez * kRadToDeg)};
}

float Quat::angle_z() const {
  const Vec3 r = rotate(Vec3{1, 0, 0});
  return atan2(r.y, r.x);
}

Quat nlerp(Quat a, Quat b, float t) {
  const float u = clamp01(t);
  // q and -q are the same rotation; flipping b's sign when the dot product is negative keeps the
  // blend on the shorter arc.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u,
              a.w + (b.w - a.w) * u)
      .normalized();
}

Color Color::from_hsv(float h, float s, float v, float a) {
  h = h - std::floor(h);
  s = clamp01(s);
  v = clamp01(v);
  const float h6 = h * 6.0f;
  // A tiny negative hue can wrap to exactly 1, making h6 equal 6; the remainder brings it back to
  // sector 0.
  const int i = static_cast<int>(std::floor(h6)) % 6;
  const float f = h6 - std::floor(h6);
  // Within a sector one channel stays at v, one at p, and the third falls as q or rises as t. Hue
  // 0.25 at full s and v: h6 = 1.5, sector 1, f = 0.5, giving (0.5, 1, 0).
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, a};
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    default:
      return {v, p, q, a};
  }
}

}  // namespace p2d
