// exact contact tests between the world's shapes: upright or tilted capsules, spheres and boxes
#include "platform/physics/narrowphase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace crowdrun::physics_detail {

namespace {

constexpr float kTiny = 1e-7f;

glm::vec3 unitOrUp(glm::vec3 fallback) {
  const float len = glm::length(fallback);
  return len > kTiny ? fallback / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Closest points of segments p1-q1 and p2-q2 (either may have no length).
void closestOnSegments(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2, glm::vec3& c1, glm::vec3& c2) {
  const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0.0f, t = 0.0f;
  if (a <= kTiny && e <= kTiny) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > kTiny * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

// Signed distance from a point to a box centred at the origin, in the box's frame.
float boxDistance(glm::vec3 p, glm::vec3 half) {
  const glm::vec3 q = glm::abs(p) - half;
  const float outside = glm::length(glm::max(q, glm::vec3(0.0f)));
  const float inside = std::min(std::max({q.x, q.y, q.z}), 0.0f);
  return outside + inside;
}

// The distance above at p, and its outward direction there (its gradient).
float boxDistance(glm::vec3 p, glm::vec3 half, glm::vec3& direction) {
  const glm::vec3 q = glm::abs(p) - half;
  const glm::vec3 sign(p.x < 0.0f ? -1.0f : 1.0f, p.y < 0.0f ? -1.0f : 1.0f, p.z < 0.0f ? -1.0f : 1.0f);
  const glm::vec3 out = glm::max(q, glm::vec3(0.0f));
  // Straight above or below a face (a body standing on the ground): the length is that one
  // component, which is what the square root of its square gives back in floating point too
  // (for squares well inside the normal range), and the direction is the face's, zeros signed
  // as the division below leaves them.
  const bool oneAxis = out.x == 0.0f && out.z == 0.0f && out.y > 1e-6f && out.y < 1e6f;
  const float len = oneAxis ? out.y : glm::length(out);
  const float inside = std::min(std::max({q.x, q.y, q.z}), 0.0f);
  if (oneAxis) {
    direction = glm::vec3(sign.x * out.x, sign.y, sign.z * out.z);
  } else if (len > kTiny) {
    direction = sign * out / len;
  } else {
    int k = 0;
    if (q.y > q[k]) k = 1;
    if (q.z > q[k]) k = 2;
    direction = glm::vec3(0.0f);
    direction[k] = sign[k];
  }
  return len + inside;
}

// The point of segment a-b (box frame) deepest in or nearest to the box. The signed distance is
// convex along the segment; when the segment runs along one of the box's axes, the point is the
// one nearest the centre's plane across that axis, otherwise a golden-section search finds it.
glm::vec3 nearestOnSegmentToBox(glm::vec3 a, glm::vec3 b, glm::vec3 half) {
  const glm::vec3 d = b - a;
  const float len2 = glm::dot(d, d);
  if (len2 <= kTiny) return a;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    if (std::abs(d[i]) <= 1e-6f * std::abs(d[k]) && std::abs(d[j]) <= 1e-6f * std::abs(d[k]))
      return a + d * std::clamp(-a[k] / d[k], 0.0f, 1.0f);
  }
  constexpr float kGolden = 0.618033988749895f;
  float lo = 0.0f, hi = 1.0f;
  float m1 = hi - kGolden * (hi - lo), m2 = lo + kGolden * (hi - lo);
  float f1 = boxDistance(a + d * m1, half), f2 = boxDistance(a + d * m2, half);
  for (int it = 0; it < 48; ++it) {
    if (f1 < f2) {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - kGolden * (hi - lo);
      f1 = boxDistance(a + d * m1, half);
    } else {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + kGolden * (hi - lo);
      f2 = boxDistance(a + d * m2, half);
    }
  }
  float best = 0.5f * (lo + hi);
  float bestD = boxDistance(a + d * best, half);
  for (float end : {0.0f, 1.0f}) {
    const float e = boxDistance(a + d * end, half);
    if (e < bestD) {
      bestD = e;
      best = end;
    }
  }
  return a + d * best;
}

ShapeContact roundRound(const PlacedShape& x, const PlacedShape& y) {
  const glm::vec3 ax = x.axes[1] * x.halfCore, ay = y.axes[1] * y.halfCore;
  glm::vec3 cx, cy;
  closestOnSegments(x.centre - ax, x.centre + ax, y.centre - ay, y.centre + ay, cx, cy);
  const glm::vec3 between = cx - cy;
  const float len = glm::length(between);
  ShapeContact c;
  c.normal = len > kTiny ? between / len : unitOrUp(x.centre - y.centre);
  c.distance = len - x.radius - y.radius;
  c.point = 0.5f * ((cx - c.normal * x.radius) + (cy + c.normal * y.radius));
  return c;
}

// An unturned box (the ground, most of the track) needs no change of frame.
ShapeContact roundBox(const PlacedShape& x, const PlacedShape& box) {
  const glm::vec3 ax = x.axes[1] * x.halfCore;
  glm::vec3 a = x.centre - ax - box.centre, b = x.centre + ax - box.centre;
  if (!box.aligned) {
    const glm::mat3 toLocal = glm::transpose(box.axes);
    a = toLocal * a;
    b = toLocal * b;
  }
  const glm::vec3 core = box.half - glm::vec3(box.rounding);
  const glm::vec3 p = nearestOnSegmentToBox(a, b, core);
  glm::vec3 direction;
  const float sd = boxDistance(p, core, direction) - box.rounding;
  ShapeContact c;
  c.normal = box.aligned ? direction : box.axes * direction;
  c.distance = sd - x.radius;
  const glm::vec3 pw = box.centre + (box.aligned ? p : box.axes * p);
  c.point = 0.5f * ((pw - c.normal * x.radius) + (pw - c.normal * sd));
  return c;
}

// Separating axes of two boxes; the distance is the largest gap (or smallest overlap) along them.
ShapeContact boxBox(const PlacedShape& x, const PlacedShape& y) {
  const glm::vec3 t = x.centre - y.centre;
  ShapeContact c;
  c.distance = -INFINITY;
  auto tryAxis = [&](glm::vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-5f) return;
    axis /= len;
    float rx = 0.0f, ry = 0.0f;
    for (int i = 0; i < 3; ++i) {
      rx += x.half[i] * std::abs(glm::dot(x.axes[i], axis));
      ry += y.half[i] * std::abs(glm::dot(y.axes[i], axis));
    }
    const float along = glm::dot(t, axis);
    const float gap = std::abs(along) - rx - ry;
    if (gap > c.distance) {
      c.distance = gap;
      c.normal = along < 0.0f ? -axis : axis;
    }
  };
  for (int i = 0; i < 3; ++i) tryAxis(x.axes[i]);
  // Two unturned boxes (a volume on the ground, most of the track): every other axis is one of
  // these three again, or none, and gives the same gap, which does not replace the first one.
  if (!(x.aligned && y.aligned)) {
    for (int i = 0; i < 3; ++i) tryAxis(y.axes[i]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) tryAxis(glm::cross(x.axes[i], y.axes[j]));
  }
  // The point: y's centre carried to its face along the normal, then halfway across the gap.
  float ry = 0.0f;
  for (int i = 0; i < 3; ++i) ry += y.half[i] * std::abs(glm::dot(y.axes[i], c.normal));
  const glm::vec3 onY = y.centre + c.normal * (glm::dot(t, c.normal) >= 0.0f ? ry : -ry);
  const glm::vec3 lateral = t - c.normal * glm::dot(t, c.normal);
  c.point = onY + 0.5f * lateral + c.normal * (0.5f * c.distance);
  return c;
}

}  // namespace

bool overlaps(const Aabb& x, const Aabb& y, float margin) {
  return x.lo.x <= y.hi.x + margin && y.lo.x <= x.hi.x + margin && x.lo.y <= y.hi.y + margin &&
         y.lo.y <= x.hi.y + margin && x.lo.z <= y.hi.z + margin && y.lo.z <= x.hi.z + margin;
}

ShapeContact contactByTheGeneralTests(const PlacedShape& x, const PlacedShape& y) {
  if (!x.box && !y.box) return roundRound(x, y);
  if (!x.box) return roundBox(x, y);
  if (!y.box) {
    ShapeContact c = roundBox(y, x);
    c.normal = -c.normal;
    return c;
  }
  return boxBox(x, y);
}

}  // namespace crowdrun::physics_detail
