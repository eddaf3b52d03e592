// steering: swipes, the forward run, sliding with the finger, release, jump pads, crowd tags
#include "runner/SwipeDetector.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "runner/player.h"
#include "runner/runner_harness.h"

namespace crowdrun {
namespace {

using runnertest::began;
using runnertest::ended;
using runnertest::inPhase;
using runnertest::moved;
using runnertest::RunnerScene;
using runnertest::SwipeRecorder;

// Feeds scripted touches, one list per frame, to a small runner scene and reads what each crowd
// member's steering makes of them. The first tests follow a drag to the swipe events it raises;
// the next show a touch starting the run, finger movement shifting the crowd and a release
// stopping it; the last cover members in the air and the tags that follow the arena's shield. The
// frame in which a touch begins only arms the run, so positions are usually noted after it. The
// swipe event is static and shared by the members, so handlers must be gone before the next test.
constexpr float kEps = 1e-4f;

// ---- swipe recognition ----------------------------------------------------------------------------
struct SwipeCase {
  const char* name;
  // Offset in pixels from the touch point, with positive y pointing up.
  Vec2 drag;
  // No value means that the drag must raise nothing.
  std::optional<SwipeDirection> expected;
};

// The axes are judged separately, and at least one must exceed 20 pixels. A drag of (-20, -20) is
// over 28 pixels long and still no swipe. The longer axis then gives the direction and a tie goes
// to the horizontal one: (21, -22) is Down because 22 is more than 21, while (21, 21) is Right.
const SwipeCase kSwipes[] = {
    {"20 pixels right is no swipe", {20, 0}, std::nullopt},
    {"21 pixels right", {21, 0}, SwipeDirection::Right},
    {"21 pixels left", {-21, 0}, SwipeDirection::Left},
    {"20 pixels up is no swipe", {0, 20}, std::nullopt},
    {"21 pixels up", {0, 21}, SwipeDirection::Up},
    {"21 pixels down", {0, -21}, SwipeDirection::Down},
    {"20 pixels along both axes is no swipe", {-20, -20}, std::nullopt},
    {"one axis past the threshold is enough", {3, 21}, SwipeDirection::Up},
    {"equal diagonal up and right is Right", {21, 21}, SwipeDirection::Right},
    {"equal diagonal up and left is Left", {-21, 21}, SwipeDirection::Left},
    {"equal diagonal down and left is Left", {-30, -30}, SwipeDirection::Left},
    {"steeper than the diagonal is vertical", {21, -22}, SwipeDirection::Down},
    {"flatter than the diagonal is horizontal", {-25, 24}, SwipeDirection::Left},
};

TEST(SwipeRecognition, ThresholdAndDirectionOfOneDrag) {
  for (const SwipeCase& c : kSwipes) {
    SCOPED_TRACE(c.name);
    RunnerScene r;
    r.load({.members = 1});
    // Made before the first touch, as a handler hears only what is raised after it has joined.
    SwipeRecorder rec;
    const Vec2 from{300, 500};
    r.frame({began(from)});
    r.frame({moved(from, from + c.drag)});
    // These cases end here, since there is no first swipe to look at below.
    if (!c.expected) {
      EXPECT_TRUE(rec.swipes.empty());
      continue;
    }
    ASSERT_EQ(rec.swipes.size(), 1u);
    EXPECT_EQ(rec.swipes[0].Direction, *c.expected);
    EXPECT_EQ(rec.swipes[0].StartPosition, from + c.drag);  // the later point
    EXPECT_EQ(rec.swipes[0].EndPosition, from);             // the anchor
  }
}

TEST(SwipeRecognition, LongDragGivesSeveralSwipesEachFromThePreviousOne) {
  RunnerScene r;
  r.load({.members = 1});
  SwipeRecorder rec;
  // Traced: 130 is 30 from 100, a swipe; 145 is 15 from 130, none; 160 is 30 from 130, a swipe;
  // then 25 up, a swipe. The last move is 20 to the left, which does not exceed the threshold.
  const Vec2 path[] = {{100, 100}, {115, 100}, {130, 100}, {145, 100}, {160, 100}, {160, 125}, {140, 125}};
  r.frame({began(path[0])});
  // Each move names the previous point as its origin, so the touch is one unbroken drag.
  for (std::size_t i = 1; i < std::size(path); ++i) r.frame({moved(path[i - 1], path[i])});
  struct Expected {
    SwipeDirection direction;
    Vec2 start, end;
  };
  // 15 pixels are not enough; 30 since the anchor are; the anchor moves to each recognised point.
  const Expected expected[] = {{SwipeDirection::Right, {130, 100}, {100, 100}},
                               {SwipeDirection::Right, {160, 100}, {130, 100}},
                               {SwipeDirection::Up, {160, 125}, {160, 100}}};
  ASSERT_EQ(rec.swipes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(rec.swipes[i].Direction, expected[i].direction) << i;
    EXPECT_EQ(rec.swipes[i].StartPosition, expected[i].start) << i;
    EXPECT_EQ(rec.swipes[i].EndPosition, expected[i].end) << i;
  }
  // The last 20 pixels left are not a swipe; lifting the finger there adds nothing either.
  r.frame({ended(path[std::size(path) - 1])});
  // At the release the finger is still 20 pixels from the last anchor, so the count stays at
  // three.
  EXPECT_EQ(rec.swipes.size(), std::size(expected));
}

struct ReleaseCase {
  const char* name;
  // Written into the member's setting of the same name before the touch begins.
  bool onlyAfterRelease;
  std::vector<Vec2> path;                // touch start, moves, release point
  std::vector<std::size_t> swipeFrames;  // index in `path` of the frame each swipe comes in
  // Compared with the last swipe only; a case that expects none leaves them at their defaults.
  Vec2 lastStart, lastEnd;
};

TEST(SwipeRecognition, AtReleaseAndWhileMoving) {
  // In the short drag 115 is 15 pixels from the start and no swipe, but the release point 125 is
  // 25 away, so the swipe comes in frame 2. With recognition only at release, just the two ends
  // count: (160, 70) lies 60 across and 30 down from the start, while (100, 110) is only 10 away
  // although the finger had been at 160 in between.
  const ReleaseCase cases[] = {
      {"while moving: the drag's swipe comes at the move, none at release",
       false,
       {{100, 100}, {130, 100}, {130, 100}},
       {1},
       {130, 100},
       {100, 100}},
      {"while moving: a short drag finished by the release point",
       false,
       {{100, 100}, {115, 100}, {125, 100}},
       {2},
       {125, 100},
       {100, 100}},
      {"only after release: nothing while moving, one swipe from the touch start",
       true,
       {{100, 100}, {130, 100}, {160, 70}, {160, 70}},
       {3},
       {160, 70},
       {100, 100}},
      {"only after release: a drag back to its start is no swipe",
       true,
       {{100, 100}, {160, 100}, {100, 110}},
       {},
       {},
       {}},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerScene r;
    r.load({.members = 1});
    runnertest::setField(r.steering(r.members[0]), "detectSwipeOnlyAfterRelease", c.onlyAfterRelease);
    SwipeRecorder rec;
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < c.path.size(); ++i) {
      // The count before the frame tells which swipes the frame added; two swipes in one frame
      // would list its index twice.
      const std::size_t before = rec.swipes.size();
      // The first point begins the touch, the last one ends it and those between are moves, so a
      // path needs at least two points.
      if (i == 0)
        r.frame({began(c.path[0])});
      else if (i + 1 == c.path.size())
        r.frame({ended(c.path[i])});
      else
        r.frame({moved(c.path[i - 1], c.path[i])});
      for (std::size_t k = before; k < rec.swipes.size(); ++k) frames.push_back(i);
    }
    EXPECT_EQ(frames, c.swipeFrames);
    if (!rec.swipes.empty()) {
      EXPECT_EQ(rec.swipes.back().StartPosition, c.lastStart);
      EXPECT_EQ(rec.swipes.back().EndPosition, c.lastEnd);
    }
  }
}

TEST(SwipeRecognition, EveryMemberReportsTheGestureInTheSameFrame) {
  RunnerScene r;
  r.load({.members = 3});
  SwipeRecorder rec;
  r.frame({began({100, 100})});
  r.frame({moved({100, 100}, {100, 40})});
  // Each member has its own detector and raises the shared event itself, so one gesture reaches a
  // handler three times with a crowd of three.
  ASSERT_EQ(rec.swipes.size(), 3u);
  for (const SwipeData& s : rec.swipes) {
    EXPECT_EQ(s.Direction, SwipeDirection::Down);
    EXPECT_EQ(s.StartPosition, Vec2(100, 40));
  }
}

TEST(SwipeEvent, HandlersCanLeaveAndJoinWhileItIsRaised) {
  RunnerScene r;
  r.load({.members = 1});
  std::vector<std::string> calls;
  // Declared ahead of the handlers, which hold them by reference: the first handler needs the
  // token of the second, which is not known until that one has joined.
  SwipeDetector::Event::Token second = 0, third = 0;
  const auto first = SwipeDetector::OnSwipe.subscribe([&](SwipeData) {
    calls.push_back("first");
    SwipeDetector::OnSwipe.unsubscribe(second);  // leaves before its turn: not called
    // The zero token means not joined yet. Without this test each raise would add one more
    // handler, and the third raise would call several.
    if (!third) third = SwipeDetector::OnSwipe.subscribe([&](SwipeData) { calls.push_back("third"); });
  });
  second = SwipeDetector::OnSwipe.subscribe([&](SwipeData) { calls.push_back("second"); });
  r.frame({began({0, 0})});
  r.frame({moved({0, 0}, {50, 0})});
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));  // joined during the raise: from the next one on
  // A second drag of 50 pixels raises the event again, now with the handler that joined during the
  // first raise.
  r.frame({moved({50, 0}, {100, 0})});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "third"}));
  // The event outlives the test while the handlers refer to its local variables, so leaving one
  // behind would let a later test call into dead objects.
  SwipeDetector::OnSwipe.unsubscribe(first);
  SwipeDetector::OnSwipe.unsubscribe(third);
  EXPECT_TRUE(SwipeDetector::OnSwipe.empty());
}

// ---- running, sliding and stopping ------------------------------------------------------------
TEST(Steering, RunsOneStepPerFrameWhateverTheFrameRate) {
  for (const double fps : {60.0, 30.0}) {
    SCOPED_TRACE(fps);
    // Declared before the scene, which gets a pointer to it, so that it is destroyed after the
    // scene.
    RecordingAudio audio;
    Services services;
    services.audio = &audio;
    RunnerScene r(services);
    r.load({.members = 3});
    // The run is armed in this frame. The start positions are noted after it, so the loop below
    // covers running frames only.
    r.frame({began({300, 300})}, 1.0 / fps);
    EXPECT_TRUE(r.animator(r.members[0]).getBool(anim::Grounded));
    std::vector<float> z0;
    for (GameObject* m : r.members) z0.push_back(m->position().z);
    const Vec3 cam0 = r.runCam->position();
    const int frames = static_cast<int>(fps);  // one second
    // The step does not scale with the frame's length: one second gives twice the distance at 60
    // frames per second that it gives at 30.
    for (int i = 0; i < frames; ++i) r.frame({inPhase(TouchPhase::Stationary, {300, 300})}, 1.0 / fps);
    const float travelled = 0.85f * static_cast<float>(frames);  // 51 units at 60 fps, 25.5 at 30
    for (std::size_t i = 0; i < r.members.size(); ++i) {
      EXPECT_NEAR(r.members[i]->position().z - z0[i], travelled, 1e-3f) << i;
      EXPECT_TRUE(r.steering(r.members[i]).move);
      EXPECT_FLOAT_EQ(r.animator(r.members[i]).getFloat(anim::MoveSpeed), 1.0f);
    }
    // The running camera is pushed along its own view: the same step per member and frame.
    const Vec3 push = r.runCam->position() - cam0;
    // Each of the three members pushes the camera, so at 60 frames per second it travels 3 * 51 =
    // 153 units along its view.
    const Vec3 expected = travelled * static_cast<float>(r.members.size()) * r.runCam->forward();
    // The tolerance is wider than for the members because up to 180 single pushes are added up in
    // floating point.
    EXPECT_NEAR(glm::length(push - expected), 0.0f, 1e-2f);
    EXPECT_FALSE(r.mainCam->rigidBody()->kinematic());
    // The running sound starts once per touch, not every frame.
    EXPECT_TRUE(r.mainCam->get<AudioSource>()->playing);
    EXPECT_EQ(audio.count("play", "run"), 3);  // once for each member's first running frame
  }
}

TEST(Steering, FingerLiftStopsTheCrowdWhereItIs) {
  RecordingAudio audio;
  Services services;
  services.audio = &audio;
  RunnerScene r(services);
  r.load({.members = 2});
  r.frame({began({300, 300})});
  // Frames without any touch, as opposed to a release, must leave the run going.
  r.frames(5);  // no touch reported: nothing changes the running
  GameObject* m = r.members[0];
  // Whatever physics did to the member's rotation, the release puts it straight.
  m->setEulerAngles({0.0f, 40.0f, 5.0f});
  r.frame({ended({300, 300})});
  EXPECT_EQ(m->rotation(), kIdentity);
  EXPECT_FALSE(r.steering(m).move);
  EXPECT_FLOAT_EQ(r.animator(m).getFloat(anim::MoveSpeed), 0.0f);
  EXPECT_FALSE(r.mainCam->get<AudioSource>()->playing);
  EXPECT_TRUE(r.mainCam->rigidBody()->kinematic());

  const Vec3 stoppedAt = m->position();
  const Vec3 camAt = r.runCam->position();
  // Half a second of idle frames would reveal a step still being added to the member or the
  // camera.
  r.frames(30);
  EXPECT_NEAR(m->position().x, stoppedAt.x, kEps);
  EXPECT_NEAR(m->position().z, stoppedAt.z, kEps);
  EXPECT_EQ(r.runCam->position(), camAt);

  // A new touch starts the running sound again.
  const int plays = audio.count("play", "run");
  r.frame({began({300, 300})});
  // The touch frame arms the run, and the sound is looked for after the first running frame.
  r.frame();
  EXPECT_GT(audio.count("play", "run"), plays);
  EXPECT_TRUE(r.mainCam->get<AudioSource>()->playing);
}

TEST(Steering, EachReleaseNudgesTheRunningCamera) {
  RunnerScene r;
  // A single member keeps the sum simple, since the camera takes a step from each running member.
  r.load({.members = 1});
  r.frame({began({300, 300})});
  r.frame();
  const Vec3 before = r.runCam->position();
  // The release frame still takes its running step before the member stops, so the camera moves
  // 0.85 + 0.5 = 1.35 in this one frame.
  r.frame({ended({300, 300})});
  // The frame's running step, then the half-unit nudge, both along the camera's view.
  const Vec3 expected = before + (0.85f + 0.5f) * r.runCam->forward();
  EXPECT_NEAR(glm::length(r.runCam->position() - expected), 0.0f, kEps);
}

TEST(Steering, OtherTouchPhasesLeaveTheCrowdRunning) {
  for (const TouchPhase phase : {TouchPhase::Stationary, TouchPhase::Cancelled}) {
    SCOPED_TRACE(static_cast<int>(phase));
    RunnerScene r;
    r.load({.members = 2});
    r.frame({began({300, 300})});
    r.frame();
    // Noted once the run is under way, so the two frames below must add 2 * 0.85 = 1.7.
    const float z = r.members[1]->position().z;
    // The finger is reported 20 pixels away on both axes, yet in these phases that neither stops
    // nor restarts the run.
    r.frame({inPhase(phase, {320, 280})});
    r.frame();
    EXPECT_TRUE(r.steering(r.members[1]).move);
    EXPECT_NEAR(r.members[1]->position().z - z, 2 * 0.85f, kEps);
    EXPECT_FLOAT_EQ(r.animator(r.members[1]).getFloat(anim::MoveSpeed), 1.0f);
    EXPECT_TRUE(r.mainCam->get<AudioSource>()->playing);
  }
}

struct SlideCase {
  const char* name;
  // One pair for each finger on the screen at the same time.
  std::vector<std::pair<Vec2, Vec2>> fingers;  // from, to
  // In world units, equal for each member, as the crowd shifts as a whole.
  float dx;                                    // sideways travel of every member
};

TEST(Steering, CrowdSlidesWithTheFingersSidewaysMovement) {
  // A pixel of sideways movement is worth 0.05 units: 100 pixels give 5, 40 to the left give -2,
  // and two fingers with 60 and 40 pixels are added to 100 and give 5 again.
  const SlideCase cases[] = {
      {"100 pixels right", {{{300, 300}, {400, 300}}}, 5.0f},
      {"40 pixels left", {{{300, 300}, {260, 300}}}, -2.0f},
      {"two fingers add up", {{{300, 300}, {360, 300}}, {{500, 600}, {540, 600}}}, 5.0f},
      {"vertical movement is ignored", {{{300, 300}, {300, 500}}}, 0.0f},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerScene r;
    r.load({.members = 3});
    std::vector<Touch> down, drag;
    for (std::size_t f = 0; f < c.fingers.size(); ++f) {
      // The index serves as the finger's id in both frames, so each drag continues the touch that
      // began with it.
      down.push_back(began(c.fingers[f].first, static_cast<int>(f)));
      drag.push_back(moved(c.fingers[f].first, c.fingers[f].second, static_cast<int>(f)));
    }
    r.frame(down);
    std::vector<Vec3> before;
    for (GameObject* m : r.members) before.push_back(m->position());
    r.frame(drag);
    for (std::size_t i = 0; i < r.members.size(); ++i) {
      const Vec3 p = r.members[i]->position();
      EXPECT_NEAR(p.x - before[i].x, c.dx, kEps) << i;
      // Compared exactly: the height is set each frame and not reached by adding, so no rounding
      // error builds up.
      EXPECT_EQ(p.y, 1.0f) << i;  // held at the running height
      // The frame that slides the crowd also takes its forward step.
      EXPECT_NEAR(p.z - before[i].z, 0.85f, kEps) << i;
    }
    // The formation holds: members keep their spacing.
    EXPECT_NEAR(r.members[1]->position().x - r.members[0]->position().x, 3.0f, kEps);
  }
}

TEST(Steering, TouchFillsAnEmptyLeaderBodyWithTheFirstMembers) {
  RunnerScene r;
  r.load({.members = 3});
  r.frame();
  ASSERT_TRUE(player::instance);
  // Empties only the leader's reference; the members keep their bodies.
  player::instance->m_Rigidbody.reset();
  r.frame({began({300, 300})});
  EXPECT_EQ(player::instance->rigidbody(), r.members[0]->rigidBody());
  // A leader body that is still there is kept.
  player::instance->setRigidbody(r.members[2]);
  r.frame({ended({300, 300})});
  r.frame({began({300, 300})});
  EXPECT_EQ(player::instance->rigidbody(), r.members[2]->rigidBody());
}

TEST(Steering, SwitchedOffMemberHoldsItsStateAndResumesIt) {
  RunnerScene r;
  r.load({.members = 2});
  r.frame({began({300, 300})});
  r.frame();
  SwipeDetector& held = r.steering(r.members[1]);
  // Switched off in the middle of a run, so the member misses both the drag and the release that
  // follow.
  held.setEnabled(false);
  const float heldZ = r.members[1]->position().z, otherZ = r.members[0]->position().z;
  r.frame({moved({300, 300}, {400, 300})});
  r.frame({ended({400, 300})});
  EXPECT_NEAR(r.members[1]->position().z, heldZ, kEps);
  EXPECT_TRUE(held.move);  // it never saw the release
  // The other member steps in the drag frame and in the release frame, hence two steps although it
  // has stopped by now.
  EXPECT_NEAR(r.members[0]->position().z - otherZ, 2 * 0.85f, kEps);
  EXPECT_FALSE(r.steering(r.members[0]).move);
  held.setEnabled(true);
  // No touch is needed here: the running flag kept its value while the steering was off, and the
  // first frame back takes a step.
  r.frame();
  EXPECT_NEAR(r.members[1]->position().z - heldZ, 0.85f, kEps);
}

// ---- the figures of the run --------------------------------------------------------------------
// The steering moves members and the running camera by the same sums GameObject's own calls
// would do, figure for figure, whatever the crowd's object and the camera stand under: each
// frame is replayed on bare copies of the crowd, its members and the camera, moved with
// position/setPosition/translate, and every figure must match exactly (the run's reports are
// compared byte for byte between builds).
struct RunFiguresCase {
  const char* name;
  // Position, turn and scale are local values, so with a parent they count from the holder and not
  // from the world.
  Vec3 crowdAt;
  Vec3 crowdTurn;  // degrees
  Vec3 crowdScale;
  bool crowdUnderParent;
  Vec3 memberTurn;
  // Puts the camera under a turned rig, so that its local figures differ from its world ones.
  bool cameraUnderParent;
};

TEST(Steering, MembersAndCameraMoveByTheFiguresOfTheObjectsOwnCalls) {
  const RunFiguresCase cases[] = {
      {"crowd at the origin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, {0, 0, 0}, false},
      {"crowd moved far along the track", {0.1f, 0.2f, 1000.3f}, {0, 0, 0}, {1, 1, 1}, false, {0, 0, 0}, false},
      {"crowd turned", {0.5f, 0, 3.7f}, {0, 30, 0}, {1, 1, 1}, false, {0, 0, 0}, false},
      {"crowd scaled", {0.5f, 0, 3.7f}, {0, 0, 0}, {2, 1, 0.5f}, false, {0, 0, 0}, false},
      {"crowd under a moved parent", {0.3f, 0, 7.1f}, {0, 0, 0}, {1, 1, 1}, true, {0, 0, 0}, false},
      {"members turned", {0.1f, 0.2f, 10.3f}, {0, 0, 0}, {1, 1, 1}, false, {0, 25, 0}, false},
      {"running camera under a parent", {0.1f, 0.2f, 10.3f}, {0, 0, 0}, {1, 1, 1}, false, {0, 0, 0}, true},
  };
  for (const RunFiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerScene r;
    std::vector<GameObject*> members;
    GameObject *copyCrowd = nullptr, *copyCam = nullptr;
    std::vector<GameObject*> copies;
    // Loaded without members, because the crowd's own transform has to be set before members are
    // placed under it.
    r.load({.members = 0, .extra = [&](Scene& s, RunnerScene& rs) {
              // The crowd, and a bare copy beside it under the same kind of parent.
              auto dress = [&](GameObject& crowd, const char* parentName) {
                if (c.crowdUnderParent) {
                  GameObject& holder = s.create(parentName);
                  holder.setPosition({1.25f, 0.5f, -2.75f});
                  crowd.setParent(&holder, false);
                }
                // Set after the parenting, so these are the final local values whatever the change
                // of parent did to them.
                crowd.setLocalPosition(c.crowdAt);
                crowd.setLocalEulerAngles(c.crowdTurn);
                crowd.setLocalScale(c.crowdScale);
              };
              dress(*rs.crowd, "holder");
              copyCrowd = &s.create("copy crowd");
              dress(*copyCrowd, "copy holder");
              for (int i = 0; i < 3; ++i) {
                // Most of these fractions have no exact binary form, so sums done in another order
                // differ in the last bits and the exact comparison finds them.
                const Vec3 at{-1.3f + 1.1f * static_cast<float>(i), 1.0f, 2.9f - 0.7f * static_cast<float>(i)};
                GameObject& m = s.create("member", rs.crowd);
                m.setTag(tags::Companion);
                m.setLocalPosition(at);
                m.setLocalEulerAngles(c.memberTurn);
                Animator& a = m.add<Animator>();
                // The copies get neither animator nor steering; only the replay below moves them.
                a.declare(std::string(anim::MoveSpeed), Animator::Kind::Float);
                a.declare(std::string(anim::Grounded), Animator::Kind::Bool);
                m.addBehaviour<SwipeDetector>();
                members.push_back(&m);
                GameObject& copy = s.create("copy", copyCrowd);
                copy.setLocalPosition(at);
                copy.setLocalEulerAngles(c.memberTurn);
                copies.push_back(&copy);
              }
              if (c.cameraUnderParent) {
                GameObject& rig = s.create("rig");
                rig.setPosition({0.5f, 1.5f, -3.25f});
                rig.setEulerAngles({0.0f, 15.0f, 0.0f});
                rs.runCam->setParent(&rig);
              }
              copyCam = &s.create("copy cam");
              if (GameObject* rig = rs.runCam->parent()) {
                GameObject& copyRig = s.create("copy rig");
                copyRig.setLocalPosition(rig->localPosition());
                copyRig.setLocalRotation(rig->localRotation());
                copyCam->setParent(&copyRig, false);
              }
              // Copied after the real camera has been parented, so that both start from identical
              // local figures under equal parents.
              copyCam->setLocalPosition(rs.runCam->localPosition());
              copyCam->setLocalRotation(rs.runCam->localRotation());
            }});
    auto turned = [](Quat q, Vec3 v) { return q == kIdentity ? v : q * v; };
    Vec2 finger{300, 300};
    r.frame({began(finger)});  // the run starts from the next frame
    for (int f = 0; f < 40; ++f) {
      if (f == 20)  // the camera turns: its push follows its new view
        for (GameObject* cam : {r.runCam, copyCam}) cam->setLocalEulerAngles({20.0f, 10.0f, 0.0f});
      // Five frames of 3 pixels to the right, then five of 7 to the left, so the crowd slides in
      // both directions and drifts 20 pixels to the left every ten frames.
      const Vec2 to = finger + Vec2{f % 10 < 5 ? 3.0f : -7.0f, 0.0f};
      r.frame({moved(finger, to)});
      // One camera push per member, in the members' order. Adding the three as one sum could round
      // differently and break the exact match.
      for (GameObject* copy : copies) {
        const Quat heading = copy->rotation();
        const Vec3 step = SwipeDetector::kRunStep * turned(heading, Vec3{0.0f, 0.0f, 1.0f});
        copyCam->translate(step, Space::Self);
        // The heading enters twice: once in building the step and once more as the step is taken
        // in the member's own space. A copy turned by 25 degrees therefore moves at 50 degrees,
        // and the replay needs this to match the members.
        copy->setPosition(copy->position() + turned(heading, step));
        // Read back after the forward move instead of reusing the sum, because the way through the
        // parent's transform and back can change the last bits.
        const Vec3 p = copy->position();
        copy->setPosition({p.x + SwipeDetector::kSlidePerPixel * (to.x - finger.x), SwipeDetector::kRunHeight, p.z});
      }
      finger = to;
      // Local positions are compared because they are what is stored. The test stops at the first
      // difference, since later frames would only carry it on.
      for (std::size_t i = 0; i < members.size(); ++i)
        ASSERT_EQ(members[i]->localPosition(), copies[i]->localPosition()) << "frame " << f << ", member " << i;
      // Checked in each frame, so the turn at frame 20 is covered on both sides: a push along the
      // old view would fail at once.
      ASSERT_EQ(r.runCam->localPosition(), copyCam->localPosition()) << "frame " << f;
    }
  }
}

// ---- jump pads ----------------------------------------------------------------------------------
TEST(Steering, AirborneMemberIgnoresTheFingerAndRunsOnAfterLanding) {
  RunnerScene r;
  r.load({.members = 2, .extra = [](Scene& s, RunnerScene&) {
            // A pad in the first member's lane only.
            runnertest::addBox(s, "pad", tags::Jump, {-3.0f, 0.5f, 8.0f}, {1.0f, 0.5f, 1.0f}, true);
          }});
  GameObject* jumper = r.members[0];
  GameObject* other = r.members[1];
  r.frame({began({300, 300})});
  // Bounds the wait, so a launch that never happens ends in the assertion below and not in an
  // endless loop.
  int guard = 0;
  while (r.animator(jumper).getBool(anim::Grounded) && guard++ < 60) r.frame();
  ASSERT_FALSE(r.animator(jumper).getBool(anim::Grounded)) << "the pad never launched the member";
  EXPECT_GT(jumper->rigidBody()->velocity().y, 10.0f);
  EXPECT_TRUE(r.animator(other).getBool(anim::Grounded));

  // In the air: the finger's slide and release pass it by.
  const float jumperX = jumper->position().x, otherX = other->position().x;
  r.frame({moved({300, 300}, {400, 300})});
  // The release comes while the first member is in the air, which is what splits the two: one
  // stops, the other keeps its running flag.
  r.frame({ended({400, 300})});
  EXPECT_NEAR(jumper->position().x, jumperX, 1e-3f);
  // 100 pixels at 0.05 units each move the member on the ground by 5.
  EXPECT_NEAR(other->position().x, otherX + 5.0f, kEps);
  EXPECT_FALSE(r.steering(other).move);
  EXPECT_TRUE(r.steering(jumper).move);

  // Started again from zero for the wait for the landing, with a longer limit.
  guard = 0;
  while (!r.animator(jumper).getBool(anim::Grounded) && guard++ < 600) r.frame();
  ASSERT_TRUE(r.animator(jumper).getBool(anim::Grounded)) << "the member never landed";
  // Landed, it runs on until the next touch ends; the other member stays where it stopped.
  const float otherZ = other->position().z;
  r.frames(240);  // the jump's own speed fades
  const float z = jumper->position().z;
  r.frame();
  EXPECT_NEAR(jumper->position().z - z, 0.85f, 1e-2f);
  EXPECT_FLOAT_EQ(r.animator(jumper).getFloat(anim::MoveSpeed), 1.0f);
  EXPECT_NEAR(other->position().z, otherZ, kEps);
  // On the ground again the member takes part in touches, so a release now ends the run it had
  // carried through the jump.
  r.frame({began({300, 300})});
  r.frame({ended({300, 300})});
  EXPECT_FALSE(r.steering(jumper).move);
}

TEST(Steering, LandingStandsAMemberThatIsNotRunning) {
  RunnerScene r;
  r.load({.members = 1, .extra = [](Scene& s, RunnerScene&) {
            runnertest::addBox(s, "pad", tags::Jump, {-3.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 1.0f}, true);
          }});
  GameObject* m = r.members[0];
  r.frames(3);  // the first physics step comes with the second frame
  ASSERT_FALSE(r.animator(m).getBool(anim::Grounded));
  // Set by hand so that the 0 found after the landing proves that landing wrote it; the member
  // never ran.
  r.animator(m).setFloat(anim::MoveSpeed, 1.0f);
  // While it is in the air a touch does not start it.
  r.frame({began({300, 300})});
  // The touch fell into the flight, so it must not be remembered and start a run on landing
  // either, as the last check confirms.
  EXPECT_FALSE(r.steering(m).move);
  int guard = 0;
  while (!r.animator(m).getBool(anim::Grounded) && guard++ < 600) r.frame();
  ASSERT_TRUE(r.animator(m).getBool(anim::Grounded));
  EXPECT_FLOAT_EQ(r.animator(m).getFloat(anim::MoveSpeed), 0.0f);
  EXPECT_FALSE(r.steering(m).move);
}

// ---- the crowd's tags -------------------------------------------------------------------------
// The steering's re-tagging, seen by other behaviours ticking between and after the members'
// steering ticks: members 0 and 1 steer, `between` ticks between them, `after` after both and
// then reads every crowd member's tag. Each acts in frame 2 only; the tags are read in frames 2
// and 3.
struct RetagCase {
  const char* name;
  bool shieldAtStart;
  // An empty function means that nothing happens at that point.
  std::function<void(RunnerScene&)> between, after;
  // One tag per child of the crowd, in the order of its children; a member that has left is not
  // listed.
  std::vector<std::string> frame2, frame3;
};

// The newcomer has no steering of its own, so its tag can change only through the tick of another
// object.
GameObject& joinUntagged(RunnerScene& r) {
  GameObject& late = r.scene().create("late", r.crowd);
  late.setTag("Untagged");
  return late;
}

TEST(CrowdTags, EveryBehaviourSeesWhatTheShieldGivesAtThatMoment) {
  const std::string C(tags::Companion), S(tags::Shielded), U = "Untagged";
  // A steering tick on the ground tags the whole crowd by the shield's state at that moment. A
  // change made between the two ticks is therefore picked up by the second member's tick in frame
  // 2, while one made after both shows only in frame 3. With the shield up, a late joiner reads as
  // untagged in frame 2 and shielded in frame 3.
  const RetagCase cases[] = {
      {"shield raised after the last steering tick",
       false,
       {},
       [](RunnerScene& r) { r.arena->shield = true; },
       {C, C},
       {S, S}},
      {"shield raised between the steering ticks",
       false,
       [](RunnerScene& r) { r.arena->shield = true; },
       {},
       {S, S},
       {S, S}},
      {"shield dropped between the steering ticks",
       true,
       [](RunnerScene& r) { r.arena->shield = false; },
       {},
       {C, C},
       {C, C}},
      {"member joins between the steering ticks",
       true,
       [](RunnerScene& r) { joinUntagged(r); },
       {},
       {S, S, S},
       {S, S, S}},
      {"member joins after the last steering tick",
       true,
       {},
       [](RunnerScene& r) { joinUntagged(r); },
       {S, S, U},
       {S, S, S}},
      {"member leaves and another joins between the steering ticks",
       true,
       [](RunnerScene& r) {
         // Member 0 has left, so the two tags read are those of member 1 and the newcomer, both
         // set by member 1's tick.
         r.members[0]->setParent(nullptr);
         joinUntagged(r);
       },
       {},
       {S, S},
       {S, S}},
      {"member leaves and another joins after the last steering tick",
       true,
       {},
       [](RunnerScene& r) {
         // The same change after both ticks: member 1 keeps its tag from this frame and the
         // newcomer waits for the next.
         r.members[0]->setParent(nullptr);
         joinUntagged(r);
       },
       {S, U},
       {S, S}},
      {"a member's tag changed elsewhere after the last steering tick",
       true,
       {},
       [](RunnerScene& r) { r.members[0]->setTag("Untagged"); },
       {U, S},
       {S, S}},
      {"a member leaves after the last steering tick",
       true,
       {},
       [](RunnerScene& r) { r.members[0]->setParent(nullptr); },
       {S},
       {S}},
      {"a member leaves and the other's tag is changed elsewhere after the last steering tick",
       true,
       {},
       [](RunnerScene& r) {
         r.members[0]->setParent(nullptr);
         // Only the shield's state counts in the next tick, so a tag changed from elsewhere is
         // overwritten in frame 3.
         r.members[1]->setTag("Untagged");
       },
       {U},
       {S}},
      {"both members leave and another joins after the last steering tick",
       true,
       {},
       [](RunnerScene& r) {
         // Both members are outside the crowd but their steering still ticks, which is how the
         // newcomer gets its tag in frame 3.
         r.members[0]->setParent(nullptr);
         r.members[1]->setParent(nullptr);
         joinUntagged(r);
       },
       {U},
       {S}},
  };
  for (const RetagCase& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::Trace trace;
    std::vector<std::string> seen2, seen3;
    RunnerScene r;
    auto tagsNow = [&r] {
      std::vector<std::string> out;
      for (GameObject* m : r.crowd->children()) out.push_back(m->tag());
      return out;
    };
    auto frameOf = [](enginetest::Probe& p) { return p.clock().frameCount; };
    r.load({.members = 2,
            .afterMember =
                [&](Scene& s, RunnerScene&, int i) {
                  // Acts after the first member only, so the probe is created, and ticks, between
                  // the two members.
                  if (i != 0) return;
                  auto& probe = s.create("between").addBehaviour<enginetest::Probe>(trace, "between");
                  probe.eachFrame = [&](enginetest::Probe& p) {
                    // The test for an empty function is needed: calling one would throw.
                    if (frameOf(p) == 2 && c.between) c.between(r);
                  };
                },
            .extra =
                [&](Scene& s, RunnerScene&) {
                  auto& probe = s.create("after").addBehaviour<enginetest::Probe>(trace, "after");
                  probe.eachFrame = [&](enginetest::Probe& p) {
                    if (frameOf(p) == 2 && c.after) c.after(r);
                    // Read after the action in the same tick, so frame 2 shows what the action
                    // left before any steering could answer it.
                    if (frameOf(p) == 2) seen2 = tagsNow();
                    if (frameOf(p) == 3) seen3 = tagsNow();
                  };
                }});
    // Set after the load and before the first frame, so the first steering ticks already see it.
    r.arena->shield = c.shieldAtStart;
    r.frames(3);
    EXPECT_EQ(seen2, c.frame2);
    EXPECT_EQ(seen3, c.frame3);
  }
}

TEST(CrowdTags, ShieldOnAndOffFromTheNextFrame) {
  RunnerScene r;
  r.load({.members = 3});
  r.frame({began({300, 300})});
  r.arena->shield = true;
  // The tags change in a steering tick and not when the shield is set, so a frame has to pass
  // before they are read.
  r.frame();
  EXPECT_EQ(r.scene().findAllWithTag(tags::Shielded).size(), 3u);
  // Looks for a leftover as well: a count of three shielded members alone would not exclude a
  // further object with the old tag.
  EXPECT_EQ(r.scene().findWithTag(tags::Companion), nullptr);
  r.arena->shield = false;
  r.frame();
  EXPECT_EQ(r.scene().findAllWithTag(tags::Companion).size(), 3u);
  EXPECT_EQ(r.scene().findWithTag(tags::Shielded), nullptr);
}

TEST(CrowdTags, NobodyRetagsWhileNoMemberSteersOnTheGround) {
  // Switched-off steering does not tick; an airborne member's tick stops before the tags.
  RunnerScene r;
  r.load({.members = 2, .extra = [](Scene& s, RunnerScene&) {
            runnertest::addBox(s, "pad", tags::Jump, {-3.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 1.0f}, true);
          }});
  // With this member switched off and the other launched by the pad, nobody is left to do the
  // tagging.
  r.steering(r.members[1]).setEnabled(false);
  r.frames(3);
  ASSERT_FALSE(r.animator(r.members[0]).getBool(anim::Grounded));
  r.arena->shield = true;
  // Several frames with the shield up, so that a late change of the tags would show too.
  r.frames(3);
  for (GameObject* m : r.members) EXPECT_EQ(m->tag(), tags::Companion);
  // The grounded member switched back on re-tags the airborne one too.
  r.steering(r.members[1]).setEnabled(true);
  r.frame();
  // One tick of the grounded member is enough for both, because tagging goes over the crowd and
  // not just over the member that ticks.
  for (GameObject* m : r.members) EXPECT_EQ(m->tag(), tags::Shielded);
}

}  // namespace
}  // namespace crowdrun
