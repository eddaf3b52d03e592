// swipe line: the last swipe drawn between its two screen points, ten units before the camera
#include "runner/SwipeDrawer.h"

#include <gtest/gtest.h>

#include "runner/runner_harness.h"

namespace crowdrun {
namespace {

using runnertest::began;
using runnertest::moved;
using runnertest::RunnerScene;

TEST(SwipeDrawer, DrawsTheSwipeFromItsLaterToItsEarlierPoint) {
  RunnerScene r;
  LineRenderer* line = nullptr;
  r.load({.members = 2, .extra = [&](Scene& s, RunnerScene&) {
            GameObject& o = s.create("swipeline");
            line = &o.add<LineRenderer>();
            o.addBehaviour<SwipeDrawer>();
          }});
  const Vec2 screen = r.engine.context().services.screenSize;
  const Vec2 centre = screen * 0.5f;
  r.frame({began(centre)});
  r.frame({moved(centre, centre + Vec2(100, 0))});
  ASSERT_EQ(line->points.size(), 2u);
  const Camera& cam = *r.mainCam->get<Camera>();
  // The earlier point is the screen centre: straight ahead of the main camera.
  const Vec3 ahead = r.mainCam->position() + 10.0f * r.mainCam->forward();
  EXPECT_NEAR(glm::length(line->points[1] - ahead), 0.0f, 1e-3f);
  const Vec3 later = cam.worldToScreen(line->points[0], screen);
  EXPECT_NEAR(later.x, centre.x + 100, 1e-2f);
  EXPECT_NEAR(later.y, centre.y, 1e-2f);
  EXPECT_NEAR(later.z, 10.0f, 1e-3f);

  // The next swipe replaces the line.
  r.frame({moved(centre + Vec2(100, 0), centre + Vec2(100, -50))});
  ASSERT_EQ(line->points.size(), 2u);
  EXPECT_NEAR(glm::length(cam.worldToScreen(line->points[1], screen) - Vec3(centre.x + 100, centre.y, 10)), 0.0f,
              1e-2f);
  EXPECT_NEAR(glm::length(cam.worldToScreen(line->points[0], screen) - Vec3(centre.x + 100, centre.y - 50, 10)), 0.0f,
              1e-2f);

  // Gone with its scene, it no longer draws.
  r.load({.members = 1});
  EXPECT_TRUE(SwipeDetector::OnSwipe.empty());
}

}  // namespace
}  // namespace crowdrun
