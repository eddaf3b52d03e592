// engine maths: Euler conversions, look rotation and HSV colours
#include "platform/math.h"

#include <cmath>

namespace crowdrun {

namespace {
// Converts between quaternions and Euler degrees, builds a rotation from a direction, and turns
// HSV into RGB. eulerFromQuat undoes the y * x * z product of quatFromEuler, so the order must
// change in both together. Its angles pass through wrapDegrees, which turns -30 into 330.
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float wrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // Keeps a rounding error just below zero from showing as almost a full turn.
  if (a >= 359.9995f) a = 0.0f;
  return a;
}
}  // namespace

Quat quatFromEuler(Vec3 d) {
  const Quat qx = glm::angleAxis(d.x * kDeg, Vec3{1, 0, 0});
  const Quat qy = glm::angleAxis(d.y * kDeg, Vec3{0, 1, 0});
  const Quat qz = glm::angleAxis(d.z * kDeg, Vec3{0, 0, 1});
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(Quat q) {
  // Inverse of qy * qx * qz: rotation matrix R = Ry Rx Rz.
  q = glm::normalize(q);
  const glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  const float sx = -m[2][1];
  float x, y, z;
  // Near 90 degrees of x, y and z turn about the same axis, so y takes the whole turn and z is 0.
  if (std::fabs(sx) > 0.99999f) {
    x = std::copysign(90.0f, sx);
    y = std::atan2(-m[0][2], m[0][0]) / kDeg;
    z = 0.0f;
  } else {
    x = std::asin(sx) / kDeg;
    y = std::atan2(m[2][0], m[2][2]) / kDeg;
    z = std::atan2(m[0][1], m[1][1]) / kDeg;
  }
  return {wrapDegrees(x), wrapDegrees(y), wrapDegrees(z)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return kIdentity;
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  // `up` parallel to `f` gives no right axis, so z stands in, then x.
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3{0, 0, 1}, f);
  if (glm::length(r) < 1e-6f) r = Vec3{1, 0, 0};
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

Colour colourFromHsv(float h, float s, float v, float a) {
  // Hue wraps: 1.25 becomes 0.25, so `hp` is 1.5 and `x` is half of `c`.
  h = h - std::floor(h);
  const float c = v * s;
  const float hp = h * 6.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  if (hp < 1) {
    r = c;
    g = x;
  } else if (hp < 2) {
    r = x;
    g = c;
  } else if (hp < 3) {
    g = c;
    b = x;
  } else if (hp < 4) {
    g = x;
    b = c;
  } else if (hp < 5) {
    r = x;
    b = c;
  } else {
    r = c;
    b = x;
  }
  const float m = v - c;
  return {r + m, g + m, b + m, a};
}

}  // namespace crowdrun
