// exact contact tests between the world's shapes: upright or tilted capsules, spheres and boxes
#pragma once

// A shape placed in the world: centre, axes, and its measures. Spheres are capsules whose core
// segment has no length. Distances are signed: negative when the shapes overlap. Boxes have the
// full solver's shape: their edges and corners are rounded by its collision margin (4 cm), which
// is what a round shape meets there; two boxes meet as sharp ones, as they do in the solver.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/physics.h"

namespace crowdrun::physics_detail {

struct PlacedShape {
  bool box = false;
  bool aligned = true;  // axes are the world's (no turn at all)
  glm::vec3 centre{0.0f};
  glm::mat3 axes{1.0f};   // columns: the shape's local x, y, z in world space
  glm::vec3 half{0.0f};   // box half extents
  float rounding = 0.0f;  // box: edges and corners rounded by this radius, as the solver has them
  float radius = 0.0f;    // sphere, capsule
  float halfCore = 0.0f;  // capsule: half the length of the segment between the caps' centres
};

struct Aabb {
  glm::vec3 lo{0.0f}, hi{0.0f};
};

struct ShapeContact {
  float distance = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit, from the second shape towards the first
  glm::vec3 point{0.0f};               // halfway between the two surfaces' nearest points
};

// The box rounding of every box, as the solver has it.
inline constexpr float kBoxRounding = 0.04f;

// (In the header, with the box around it: the step places every moving body.)
inline PlacedShape place(const ShapeDesc& shape, glm::vec3 position, glm::quat rotation) {
  PlacedShape s;
  // No turn at all (most bodies, every step): the axes are the world's, as the general case
  // would find them.
  const bool identity = rotation.w == 1.0f && std::bit_cast<std::uint32_t>(rotation.x) == 0u &&
                        std::bit_cast<std::uint32_t>(rotation.y) == 0u &&
                        std::bit_cast<std::uint32_t>(rotation.z) == 0u;
  if (identity) {
    s.axes = glm::mat3(1.0f);
    s.aligned = true;
  } else {
    s.axes = glm::mat3_cast(glm::normalize(rotation));
    s.aligned = s.axes == glm::mat3(1.0f);
  }
  s.centre = position + s.axes * shape.centre;
  switch (shape.kind) {
    case ShapeKind::Box:
      s.box = true;
      s.half = glm::max(shape.halfExtents, glm::vec3(1e-4f));
      s.rounding = std::min({kBoxRounding, s.half.x, s.half.y, s.half.z});
      break;
    case ShapeKind::Sphere: s.radius = std::max(shape.radius, 1e-4f); break;
    case ShapeKind::Capsule:
      s.radius = std::max(shape.radius, 1e-4f);
      s.halfCore = std::max(0.5f * shape.height - s.radius, 0.0f);
      break;
  }
  return s;
}

inline Aabb boundsOf(const PlacedShape& s) {
  glm::vec3 extent;
  if (s.box) {
    for (int i = 0; i < 3; ++i)
      extent[i] =
          std::abs(s.axes[0][i]) * s.half.x + std::abs(s.axes[1][i]) * s.half.y + std::abs(s.axes[2][i]) * s.half.z;
  } else {
    extent = glm::abs(s.axes[1]) * s.halfCore + glm::vec3(s.radius);
  }
  return {s.centre - extent, s.centre + extent};
}

bool overlaps(const Aabb& x, const Aabb& y, float margin);

// The contact between x and y without the shortcut below, which contact() takes where it can.
ShapeContact contactByTheGeneralTests(const PlacedShape& x, const PlacedShape& y);

// A round shape whose core runs straight up and down (a standing member) over or under a face
// of an unturned box (the ground, most of the track): the steps the general test of a round
// shape against a box takes there and no others, in the same order, so the same numbers (1e-7 is
// its threshold for a core of no length). False elsewhere.
inline bool roundOverFace(const PlacedShape& x, const PlacedShape& box, ShapeContact& c) {
  if (!box.aligned) return false;
  const glm::vec3 ax = x.axes[1] * x.halfCore;
  const glm::vec3 a = x.centre - ax - box.centre, b = x.centre + ax - box.centre;
  const glm::vec3 d = b - a;
  if (d.x != 0.0f || d.z != 0.0f) return false;
  // The point of the core nearest the box: along the box's y axis, so the one nearest its
  // centre's height (a sphere's centre).
  const glm::vec3 p = glm::dot(d, d) <= 1e-7f ? a : a + d * std::clamp(-a.y / d.y, 0.0f, 1.0f);
  const glm::vec3 core = box.half - glm::vec3(box.rounding);
  const glm::vec3 q = glm::abs(p) - core;
  const glm::vec3 out = glm::max(q, glm::vec3(0.0f));
  // Straight over or under the face, neither touching it nor far off.
  if (!(out.x == 0.0f && out.z == 0.0f && out.y > 1e-6f && out.y < 1e6f)) return false;
  const float inside = std::min(std::max({q.x, q.y, q.z}), 0.0f);
  c.normal =
      glm::vec3((p.x < 0.0f ? -1.0f : 1.0f) * out.x, p.y < 0.0f ? -1.0f : 1.0f, (p.z < 0.0f ? -1.0f : 1.0f) * out.z);
  const float sd = (out.y + inside) - box.rounding;
  c.distance = sd - x.radius;
  const glm::vec3 pw = box.centre + p;
  c.point = 0.5f * ((pw - c.normal * x.radius) + (pw - c.normal * sd));
  return true;
}

// The contact between x and y: always filled in; the caller compares `distance` to its margin.
// (In the header: the step meets every standing body with the ground.)
inline ShapeContact contact(const PlacedShape& x, const PlacedShape& y) {
  ShapeContact c;
  if (x.box != y.box && roundOverFace(x.box ? y : x, x.box ? x : y, c)) {
    if (x.box) c.normal = -c.normal;
    return c;
  }
  return contactByTheGeneralTests(x, y);
}

}  // namespace crowdrun::physics_detail
