// exact shape tests of the physics fast path: two unturned boxes, and a standing body over a box's
// face, each against the general test's numbers
#include "platform/physics/narrowphase.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

ShapeDesc capsuleDesc(float radius, float height) {
  ShapeDesc d;
  d.kind = ShapeKind::Capsule;
  d.radius = radius;
  d.height = height;
  return d;
}
ShapeDesc sphereDesc(float radius) {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = radius;
  return d;
}
ShapeDesc boxDesc(glm::vec3 half) {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.halfExtents = half;
  return d;
}

bool sameBits(float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); }
bool sameBits(glm::vec3 x, glm::vec3 y) { return sameBits(x.x, y.x) && sameBits(x.y, y.y) && sameBits(x.z, y.z); }

testing::AssertionResult sameContact(const PlacedShape& x, const PlacedShape& y) {
  const ShapeContact fast = contact(x, y), general = contactByTheGeneralTests(x, y);
  if (sameBits(fast.distance, general.distance) && sameBits(fast.normal, general.normal) &&
      sameBits(fast.point, general.point))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "round at (" << x.centre.x << ", " << x.centre.y << ", " << x.centre.z
                                     << ") box at (" << y.centre.x << ", " << y.centre.y << ", " << y.centre.z
                                     << "): distance " << fast.distance << " vs " << general.distance << ", normal y "
                                     << fast.normal.y << " vs " << general.normal.y;
}

// Members standing on the ground and on raised boxes, over the middle of a face, over its rounded
// edge and just past it, sunk into it, under it, half inside; spheres the same; a member turned a
// little (not straight up) and a turned box, where the general test answers.
TEST(Narrowphase, StandingShapesOverBoxFacesMeetThemAsTheGeneralTestSays) {
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  const std::vector<ShapeDesc> rounds = {capsuleDesc(0.35f, 2.0f), capsuleDesc(0.5f, 1.0f), sphereDesc(0.3f),
                                         capsuleDesc(0.25f, 3.5f)};
  struct Box {
    glm::vec3 half, centre;
    glm::quat rotation;
  };
  const std::vector<Box> boxes = {
      {{8.0f, 0.25f, 100000.0f}, {0.0f, -0.25f, 99000.0f}, identity},  // a long ground
      {{2.0f, 1.5f, 0.5f}, {1.0f, 1.0f, 40.0f}, identity},             // a barrier
      {{0.02f, 0.5f, 0.6f}, {-3.0f, 0.5f, 7.0f}, identity},            // thinner than its rounding
      {{1.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}, glm::angleAxis(0.3f, glm::vec3(0.0f, 1.0f, 0.0f))}};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const Box& b : boxes) {
    const PlacedShape box = place(boxDesc(b.half), b.centre, b.rotation);
    for (const ShapeDesc& r : rounds) {
      const float reach = 0.5f * r.height + r.radius;
      std::vector<glm::vec3> at;
      // Resting on top, touching within a hair, sunk, floating above, hanging under.
      for (float lift : {0.0f, 0.001f, -0.004f, -0.02f, 0.3f, -reach - b.half.y * 2.0f})
        for (float across : {0.0f, -0.0f, 0.5f, -0.999f, 1.0f, 1.01f, 1.2f})
          at.push_back(b.centre + glm::vec3(across * b.half.x, b.half.y + lift + reach, across * 0.7f * b.half.z));
      // Anywhere near the box, half inside included.
      for (int k = 0; k < 300; ++k)
        at.push_back(b.centre + glm::vec3(unit(random) * (b.half.x + reach), unit(random) * (b.half.y + 2.0f * reach),
                                          unit(random) * std::min(b.half.z + reach, 20.0f)));
      for (const glm::vec3& p : at)
        for (const glm::quat& turn : {identity, glm::angleAxis(1e-3f, glm::vec3(1.0f, 0.0f, 0.0f)),
                                      glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f))}) {
          const PlacedShape round = place(r, p, turn);
          EXPECT_TRUE(sameContact(round, box));
          EXPECT_TRUE(sameContact(box, round));
        }
    }
  }
}

}  // namespace
}  // namespace crowdrun::physics_detail
