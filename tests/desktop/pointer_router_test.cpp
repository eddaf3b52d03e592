// pointer routing: presses on buttons are clicks and not touches; other presses are the game's
// touches with phone-like finger numbers
#include "desktop/pointer_router.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

using Kind = InputEvent::Kind;

// Each test feeds presses, drags and releases to the router and then takes what it made of them:
// clicks for buttons, events for touches. The scene exists only to give the button zones real
// objects to refer to.
class PointerRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.addScene(1, "ui", [this](Scene& s, std::string&) {
      play_ = &s.create("play");
      lower_ = &s.create("lower");
      upper_ = &s.create("upper");
      dead_ = &s.create("dead");
      return true;
    });
    // The scene has to load first, because its builder fills the four object pointers that the
    // zones below refer to. If loading fails, the assertion leaves SetUp before any zone is made
    // from a null pointer.
    ASSERT_TRUE(engine_.loadNow(1));
    // The order of the list is the stacking order, and the flag at the end of a zone says whether
    // it takes presses. A zone with false still swallows the press, giving neither a click nor a
    // touch.
    router_.setZones({
        {ObjectRef(play_), {{100, 100}, {300, 200}}, true},
        {ObjectRef(lower_), {{400, 400}, {600, 600}}, true},
        {ObjectRef(upper_), {{500, 500}, {700, 700}}, true},  // drawn later: on top where they overlap
        {ObjectRef(dead_), {{100, 900}, {300, 1000}}, false},
    });
  }

  // Taking the clicks also empties them, so a second call returns just what was clicked since. A
  // reference whose object no longer exists is listed as a placeholder instead of being followed.
  std::vector<std::string> clicked() {
    std::vector<std::string> out;
    for (const auto& r : router_.takeClicks()) out.push_back(r ? r->name() : "<gone>");
    return out;
  }

  Engine engine_{Services{}};
  PointerRouter router_;
  GameObject *play_ = nullptr, *lower_ = nullptr, *upper_ = nullptr, *dead_ = nullptr;
};

TEST_F(PointerRouterTest, PressAndReleaseOnAButtonClicksItAndIsNoTouch) {
  struct Case {
    const char* what;
    Vec2 press, release;
    std::vector<std::string> clicks;
  };
  // The point 550,550 lies in both lower (400 to 600) and upper (500 to 700), while 450,450 lies
  // in lower alone. The release at 200,400 is below play, whose zone ends at y 200.
  const Case cases[] = {
      {"inside", {200, 150}, {210, 160}, {"play"}},
      {"released off the button", {200, 150}, {200, 400}, {}},
      {"overlap goes to the one on top", {550, 550}, {550, 550}, {"upper"}},
      {"lower one where it shows", {450, 450}, {450, 450}, {"lower"}},
      {"a button that takes no presses", {200, 950}, {200, 950}, {}},
  };
  for (const Case& c : cases) {
    // One router serves all the cases, so a click, event or held button left over from one would
    // fail the next.
    router_.press(PointerSource::mouse(), c.press);
    // This holds for the dead zone too: it counts as held although its release gives no click.
    EXPECT_NE(router_.heldButton(), nullptr) << c.what << ": drawn pressed while held";
    router_.drag(PointerSource::mouse(), c.release);
    router_.release(PointerSource::mouse(), c.release);
    EXPECT_EQ(clicked(), c.clicks) << c.what;
    EXPECT_TRUE(router_.takeEvents().empty()) << c.what << ": a press on a button is not a touch";
    EXPECT_EQ(router_.heldButton(), nullptr) << c.what;
  }
}

TEST_F(PointerRouterTest, PressesElsewhereAreTouchesWithMergedMoves) {
  router_.press(PointerSource::mouse(), {360, 800});
  router_.drag(PointerSource::mouse(), {370, 800});
  router_.drag(PointerSource::mouse(), {380, 790});  // same frame: one move to the last place
  auto events = router_.takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Began);
  EXPECT_EQ(events[0].finger, 0);
  EXPECT_EQ(events[0].position, Vec2(360, 800));
  EXPECT_EQ(events[1].kind, Kind::Moved);
  EXPECT_EQ(events[1].position, Vec2(380, 790));

  // Dragging over a button does not make it a click, and leaving the screen is clamped.
  router_.drag(PointerSource::mouse(), {200, 150});
  // The drag and this release fall between two takes, so the move is event 0 and the end is event
  // 1. The game's screen is 720 wide, which brings 900,-50 to 720,0.
  router_.release(PointerSource::mouse(), {900, -50});
  events = router_.takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, Kind::Ended);
  EXPECT_EQ(events[1].position, Vec2(720, 0));
  EXPECT_TRUE(clicked().empty());
}

TEST_F(PointerRouterTest, CapturedOrOffScreenPressesBelongToNobody) {
  // Whose press it is gets settled here: the drag and release that follow carry no captured flag
  // and still produce nothing.
  router_.press(PointerSource::mouse(), {360, 800}, /*captured=*/true);
  router_.drag(PointerSource::mouse(), {380, 800});
  router_.release(PointerSource::mouse(), {380, 800});
  router_.press(PointerSource::touch(7), {-20, 500});  // on the bar beside the game
  // The release is at x 10, inside the screen, but the press began outside it, so no lone end of a
  // touch may appear.
  router_.release(PointerSource::touch(7), {10, 500});
  router_.press(PointerSource::mouse(), {200, 150}, /*captured=*/true);  // an overlay over a button
  router_.release(PointerSource::mouse(), {200, 150});
  EXPECT_TRUE(router_.takeEvents().empty());
  EXPECT_TRUE(clicked().empty());
}

TEST_F(PointerRouterTest, TouchFingersGetTheLowestFreeNumberFromOne) {
  router_.press(PointerSource::touch(1001), {100, 500});
  router_.press(PointerSource::touch(2002), {200, 500});
  router_.release(PointerSource::touch(1001), {100, 500});
  router_.press(PointerSource::touch(3003), {300, 500});  // takes the number 1001 gave back
  router_.press(PointerSource::mouse(), {400, 800});
  router_.cancel(PointerSource::touch(2002));
  std::vector<std::pair<Kind, int>> got;
  for (const auto& e : router_.takeEvents()) got.emplace_back(e.kind, e.finger);
  // The system's ids 1001 and 2002 become fingers 1 and 2; releasing 1001 frees 1 for 3003. The
  // mouse keeps 0, which is why touches count from one.
  EXPECT_EQ(got, (std::vector<std::pair<Kind, int>>{{Kind::Began, 1},
                                                    {Kind::Began, 2},
                                                    {Kind::Ended, 1},
                                                    {Kind::Began, 1},
                                                    {Kind::Began, 0},
                                                    {Kind::Cancelled, 2}}));
}

TEST_F(PointerRouterTest, AButtonGoneBeforeTheReleaseIsNotClicked) {
  router_.press(PointerSource::mouse(), {200, 150});
  // The release is on the same spot as the press, so the button being inactive is the one thing
  // that can stop the click.
  play_->setActive(false);
  router_.release(PointerSource::mouse(), {200, 150});
  EXPECT_TRUE(clicked().empty());
}

// The events reach the game as a phone reports them.
TEST_F(PointerRouterTest, EventsDriveTheTouchTracker) {
  TouchTracker touches;
  Input input;
  router_.press(PointerSource::mouse(), {360, 800});
  router_.back();
  for (const auto& e : router_.takeEvents()) PointerRouter::apply(e, touches);
  // Applying events only updates the tracker; emit is what writes one frame's touches and keys
  // into the input.
  touches.emit(input);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(input.pointerPressed);
  EXPECT_TRUE(input.backKeyDown);
  router_.drag(PointerSource::mouse(), {400, 820});
  for (const auto& e : router_.takeEvents()) PointerRouter::apply(e, touches);
  touches.emit(input);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.touch(0).deltaPosition, Vec2(40, 20));
  // An emit with no new events stands for a frame in which the finger rests, so Moved must not be
  // repeated.
  touches.emit(input);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
  router_.release(PointerSource::mouse(), {400, 820});
  for (const auto& e : router_.takeEvents()) PointerRouter::apply(e, touches);
  touches.emit(input);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
  // An ended touch is reported for one frame and is gone from the next.
  touches.emit(input);
  EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace crowdrun
