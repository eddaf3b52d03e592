// test helpers for the spinners: turns about an axis, and rotations compared as turns
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "platform/math.h"

namespace crowdrun::spintest {

inline Quat turn(Vec3 axis, float degrees) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

// The angle in degrees between two orientations (0 when they are the same).
inline float apart(Quat a, Quat b) {
  const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

inline ::testing::AssertionResult sameRotation(Quat actual, Quat expected, float toleranceDegrees = 0.05f) {
  const float off = apart(actual, expected);
  if (off <= toleranceDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations " << off << " degrees apart";
}

}  // namespace crowdrun::spintest
