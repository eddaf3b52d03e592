// contact tests between placed shapes: the shortcut for a standing body over a box's face gives the general test's
// numbers
#include "platform/physics/narrowphase.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace crowdrun::physics_detail {
namespace {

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
