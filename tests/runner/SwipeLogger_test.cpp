// swipe log: one line per member and gesture, and leaving the swipe event with its scene
#include "runner/SwipeLogger.h"

#include <string>

#include <gtest/gtest.h>

#include "runner/runner_harness.h"

namespace crowdrun {
namespace {

using runnertest::began;
using runnertest::moved;
using runnertest::RunnerScene;

int linesInFrame(const Log& log, std::string_view text, std::uint64_t frame) {
  int n = 0;
  for (const auto& l : log.lines())
    if (l.text == text && l.frame == frame) ++n;
  return n;
}

void withLogger(Scene& s, RunnerScene&) { s.create("swipelog").addBehaviour<SwipeLogger>(); }

TEST(SwipeLogger, WritesEachMembersSwipeWithItsDirection) {
  RunnerScene r;
  r.load({.members = 3, .extra = withLogger});
  r.frame({began({100, 100})});
  const std::pair<Vec2, const char*> drags[] = {
      {{40, 0}, "Swipe in Direction: Right"},
      {{0, 40}, "Swipe in Direction: Up"},
      {{-40, 0}, "Swipe in Direction: Left"},
      {{0, -40}, "Swipe in Direction: Down"},
  };
  Vec2 at{100, 100};
  for (const auto& [drag, line] : drags) {
    SCOPED_TRACE(line);
    r.frame({moved(at, at + drag)});
    at += drag;
    // Three members: the one gesture is written three times in its frame.
    EXPECT_EQ(linesInFrame(r.log(), line, r.time().frameCount), 3);
  }
}

TEST(SwipeLogger, LeavesTheSwipeEventWhenItGoes) {
  RunnerScene r;
  r.load({.members = 1, .extra = withLogger});
  EXPECT_FALSE(SwipeDetector::OnSwipe.empty());
  ASSERT_TRUE(SwipeLogger::instance);
  // Its object destroyed in the run.
  r.scene().destroy(*r.scene().findByName("swipelog"));
  r.frame();
  EXPECT_TRUE(SwipeDetector::OnSwipe.empty());
  r.frame({began({100, 100})});
  r.frame({moved({100, 100}, {200, 100})});
  EXPECT_FALSE(r.log().contains("Swipe in Direction: Right"));

  // Its scene replaced by another.
  r.load({.members = 1, .extra = withLogger});
  EXPECT_FALSE(SwipeDetector::OnSwipe.empty());
  r.load({.members = 1});
  EXPECT_TRUE(SwipeDetector::OnSwipe.empty());
  EXPECT_FALSE(SwipeLogger::instance);
  r.log().clear();
  r.frame({began({100, 100})});
  r.frame({moved({100, 100}, {200, 100})});
  EXPECT_FALSE(r.log().contains("Swipe in Direction: Right"));
}

}  // namespace
}  // namespace crowdrun
