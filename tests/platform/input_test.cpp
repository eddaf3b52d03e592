// Touch phases and deltas as the tracker reports them frame by frame.
#include "platform/input.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"

namespace crowdrun {
namespace {

using enginetest::PrintTo;

// Used in acts and not in expected touches: NaN compares unequal even to itself, so an expected
// position holding it could never match.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One driver call. Cancel passes on just the finger, so its `at` stays at the default and plays no
// part.
struct Act {
  enum Kind { Down, Move, Up, Cancel } kind;
  int finger;
  Vec2 at{0.0f};
};

// One touch the frame's input must hold. Touches are compared by index, so a case lists them in
// the order the input gives them.
struct Seen {
  int finger;
  TouchPhase phase;
  Vec2 position;
  Vec2 delta;
};

// What the driver does before one frame, and what that frame's input must say.
struct Frame {
  // Carried out in this order before the frame's single emit; an empty list is a frame in which
  // the driver reports nothing.
  std::vector<Act> acts;
  std::vector<Seen> touches;
  bool pressed = false;
  std::optional<bool> held;  // unset: not checked
};

// The name becomes part of the test's name through CaseName, so it has to be unique and made of
// letters, digits or underscores, as GoogleTest requires.
struct TouchCase {
  const char* name;
  std::vector<Frame> frames;
};

// Turns a phase into a word, so that a failed comparison shows "Began" against "Moved" and not two
// numbers.
const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Cancelled: return "Cancelled";
  }
  return "?";
}

class TouchPhases : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchPhases, AreReportedFrameByFrame) {
  // One tracker and one input serve the whole case: a frame's deltas and lingering touches depend
  // on the frames before it, so neither may be made anew inside the loop.
  TouchTracker tracker;
  Input input;
  int n = 0;
  for (const Frame& f : GetParam().frames) {
    // Counted from 1, so "frame 3" in a failure is the third entry of the case's list.
    SCOPED_TRACE("frame " + std::to_string(++n));
    for (const Act& a : f.acts) {
      switch (a.kind) {
        case Act::Down: tracker.down(a.finger, a.at); break;
        case Act::Move: tracker.move(a.finger, a.at); break;
        case Act::Up: tracker.up(a.finger, a.at); break;
        case Act::Cancel: tracker.cancel(a.finger); break;
      }
    }
    // Emitting once after all the acts is what folds them together: in HoldAndDrag, moves from
    // (100, 200) to (110, 190) and on to (130, 180) come out as one Moved touch with delta (30,
    // -20).
    tracker.emit(input);
    // Has to stop the test on a mismatch, since the loop below indexes the input's touches by the
    // expected count.
    ASSERT_EQ(input.touchCount(), static_cast<int>(f.touches.size()));
    for (std::size_t i = 0; i < f.touches.size(); ++i) {
      const Touch& t = input.touch(static_cast<int>(i));
      const Seen& want = f.touches[i];
      EXPECT_EQ(t.fingerId, want.finger);
      EXPECT_STREQ(phaseName(t.phase), phaseName(want.phase));
      EXPECT_EQ(t.position, want.position);
      EXPECT_EQ(t.deltaPosition, want.delta);
    }
    EXPECT_EQ(input.pointerPressed, f.pressed);
    if (f.held) {
      EXPECT_EQ(input.pointerHeld, *f.held);
    }
    // The pointer is compared with the first touch while that touch is still live. In TwoFingers,
    // the frame that ends finger 0 is skipped, and the next one expects the pointer at finger 1's
    // (310, 300).
    if (!f.touches.empty() && f.touches.front().phase != TouchPhase::Ended &&
        f.touches.front().phase != TouchPhase::Cancelled) {
      EXPECT_EQ(input.pointerPosition, f.touches.front().position);
    }
  }
}

using P = TouchPhase;
const Vec2 kZero{0.0f};

// Each frame reads: acts, expected touches, pressed, held. A finger that goes down and up within
// one frame is still seen for two: TapWithinOneFrame expects Began at the lifted place (52, 50)
// with no delta and held set, then Ended. A second finger going down does not set pressed again
// while the first is held. Held is left unchecked in the one frame where finger 0 ends while
// finger 1 stays down.
INSTANTIATE_TEST_SUITE_P(
    Gestures, TouchPhases,
    ::testing::Values(
        TouchCase{"HoldAndDrag",
                  {
                      {{{Act::Down, 0, {100, 200}}}, {{0, P::Began, {100, 200}, kZero}}, true, true},
                      {{}, {{0, P::Stationary, {100, 200}, kZero}}, false, true},
                      {{{Act::Move, 0, {110, 190}}, {Act::Move, 0, {130, 180}}},
                       {{0, P::Moved, {130, 180}, {30, -20}}},
                       false,
                       true},
                      {{}, {{0, P::Stationary, {130, 180}, kZero}}, false, true},
                      {{{Act::Up, 0, {140, 180}}}, {{0, P::Ended, {140, 180}, {10, 0}}}, false, false},
                      {{}, {}, false, false},
                  }},
        TouchCase{
            "TapWithinOneFrame",
            {
                {{{Act::Down, 0, {50, 50}}, {Act::Up, 0, {52, 50}}}, {{0, P::Began, {52, 50}, kZero}}, true, true},
                {{}, {{0, P::Ended, {52, 50}, kZero}}, false, false},
                {{}, {}, false, false},
            }},
        TouchCase{"Cancelled",
                  {
                      {{{Act::Down, 3, {10, 10}}}, {{3, P::Began, {10, 10}, kZero}}, true, true},
                      {{{Act::Cancel, 3}}, {{3, P::Cancelled, {10, 10}, kZero}}, false, false},
                      {{}, {}, false, false},
                  }},
        TouchCase{"PressedAgainAfterRelease",
                  {
                      {{{Act::Down, 0, {1, 1}}}, {{0, P::Began, {1, 1}, kZero}}, true, true},
                      {{{Act::Up, 0, {1, 1}}}, {{0, P::Ended, {1, 1}, kZero}}, false, false},
                      {{{Act::Down, 0, {5, 5}}}, {{0, P::Began, {5, 5}, kZero}}, true, true},
                  }},
        TouchCase{"TwoFingers",
                  {
                      {{{Act::Down, 0, {10, 10}}}, {{0, P::Began, {10, 10}, kZero}}, true, true},
                      {{{Act::Down, 1, {300, 300}}},
                       {{0, P::Stationary, {10, 10}, kZero}, {1, P::Began, {300, 300}, kZero}},
                       false,
                       true},
                      {{{Act::Up, 0, {10, 10}}, {Act::Move, 1, {310, 300}}},
                       {{0, P::Ended, {10, 10}, kZero}, {1, P::Moved, {310, 300}, {10, 0}}},
                       false,
                       std::nullopt},
                      {{}, {{1, P::Stationary, {310, 300}, kZero}}, false, true},
                      {{{Act::Up, 1, {310, 300}}}, {{1, P::Ended, {310, 300}, kZero}}, false, false},
                  }},
        TouchCase{"EventsForAFingerThatIsNotDownAreIgnored",
                  {
                      {{{Act::Move, 7, {1, 1}}, {Act::Up, 7, {1, 1}}}, {}, false, false},
                      {{{Act::Down, 7, {2, 2}}, {Act::Down, 7, {9, 9}}}, {{7, P::Began, {2, 2}, kZero}}, true, true},
                  }},
        // A driver's NaN, infinity or a place a million pixels off never reaches the game: the
        // finger stays where it last was.
        TouchCase{"PositionsThatAreNotFiniteAreDropped",
                  {
                      {{{Act::Down, 0, {kNaN, 5}}}, {}, false, false},
                      {{{Act::Down, 0, {10, 10}}}, {{0, P::Began, {10, 10}, kZero}}, true, true},
                      {{{Act::Move, 0, {kInf, 0}}}, {{0, P::Stationary, {10, 10}, kZero}}, false, true},
                      {{{Act::Move, 0, {0, -2.0e6f}}}, {{0, P::Stationary, {10, 10}, kZero}}, false, true},
                      {{{Act::Up, 0, {kNaN, kNaN}}}, {{0, P::Ended, {10, 10}, kZero}}, false, false},
                  }}),
    enginetest::CaseName{});

TEST(TouchTracker, BackKeyIsReportedForOneFrame) {
  TouchTracker tracker;
  Input input;
  tracker.pressBack();
  tracker.emit(input);
  EXPECT_TRUE(input.backKeyDown);
  EXPECT_FALSE(tracker.anyDown());
  // Emits into the same input with no new press, so the flag left set by the first emit must be
  // cleared, not just left alone.
  tracker.emit(input);
  EXPECT_FALSE(input.backKeyDown);
}

// Tells the fingers' real state apart from the touches still being reported, which lag behind it
// after a quick tap.
TEST(TouchTracker, AnyDownFollowsTheFingers) {
  TouchTracker tracker;
  Input input;
  tracker.down(0, {1, 1});
  EXPECT_TRUE(tracker.anyDown());
  tracker.up(0, {1, 1});
  EXPECT_FALSE(tracker.anyDown()) << "lifted, though its end is still to be reported";
  // Down and up both came before any emit, so the first emit gives Began and the second Ended; the
  // touch is still listed after that although no finger is down.
  tracker.emit(input);
  tracker.emit(input);
  EXPECT_FALSE(tracker.anyDown());
  EXPECT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace crowdrun
