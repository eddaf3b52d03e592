// the view's bounds: a sphere is left out only when it lies wholly outside one side of the view
#include "desktop/view_frustum.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace crowdrun {
namespace {

TEST(ViewFrustum, ASphereIsLeftOutOnlyWhenWhollyOutsideOneSide) {
  // A portrait view from the origin down -z: 60 degrees high, 0.3 to 100 deep.
  const float aspect = 720.0f / 1280.0f;
  const glm::mat4 viewProj = glm::perspective(glm::radians(60.0f), aspect, 0.3f, 100.0f) *
                             glm::lookAt(Vec3{0.0f}, Vec3{0.0f, 0.0f, -1.0f}, Vec3{0.0f, 1.0f, 0.0f});
  const ViewFrustum view(viewProj);
  const float halfHigh = 10.0f * std::tan(glm::radians(30.0f));  // at 10 deep
  const float halfWide = halfHigh * aspect;
  // At that depth the side planes lean out from the line of sight: a centre d beyond the edge is
  // d times their cosine from them.
  const float sideCos = std::cos(std::atan(halfWide / 10.0f)), topCos = std::cos(std::atan(halfHigh / 10.0f));
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool reaches;
  };
  const Case cases[] = {
      {"straight ahead", {0.0f, 0.0f, -10.0f}, 0.1f, true},
      {"behind the eye", {0.0f, 0.0f, 10.0f}, 1.0f, false},
      {"around the eye, reaching past the near plane", {0.0f, 0.0f, -0.1f}, 0.5f, true},
      {"beyond the far plane", {0.0f, 0.0f, -102.0f}, 1.0f, false},
      {"across the far plane", {0.0f, 0.0f, -100.5f}, 1.0f, true},
      {"centre off the left edge, reaching in", {-halfWide - 0.5f, 0.0f, -10.0f}, 0.5f * sideCos + 0.05f, true},
      {"off the left edge, not reaching in", {-halfWide - 0.5f, 0.0f, -10.0f}, 0.5f * sideCos - 0.05f, false},
      {"centre off the right edge, reaching in", {halfWide + 0.5f, 0.0f, -10.0f}, 0.5f * sideCos + 0.05f, true},
      {"off the right edge", {halfWide + 3.0f, 0.0f, -10.0f}, 1.0f, false},
      {"centre above the top, reaching in", {0.0f, halfHigh + 2.0f, -10.0f}, 2.0f * topCos + 0.05f, true},
      {"above the top, not reaching in", {0.0f, halfHigh + 2.0f, -10.0f}, 2.0f * topCos - 0.05f, false},
      {"below the bottom", {0.0f, -halfHigh - 2.0f, -10.0f}, 1.0f, false},
      {"off a corner, outside both sides", {-halfWide - 1.0f, halfHigh + 1.0f, -10.0f}, 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(view.reaches(c.centre, c.radius), c.reaches) << c.what;
}

}  // namespace
}  // namespace crowdrun
