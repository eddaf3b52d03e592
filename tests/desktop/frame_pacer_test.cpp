// frame pacing on a pretend clock: never faster than 60 frames a second, late frames slow the
// game rather than being made up with a burst
#include "desktop/frame_pacer.h"

#include <vector>

#include <gtest/gtest.h>

namespace crowdrun {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

// A clock that moves only when the game works or the pacer sleeps.
struct PretendTime {
  double now = 100.0;
  double wakeEarly = 0.0;  // sleeps end this much before they should
  FramePacer pacer{kPeriod, [this] { return now; }, [this](double s) { now += std::max(s - wakeEarly, 1e-4); }};

  // Runs frames that each take `work` seconds; returns the times the frames were shown.
  std::vector<double> run(const std::vector<double>& work) {
    std::vector<double> shown;
    for (double w : work) {
      now += w;
      pacer.wait();
      shown.push_back(now);
    }
    return shown;
  }
};

TEST(FramePacer, AFastMachineStillShowsSixtyFramesASecond) {
  struct Case {
    const char* what;
    double work;
    double wakeEarly;
  };
  const Case cases[] = {
      {"no work at all", 0.0, 0.0}, {"light work", 0.004, 0.0}, {"a sleep that wakes early", 0.002, 0.003}};
  for (const Case& c : cases) {
    PretendTime t;
    t.wakeEarly = c.wakeEarly;
    const auto shown = t.run(std::vector<double>(121, c.work));
    for (std::size_t i = 1; i < shown.size(); ++i)
      ASSERT_GE(shown[i] - shown[i - 1], kPeriod - 1e-9) << c.what << ", frame " << i;
    EXPECT_NEAR(shown.back() - shown.front(), 120 * kPeriod, 1e-3) << c.what;
  }
}

TEST(FramePacer, ASlowMachineSlowsDownWithoutABurstAfterwards) {
  PretendTime t;
  std::vector<double> work(10, 0.001);
  work[4] = 5 * kPeriod;  // a stall of five frames
  const auto shown = t.run(work);
  // After the stall the beat starts again from there: no frame comes sooner than a period after
  // the one before, not even the one right after the stall.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i] - shown[i - 1], kPeriod - 1e-9) << "frame " << i;
  EXPECT_NEAR(shown.back() - shown[4], 5 * kPeriod, 1e-9);
  // A steadily slow machine runs at its own pace, every frame shown.
  PretendTime slow;
  const auto s = slow.run(std::vector<double>(20, 2 * kPeriod));
  for (std::size_t i = 2; i < s.size(); ++i) EXPECT_NEAR(s[i] - s[i - 1], 2 * kPeriod, 1e-9) << "frame " << i;
}

TEST(FramePacer, SmallLatenessIsMadeUpSoTheAverageHolds) {
  PretendTime t;
  std::vector<double> work(61, 0.002);
  for (std::size_t i = 5; i < work.size(); i += 10) work[i] = kPeriod * 1.5;  // now and then half a frame late
  const auto shown = t.run(work);
  EXPECT_NEAR(shown.back() - shown.front(), 60 * kPeriod, kPeriod);
}

}  // namespace
}  // namespace crowdrun
