// exact contact tests between the world's shapes: upright or tilted capsules, spheres and boxes
#pragma once

// A shape placed in the world: centre, axes, and its measures. Spheres are capsules whose core
// segment has no length. Distances are signed: negative when the shapes overlap. Boxes have the
// full solver's shape: their edges and corners are rounded by its collision margin (4 cm), which
// is what a round shape meets there; two boxes meet as sharp ones, as they do in the solver.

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

PlacedShape place(const ShapeDesc& shape, glm::vec3 position, glm::quat rotation);
Aabb boundsOf(const PlacedShape& s);
bool overlaps(const Aabb& x, const Aabb& y, float margin);

// The contact between x and y: always filled in; the caller compares `distance` to its margin.
ShapeContact contact(const PlacedShape& x, const PlacedShape& y);

}  // namespace crowdrun::physics_detail
