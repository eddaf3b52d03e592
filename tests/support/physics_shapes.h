// test support: shapes and bodies for the physics world's tests, in a line each
#pragma once

#include "platform/physics.h"

namespace crowdrun::testsupport {

inline ShapeDesc box(glm::vec3 halfExtents, glm::vec3 centre = glm::vec3(0.0f)) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = halfExtents;
  s.centre = centre;
  return s;
}

inline ShapeDesc sphere(float radius) {
  ShapeDesc s;
  s.kind = ShapeKind::Sphere;
  s.radius = radius;
  return s;
}

inline ShapeDesc capsule(float radius, float height) {
  ShapeDesc s;
  s.kind = ShapeKind::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

inline BodyDesc body(ShapeDesc shape, BodyKind kind, bool trigger = false) {
  BodyDesc d;
  d.shape = shape;
  d.kind = kind;
  d.trigger = trigger;
  return d;
}

}  // namespace crowdrun::testsupport
