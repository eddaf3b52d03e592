// drag spinners: hkj turns about the world vertical against the drag, 3 degrees per pixel, for
// every finger; rotate turns about its own vertical with the drag, 0.31 degrees per pixel, for
// the first finger only
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "runner/hkj.h"
#include "runner/rotate.h"
#include "runner_harness.h"
#include "spinner_support.h"

namespace crowdrun {
namespace {

using enginetest::CaseName;
using enginetest::EngineHarness;
using runnertest::began;
using runnertest::ended;
using runnertest::inPhase;
using runnertest::moved;
using spintest::sameRotation;
using spintest::turn;

struct Drag {
  std::string name;
  std::vector<Touch> touches;  // one frame of them
  float hkjDegrees;            // about the world vertical
  float rotateDegrees;         // about its own vertical
  friend void PrintTo(const Drag& c, std::ostream* os) { *os << c.name; }
};

class DragSpin : public ::testing::TestWithParam<Drag> {};

TEST_P(DragSpin, TurnTheOtherWayFromEachOther) {
  const Drag& c = GetParam();
  EngineHarness h;
  GameObject *a = nullptr, *b = nullptr;
  h.load([&](Scene& s) {
    // Both leaning forward: a turn about the world vertical and one about the own vertical differ.
    a = &s.create("hkj");
    a->setEulerAngles(Vec3{35.0f, 20.0f, 0.0f});
    a->addBehaviour<hkj>();
    b = &s.create("rotate");
    b->setEulerAngles(Vec3{35.0f, 20.0f, 0.0f});
    b->addBehaviour<rotate>();
  });
  h.frames(1);
  const Quat placed = a->rotation();

  h.engine.context().input().touches = c.touches;
  h.frames(1);

  EXPECT_TRUE(sameRotation(a->rotation(), turn(Vec3{0, 1, 0}, c.hkjDegrees) * placed, 0.01f));
  EXPECT_TRUE(sameRotation(b->rotation(), placed * turn(Vec3{0, 1, 0}, c.rotateDegrees), 0.01f));
}

const Vec2 kAt{300.0f, 500.0f};
const Vec2 kRight10{10.0f, 0.0f};

INSTANTIATE_TEST_SUITE_P(
    Touches, DragSpin,
    ::testing::Values(Drag{"TenPixelsRight", {moved(kAt, kAt + kRight10)}, -30.0f, 3.1f},
                      Drag{"FourPixelsLeftAndUp", {moved(kAt, kAt + Vec2{-4.0f, 50.0f})}, 12.0f, -1.24f},
                      Drag{"SecondFingerTurnsHkjOnly",
                           {inPhase(TouchPhase::Stationary, kAt, 0), moved(kAt, kAt + kRight10, 1)},
                           -30.0f,
                           0.0f},
                      Drag{"TwoFingersAddUpForHkj",
                           {moved(kAt, kAt + kRight10, 0), moved(kAt, kAt + Vec2{20.0f, 0.0f}, 1)},
                           -90.0f,
                           3.1f},
                      Drag{"BeganAndEndedDoNotTurn", {began(kAt, 0), ended(kAt, 1)}, 0.0f, 0.0f},
                      Drag{"AnEndWithMovementDoesNotTurn", {Touch{0, kAt, kRight10, TouchPhase::Ended}}, 0.0f, 0.0f}),
    CaseName{});

}  // namespace
}  // namespace crowdrun
