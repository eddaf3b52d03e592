// constant spinners: Rotate about the world vertical at 100 degrees a second keeping its tilt;
// Autorotatescript about its own axes, flag by flag
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "runner/Autorotatescript.h"
#include "runner/Rotate.h"
#include "spinner_support.h"

namespace crowdrun {
namespace {

using enginetest::CaseName;
using enginetest::EngineHarness;
using spintest::sameRotation;
using spintest::turn;

// At 0.02 s a frame, fifty frames make one second, so 100 degrees a second comes to 2 degrees a
// frame.
constexpr double k50Fps = 0.02;

struct Placed {
  std::string name;
  Vec3 euler;  // as the scene places it
  friend void PrintTo(const Placed& c, std::ostream* os) { *os << c.name; }
};

class RotateSpin : public ::testing::TestWithParam<Placed> {};

// Multiplying the turn in front of the placed rotation turns about the world's axis;
// AutorotateSpin below puts it behind, for the object's own axes.
TEST_P(RotateSpin, TwoDegreesAFrameAt50AboutTheWorldVerticalTiltKept) {
  EngineHarness h;
  GameObject* coin = nullptr;
  h.load([&](Scene& s) {
    coin = &s.create("coin");
    coin->setEulerAngles(GetParam().euler);
    coin->addBehaviour<Rotate>();
  });
  // Read before the first frame runs, so it is the untouched starting orientation that the
  // expected rotations below build on.
  const Quat placed = coin->rotation();
  const Vec3 tilt = coin->eulerAngles();

  // Each expectation is worked out from the start, not from the frame before, so an error that
  // builds up would show: frame 3 expects 6 degrees in all.
  for (int n = 1; n <= 3; ++n) {
    h.frames(1, k50Fps);
    EXPECT_TRUE(sameRotation(coin->rotation(), turn(Vec3{0, 1, 0}, 2.0f * n) * placed)) << "frame " << n;
  }
  // 3 frames above and 47 here make 50, and 50 times 0.02 s is the second that gives 100 degrees.
  h.frames(47, k50Fps);  // one second in all
  EXPECT_TRUE(sameRotation(coin->rotation(), turn(Vec3{0, 1, 0}, 100.0f) * placed));
  // The turn may change the y angle alone; x and z must stay within 0.01 degrees of where they
  // began.
  EXPECT_NEAR(coin->eulerAngles().x, tilt.x, 1e-2f);
  EXPECT_NEAR(coin->eulerAngles().z, tilt.z, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(StartingOrientations, RotateSpin,
                         ::testing::Values(Placed{"Upright", Vec3{0.0f}}, Placed{"Tilted", Vec3{25.0f, 40.0f, -15.0f}},
                                           Placed{"StandingOnEdge", Vec3{0.0f, 0.0f, 90.0f}},
                                           Placed{"TippedForward", Vec3{60.0f, -120.0f, 10.0f}}),
                         CaseName{});

struct Flags {
  std::string name;
  float speed;
  // Forward and reverse switches for x, y and z, copied one by one into the behaviour's fields of
  // the test.
  bool fx, fy, fz, rx, ry, rz;
  Vec3 ownAxis;   // the expected turn over one second: about this own axis ...
  float degrees;  // ... by this much
  friend void PrintTo(const Flags& c, std::ostream* os) { *os << c.name; }
};

class AutorotateSpin : public ::testing::TestWithParam<Flags> {};

TEST_P(AutorotateSpin, TurnsAboutItsOwnAxesOneSecondWorth) {
  const Flags& c = GetParam();
  EngineHarness h;
  GameObject* o = nullptr;
  h.load([&](Scene& s) {
    o = &s.create("decoration");
    o->setEulerAngles(Vec3{30.0f, 45.0f, 0.0f});  // tilted, so own and world axes differ
    auto& spin = o->addBehaviour<Autorotatescript>();
    spin.speed = c.speed;
    spin.ForwardX = c.fx;
    spin.ForwardY = c.fy;
    spin.ForwardZ = c.fz;
    spin.ReverseX = c.rx;
    spin.ReverseY = c.ry;
    spin.ReverseZ = c.rz;
  });
  const Quat placed = o->rotation();
  h.frames(50, k50Fps);
  // ReverseZ at speed 90 expects -90 degrees about the own z axis. The tolerance is 0.1 degrees
  // here, twice the helper's default.
  EXPECT_TRUE(sameRotation(o->rotation(), placed * turn(c.ownAxis, c.degrees), 0.1f));
}

// Where the expected turn is 0 degrees the axis given makes no difference, as a turn by nothing
// leaves the rotation as placed.
INSTANTIATE_TEST_SUITE_P(
    FlagSets, AutorotateSpin,
    ::testing::Values(
        Flags{"ForwardAndReverseYCancel", 90.0f, false, true, false, false, true, false, Vec3{0, 1, 0}, 0.0f},
        Flags{"ForwardAndReverseZCancel", 90.0f, false, false, true, false, false, true, Vec3{0, 0, 1}, 0.0f},
        Flags{"ReverseZ", 90.0f, false, false, false, false, false, true, Vec3{0, 0, 1}, -90.0f},
        Flags{"ForwardX", 45.0f, true, false, false, false, false, false, Vec3{1, 0, 0}, 45.0f},
        Flags{"ForwardYNegativeSpeed", -60.0f, false, true, false, false, false, false, Vec3{0, 1, 0}, -60.0f},
        Flags{"NoFlags", 90.0f, false, false, false, false, false, false, Vec3{0, 1, 0}, 0.0f}),
    CaseName{});

}  // namespace
}  // namespace crowdrun
