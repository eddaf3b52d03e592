// exact shape tests of the physics fast path: two unturned boxes
#include "platform/physics/narrowphase.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace crowdrun::physics_detail {
namespace {

PlacedShape placedBox(glm::vec3 half, glm::vec3 position, glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.halfExtents = half;
  return place(d, position, rotation);
}

// Bit for bit, zeros' signs included: the reports carry these numbers on.
void expectSameBits(float a, float b, const std::string& what) {
  EXPECT_TRUE(a == b && std::signbit(a) == std::signbit(b)) << what << ": " << a << " against " << b;
}

// Two unturned boxes are measured along the world's three axes only; the result must be the one
// the test along all fifteen axes gives, bit for bit, ties between axes included (the first axis
// keeps them), for boxes apart, touching and sunk into each other.
TEST(BoxBox, UnturnedBoxesMeasureAsAlongEveryAxis) {
  struct Case {
    const char* name;
    glm::vec3 halfX, halfY, offset;  // offset: x's centre from y's
    glm::quat rotationX;
  };
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat halfTurnOfNothing(-1.0f, 0.0f, 0.0f, 0.0f);  // no turn, written the other way
  const Case cases[] = {
      {"standing on the ground", {0.6f, 1.0f, 2.6f}, {5.0f, 0.5f, 40.0f}, {1.3f, 1.5f, 7.25f}, none},
      {"sunk into the ground", {0.6f, 1.0f, 2.6f}, {5.0f, 0.5f, 40.0f}, {-2.0f, 1.4f, -3.0f}, none},
      {"above the ground", {0.5f, 0.5f, 0.5f}, {5.0f, 0.5f, 40.0f}, {0.0f, 12.5f, -12.0f}, none},
      {"side by side", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {2.25f, 0.1f, -0.3f}, none},
      {"corner to corner, a tie", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {2.5f, 2.5f, 2.5f}, none},
      {"corner to corner, sunk", {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {-1.25f, 0.0f, 1.25f}, none},
      {"one inside the other", {0.2f, 0.2f, 0.2f}, {3.0f, 3.0f, 3.0f}, {0.1f, -0.2f, 0.3f}, none},
      {"same centre", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, none},
      {"negative zero offsets", {1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {-0.0f, -3.0f, -0.0f}, none},
      {"written as a half turn", {0.4f, 1.0f, 0.4f}, {5.0f, 0.5f, 40.0f}, {0.75f, 1.49f, 3.0f}, halfTurnOfNothing},
  };
  for (const Case& c : cases) {
    const PlacedShape x = placedBox(c.halfX, glm::vec3(3.0f, 0.0f, 100.0f) + c.offset, c.rotationX);
    const PlacedShape y = placedBox(c.halfY, glm::vec3(3.0f, 0.0f, 100.0f));
    ASSERT_TRUE(x.aligned && y.aligned) << c.name;
    // The same boxes, taken for turned ones: every axis is tried.
    PlacedShape yTurned = y;
    yTurned.aligned = false;
    const ShapeContact fast = contact(x, y);
    const ShapeContact full = contact(x, yTurned);
    expectSameBits(fast.distance, full.distance, std::string(c.name) + " distance");
    for (int i = 0; i < 3; ++i) {
      expectSameBits(fast.normal[i], full.normal[i], std::string(c.name) + " normal");
      expectSameBits(fast.point[i], full.point[i], std::string(c.name) + " point");
    }
  }
}

// What the measure is, on boxes whose answer is known: the widest gap along an axis, the normal
// pointing from the second box to the first, and the point halfway across the gap.
TEST(BoxBox, UnturnedBoxesGapNormalAndPoint) {
  const PlacedShape ground = placedBox({5.0f, 0.5f, 40.0f}, {0.0f, 0.0f, 0.0f});
  const ShapeContact above = contact(placedBox({0.5f, 0.5f, 0.5f}, {1.0f, 2.0f, 3.0f}), ground);
  EXPECT_FLOAT_EQ(above.distance, 1.0f);
  EXPECT_EQ(above.normal, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(above.point.y, 1.0f);

  const ShapeContact sunk = contact(ground, placedBox({0.5f, 0.5f, 0.5f}, {-5.25f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(sunk.distance, -0.25f);
  EXPECT_EQ(sunk.normal, glm::vec3(1.0f, 0.0f, 0.0f));

  // Apart more along z than along x: the wider gap is the distance.
  const ShapeContact apart =
      contact(placedBox({1.0f, 1.0f, 1.0f}, {2.5f, 0.0f, -4.0f}), placedBox({1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(apart.distance, 2.0f);
  EXPECT_EQ(apart.normal, glm::vec3(0.0f, 0.0f, -1.0f));
}

}  // namespace
}  // namespace crowdrun::physics_detail
