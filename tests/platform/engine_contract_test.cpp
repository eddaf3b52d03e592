// The engine's promises to the game: lifecycle order, frame order, routines and their waits,
// contacts, shared instances, button operations, panels and determinism.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/engine_harness.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

using enginetest::EngineHarness;
using enginetest::everyFrame;
using enginetest::FrameGuard;
using enginetest::noteAfter;
using enginetest::PrintTo;
using enginetest::Probe;
using Lines = std::vector<std::string>;

// Only the lines of `lines` that start with one of `prefixes`.
Lines only(const Lines& lines, std::initializer_list<std::string_view> prefixes) {
  Lines out;
  for (const auto& l : lines)
    for (auto p : prefixes)
      if (l.starts_with(p)) {
        out.push_back(l);
        // Without this break a line that matches two prefixes would be added twice.
        break;
      }
  return out;
}

// Takes half sizes: box(Vec3{1.0f}) reaches from -1 to 1 on each axis, two units across.
ShapeDesc box(Vec3 halfExtents) {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.halfExtents = halfExtents;
  return d;
}

ShapeDesc sphere(float radius) {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = radius;
  return d;
}

// ---- scene load: every creation step, then the before-first-frame steps ----------------------------------
TEST(SceneLoadLifecycle, EveryActiveBehaviourIsCreatedBeforeAnyStarts) {
  // Probes write a line such as "A1.create" to the shared trace for each step they get, so the
  // tests check order by comparing lists of lines.
  EngineHarness h;
  h.load([&](Scene& s) {
    auto& a = s.create("a");
    h.probe(a, "A1");
    h.probe(a, "A2");
    h.probe(s.create("b"), "B");
    auto& hidden = s.create("hidden");
    h.probe(hidden, "H");
    // This child is never switched off itself; it stays uncreated because its parent is inactive.
    h.probe(s.create("child of hidden", &hidden), "C");
    // Switching off after the probes are attached still prevents their creation, because the
    // creation steps wait until the builder has returned.
    hidden.setActive(false);
    h.probe(s.create("d"), "D");
  });
  // Loading creates, in creation order, and starts nothing.
  EXPECT_EQ(h.trace.lines, (Lines{"A1.create", "A2.create", "B.create", "D.create"}));

  h.frames(1);
  // No physics lines appear here: one frame of 1/60 s is shorter than a physics step of 1/50 s.
  EXPECT_EQ(only(h.trace.frame(1), {"A1.", "A2.", "B.", "D.", "H.", "C."}),
            (Lines{"A1.start", "A2.start", "B.start", "D.start", "A1.frame", "A2.frame", "B.frame", "D.frame",
                   "A1.late", "A2.late", "B.late", "D.late"}));
  EXPECT_EQ(h.trace.startingWith("H.").size() + h.trace.startingWith("C.").size(), 0u);
  EXPECT_EQ(h.trace.offThread, 0) << "every step runs on the thread that drives the frames";
}

TEST(SceneLoadLifecycle, LowerStartOrderStartsFirstWithinABatch) {
  // The last argument of probe() is the start order. Equal orders keep creation order, so level
  // comes before spawner at -10, and arena before hud at 0.
  EngineHarness h;
  h.load([&](Scene& s) {
    // The arena controller is placed before the level manager, whose start must still come first.
    h.probe(s.create("arena"), "arena", 0);
    h.probe(s.create("effects"), "effects", 5);
    h.probe(s.create("level"), "level", -10);
    h.probe(s.create("hud"), "hud", 0);
    h.probe(s.create("spawner"), "spawner", -10);
  });
  h.frames(1);
  Lines starts;
  for (const auto& l : h.trace.frame(1))
    if (l.ends_with(".start")) starts.push_back(l);
  EXPECT_EQ(starts, (Lines{"level.start", "spawner.start", "arena.start", "hud.start", "effects.start"}));
}

// ---- objects that become active later -----------------------------------------------------------------------
enum class Moment { CreateAtLoad, FrameTick, LateTick };
// Two ways for an object to become active: an existing one is switched on, or a new one is made
// from a template. Both must leave the same trace.
enum class Route { SetActive, Instantiate };

struct ActivationCase {
  const char* name;
  Moment moment;
  Route route;
  int startFrame;  // the frame whose start runs the new object's before-first-frame step
};

class LaterActivation : public ::testing::TestWithParam<ActivationCase> {};

// Checks two promises for each moment and route: creation happens inside the activating call, and
// the start comes later, ahead of the object's first tick.
TEST_P(LaterActivation, IsCreatedAtOnceAndStartedBeforeItsFirstTick) {
  const ActivationCase& c = GetParam();
  EngineHarness h;
  h.load([&](Scene& s) {
    // The copy has the same object name and probe label as the placed sleeper, so the checks below
    // serve both routes.
    s.registerTemplate("copy", [&h](Scene& sc) -> GameObject& {
      auto& o = sc.create("sleeper");
      h.probe(o, "S");
      return o;
    });
    auto& host = s.create("host");
    auto& p = h.probe(host, "host");
    // Tick lines of the host would only clutter the trace; the notes it writes itself still
    // appear.
    p.traceTicks = false;
    // The two notes bracket the activation, so whatever is created inside the call must appear
    // between them.
    auto wake = [&c](Probe& self) {
      self.note("activating");
      if (c.route == Route::SetActive)
        self.scene().findByName("sleeper")->setActive(true);
      else
        self.scene().instantiate(TemplateRef{"copy"}, Vec3{0.0f}, kIdentity);
      self.note("activated");
    };
    const auto onFrame3 = [wake](Probe& self) {
      if (self.clock().frameCount == 3) wake(self);
    };
    switch (c.moment) {
      case Moment::CreateAtLoad: p.whenCreated = wake; break;
      case Moment::FrameTick: p.eachFrame = onFrame3; break;
      case Moment::LateTick: p.eachLateFrame = onFrame3; break;
    }
    // A placed object after the host keeps its own place in creation order.
    h.probe(s.create("placed"), "placed").traceTicks = false;
    // Only the switching route needs an object placed beforehand. It is turned off while the scene
    // is built, so its creation waits for wake().
    if (c.route == Route::SetActive) {
      auto& sleeper = s.create("sleeper");
      h.probe(sleeper, "S");
      sleeper.setActive(false);
    }
  });
  h.frames(6);

  const auto at = h.trace.first("host.activating");
  // A host that never reached its activation would give a negative index, and the lookups below
  // depend on it.
  ASSERT_GE(at, 0);
  ASSERT_LT(static_cast<std::size_t>(at + 2), h.trace.lines.size());
  EXPECT_EQ(h.trace.lines[static_cast<std::size_t>(at + 1)], "S.create")
      << "created inside the activating call; trace: " << ::testing::PrintToString(h.trace.lines);
  EXPECT_EQ(h.trace.lines[static_cast<std::size_t>(at + 2)], "host.activated");
  EXPECT_EQ(h.trace.count("S.create"), 1);
  // The nested creation of the sleeper must not disturb the order of the objects placed in the
  // scene.
  EXPECT_LT(h.trace.first("host.create"), h.trace.first("placed.create"));

  const Lines startFrame = h.trace.frame(c.startFrame);
  const auto start = std::find(startFrame.begin(), startFrame.end(), "S.start");
  const auto tick = std::find(startFrame.begin(), startFrame.end(), "S.frame");
  ASSERT_NE(start, startFrame.end()) << "started in frame " << c.startFrame;
  EXPECT_LT(start, tick) << "started before its first tick, in the same frame";
  EXPECT_EQ(h.trace.count("S.start"), 1);
  EXPECT_LT(h.trace.first("S.start"), h.trace.first("S.frame"));
  EXPECT_LT(h.trace.first("S.start"), h.trace.first("S.late"));
}

// Objects activated during load join the first batch of starts, in frame 1. Those activated in
// either tick of frame 3 have missed that frame's starts, so they start in frame 4.
INSTANTIATE_TEST_SUITE_P(
    Routes, LaterActivation,
    ::testing::Values(ActivationCase{"ActivatedInCreateAtLoad", Moment::CreateAtLoad, Route::SetActive, 1},
                      ActivationCase{"CopiedInCreateAtLoad", Moment::CreateAtLoad, Route::Instantiate, 1},
                      ActivationCase{"ActivatedInFrameTick", Moment::FrameTick, Route::SetActive, 4},
                      ActivationCase{"CopiedInFrameTick", Moment::FrameTick, Route::Instantiate, 4},
                      ActivationCase{"ActivatedInLateTick", Moment::LateTick, Route::SetActive, 4},
                      ActivationCase{"CopiedInLateTick", Moment::LateTick, Route::Instantiate, 4}),
    enginetest::CaseName{});

TEST(LaterActivation, BehaviourAddedToARunningObjectIsCreatedInsideTheCall) {
  EngineHarness h;
  h.load([&](Scene& s) {
    auto& p = h.probe(s.create("host"), "host");
    p.traceTicks = false;
    p.eachFrame = [&h](Probe& self) {
      // Runs in one frame only; otherwise a new object would be made on every tick.
      if (self.clock().frameCount != 2) return;
      self.note("adding");
      h.probe(self.scene().create("made at run time"), "M");
      self.note("added");
    };
  });
  h.frames(3);
  EXPECT_EQ(only(h.trace.frame(2), {"host.", "M."}), (Lines{"host.adding", "M.create", "host.added"}));
  // The start comes before the physics step as well as before the ticks, so a behaviour never gets
  // a physics step unstarted.
  EXPECT_EQ(only(h.trace.frame(3), {"M."}), (Lines{"M.start", "M.physics", "M.frame", "M.late"}));
}

// The panel is on from the tick of frame 3 to the late tick of the same frame, so it is created
// but misses the starts of frame 4. Switched on again in frame 6, it starts in frame 7.
TEST(LaterActivation, SwitchedOffBeforeItsStartStartsOnceWhenBackOn) {
  EngineHarness h;
  GameObject* panel = nullptr;
  h.load([&](Scene& s) {
    panel = &s.create("panel");
    h.probe(*panel, "P").traceTicks = false;
    panel->setActive(false);
    auto& host = h.probe(s.create("host"), "host");
    host.traceTicks = false;
    host.eachFrame = [&](Probe& self) {
      if (self.clock().frameCount == 3) panel->setActive(true);
      if (self.clock().frameCount == 6) panel->setActive(true);
    };
    host.eachLateFrame = [&](Probe& self) {
      if (self.clock().frameCount == 3) panel->setActive(false);
    };
  });
  h.frames(8);
  EXPECT_EQ(h.trace.startingWith("P."), (Lines{"P.create", "P.start"}));
  EXPECT_EQ(h.trace.frame(7, "P."), (Lines{"P.start"}));
  // Another round of off and on after the start must repeat neither step.
  panel->setActive(false);
  panel->setActive(true);
  h.frames(2);
  EXPECT_EQ(h.trace.startingWith("P."), (Lines{"P.create", "P.start"})) << "created and started once only";
}

// ---- the order of one frame ------------------------------------------------------------------------------------
Routine noteEveryFrame(Probe* p, Wait wait, std::string what) {
  // The loop never ends by itself; the routine lives until its owner goes or it is stopped.
  for (;;) {
    co_await wait;
    p->note(what);
  }
}

TEST(FrameOrder, PhysicsThenTicksThenRoutinesThenLateTicksThenEndOfFrame) {
  // Each phase runs for all objects before the next phase begins, so A and B alternate within
  // every pair of lines.
  EngineHarness h;
  h.load([&](Scene& s) {
    for (const char* name : {"A", "B"}) {
      auto& p = h.probe(s.create(name), name);
      // Both routines begin in the start step of frame 1, so by frame 3 they are in their steady
      // rhythm.
      p.whenStarted = [](Probe& self) {
        self.startRoutine("timed", noteEveryFrame(&self, nextFrame(), "timed"));
        self.startRoutine("end", noteEveryFrame(&self, waitEndOfFrame(), "end"));
      };
    }
  });
  h.frames(3);
  // At 60 frames a second the third frame has exactly one physics step.
  EXPECT_EQ(h.trace.frame(3), (Lines{"A.physics", "B.physics", "A.frame", "B.frame", "A.timed", "B.timed", "A.late",
                                     "B.late", "A.end", "B.end"}));
}

// Both requests are made during the tick of frame 2 and held back. A routine waiting for the end
// of that frame must still see the victim and the old scene index.
TEST(FrameOrder, DestroysAndSceneLoadsTakeEffectAfterEndOfFrameWaits) {
  EngineHarness h;
  h.addScene(1, [&](Scene& s) { h.probe(s.create("next"), "N").traceTicks = false; });
  h.load([&](Scene& s) {
    auto& victim = s.create("victim");
    h.probe(victim, "V").traceTicks = false;
    auto& p = h.probe(s.create("host"), "host");
    p.traceTicks = false;
    p.eachFrame = [&victim](Probe& self) {
      if (self.clock().frameCount != 2) return;
      self.scene().destroy(victim);
      self.ctx().scenes->loadScene(1);
      // The lambda captures nothing and takes its data as parameters. Parameters are copied into
      // the coroutine's frame, while captures would vanish with the temporary lambda before the
      // routine resumes.
      self.startRoutine("check", [](Probe* me, ObjectRef v) -> Routine {
        co_await waitEndOfFrame();
        // An ObjectRef turns false once its object is gone, so it can be tested where a plain
        // pointer could not.
        me->note(v ? "victim still there" : "victim gone");
        me->note("scene " + std::to_string(me->ctx().scenes->activeSceneIndex()));
      }(&self, ObjectRef(&victim)));
    };
  });
  h.frames(2);
  // The next scene is created within frame 2 too, after the routine's notes, and its start is left
  // for the following frame.
  EXPECT_EQ(h.trace.frame(2), (Lines{"host.victim still there", "host.scene 0", "N.create"}));
  EXPECT_EQ(h.engine.activeSceneIndex(), 1);
}

struct StepCase {
  const char* name;
  double fps;
  float timeScale;
  int frames;
  // Game time divided by the step of 0.02 s: 60 frames at 60 a second and half speed are 0.5 s,
  // which gives 25 steps.
  int steps;
};

class PhysicsSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicsSteps, FixedStepsOfGameTime) {
  const StepCase& c = GetParam();
  EngineHarness h;
  int steps = 0;
  // The value -1 marks a step that never ran, which differs from a delta of 0 in a frozen game.
  float stepDelta = -1.0f, frameDelta = -1.0f;
  h.load([&](Scene& s) {
    auto& p = h.probe(s.create("counter"), "counter");
    p.traceTicks = false;
    p.eachPhysicsStep = [&](Probe& self) {
      ++steps;
      // The same clock field is read in both callbacks: within a physics step it holds the fixed
      // step, within a frame tick the scaled frame time.
      stepDelta = self.clock().deltaTime;
    };
    p.eachFrame = [&](Probe& self) { frameDelta = self.clock().deltaTime; };
  });
  h.time().timeScale = c.timeScale;
  h.frames(c.frames, 1.0 / c.fps);
  EXPECT_EQ(steps, c.steps);
  // With the clock frozen no physics step runs, so stepDelta keeps its marker and there is nothing
  // to compare.
  if (c.steps > 0) {
    EXPECT_FLOAT_EQ(stepDelta, Time::kPhysicsStep);
  }
  // Also proves that frame ticks go on while frozen: the expected value is then 0, not the -1 set
  // above.
  EXPECT_FLOAT_EQ(frameDelta, static_cast<float>(c.timeScale / c.fps));
}

INSTANTIATE_TEST_SUITE_P(Rates, PhysicsSteps,
                         ::testing::Values(StepCase{"FivePerSixFramesAt60", 60.0, 1.0f, 6, 5},
                                           StepCase{"FiftyASecondAt60", 60.0, 1.0f, 60, 50},
                                           StepCase{"OnePerFrameAt50", 50.0, 1.0f, 50, 50},
                                           StepCase{"FiftyASecondAt30", 30.0, 1.0f, 30, 50},
                                           StepCase{"FiftyASecondAt120", 120.0, 1.0f, 120, 50},
                                           StepCase{"HalfAsManyAtHalfSpeed", 60.0, 0.5f, 60, 25},
                                           StepCase{"NoneWhileFrozen", 60.0, 0.0f, 60, 0}),
                         enginetest::CaseName{});

// ---- starting a routine runs its first step at once ----------------------------------------------------------
Routine setThenWait(bool* flag, double seconds) {
  *flag = true;
  // While this wait lasts the flag stays true, so callers read "true" as "still waiting".
  co_await waitSeconds(seconds);
  *flag = false;
}

// Records the inner flag directly after the nested start, before this routine itself waits, so a
// deferred first step would leave seenInside false.
Routine startsAnother(Probe* p, bool* inner, bool* seenInside) {
  p->startRoutine("inner", setThenWait(inner, 1.0));
  *seenInside = *inner;
  co_await nextFrame();
}

TEST(StartRoutine, RunsUpToTheFirstWaitInsideTheCall) {
  EngineHarness h;
  bool waiting = false, finished = false, inner = false, seenInside = false;
  // Both start with the opposite of the expected value, so a start step that never ran fails the
  // test.
  bool runningAfterStart = false, finishedRunning = true;
  h.load([&](Scene& s) {
    h.probe(s.create("a"), "A").whenStarted = [&](Probe& self) {
      self.startRoutine("wait", setThenWait(&waiting, 1.0));
      runningAfterStart = waiting && self.routineRunning("wait");
      self.startRoutine("done", [](bool* f) -> Routine {
        *f = true;
        co_return;
      }(&finished));
      // The routine has no wait, so it is already over when startRoutine returns and must not be
      // listed as running.
      finishedRunning = self.routineRunning("done");
      self.startRoutine("outer", startsAnother(&self, &inner, &seenInside));
    };
  });
  h.frames(1);
  EXPECT_TRUE(runningAfterStart);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(finishedRunning) << "a routine that ends in its first step is not left running";
  EXPECT_TRUE(seenInside) << "a routine started from a routine also runs its first step at once";
  // Started in frame 1 with a wait of one second, the routine resumes in frame 61, the last one
  // run here.
  h.frames(60);
  EXPECT_FALSE(waiting) << "the rest ran after the wait";
}

// ---- waits in game time and real time ------------------------------------------------------------------------
struct WaitCase {
  const char* name;
  Wait wait;
  float timeScale;
  int frames;  // from the frame the routine started to the frame it resumed; -1: not within ten seconds
};

class Waits : public ::testing::TestWithParam<WaitCase> {};

// Measures a wait in whole frames, by noting the frame number at the start of the routine and
// again when it resumes.
TEST_P(Waits, ResumeOnTheFrameTheirTimeIsUp) {
  const WaitCase& c = GetParam();
  EngineHarness h;
  std::uint64_t startedAt = 0, resumedAt = 0;
  h.load([&](Scene& s) {
    h.probe(s.create("a"), "A").eachFrame = [&](Probe& self) {
      // Starting in a later frame keeps a resumedAt of 0 unambiguous: it can only mean that the
      // routine never resumed.
      if (self.clock().frameCount != 10) return;
      startedAt = self.clock().frameCount;
      self.startRoutine("wait", [](Wait w, const Time* t, std::uint64_t* out) -> Routine {
        co_await w;
        *out = t->frameCount;
      }(c.wait, &self.clock(), &resumedAt));
    };
  });
  h.frames(9);
  // Set between frames 9 and 10, so the whole wait runs at the scale of the case.
  h.time().timeScale = c.timeScale;
  // Ten real seconds, long enough to tell a wait that is frozen from one that is merely slow.
  h.frames(600);
  ASSERT_EQ(startedAt, 10u);
  if (c.frames < 0) {
    EXPECT_EQ(resumedAt, 0u);
  } else {
    EXPECT_EQ(static_cast<int>(resumedAt - startedAt), c.frames);
  }
}

// One game second at half speed takes 120 frames, and half a real second takes 30 whatever the
// scale. A wait of zero still costs one frame: it does not resume in the routine pass of the frame
// that started it.
INSTANTIATE_TEST_SUITE_P(Kinds, Waits,
                         ::testing::Values(WaitCase{"ThreeGameSecondsIs180Frames", waitSeconds(3.0), 1.0f, 180},
                                           WaitCase{"TenthOfAGameSecond", waitSeconds(0.1), 1.0f, 6},
                                           WaitCase{"GameTimeAtHalfSpeed", waitSeconds(1.0), 0.5f, 120},
                                           WaitCase{"GameTimeFrozenAtScaleZero", waitSeconds(1.0), 0.0f, -1},
                                           WaitCase{"RealTimeRunsAtScaleZero", waitRealSeconds(1.0), 0.0f, 60},
                                           WaitCase{"RealTimeIgnoresTheScale", waitRealSeconds(0.5), 2.0f, 30},
                                           WaitCase{"ZeroGameSecondsIsTheNextFrame", waitSeconds(0.0), 1.0f, 1},
                                           WaitCase{"NextFrame", nextFrame(), 0.0f, 1}),
                         enginetest::CaseName{});

TEST(Waits, PausingMidWaitHoldsTheGameClockButNotTheTicks) {
  EngineHarness h;
  // Despite its name, this flag is true while the routine waits and turns false when the wait is
  // over.
  bool done = false;
  int ticks = 0, lateTicks = 0;
  h.load([&](Scene& s) {
    auto& p = h.probe(s.create("a"), "A");
    p.traceTicks = false;
    p.whenStarted = [&](Probe& self) { self.startRoutine("w", setThenWait(&done, 1.0)); };
    p.eachFrame = [&](Probe&) { ++ticks; };
    p.eachLateFrame = [&](Probe&) { ++lateTicks; };
  });
  h.frames(30);  // half a second of the wait
  const double frozenAt = h.time().time;
  h.time().timeScale = 0.0f;
  h.frames(100);
  EXPECT_TRUE(done) << "still waiting after 100 paused frames";
  EXPECT_EQ(ticks, 130);
  EXPECT_EQ(lateTicks, 130);
  // The paused frames add nothing to the game clock, while the tick counts above include all 100
  // of them.
  EXPECT_DOUBLE_EQ(h.time().time, frozenAt);
  EXPECT_FLOAT_EQ(h.time().deltaTime, 0.0f);
  EXPECT_FLOAT_EQ(h.time().unscaledDeltaTime, static_cast<float>(EngineHarness::kFrame));
  h.time().timeScale = 1.0f;
  // The wait began in frame 1, so 29 frames had passed before the pause. These 30 make 59, one
  // short of the full second.
  h.frames(30);
  EXPECT_TRUE(done);
  h.frames(1);
  EXPECT_FALSE(done) << "the wait ends a full game second after it began";
}

// ---- end-of-frame waits ------------------------------------------------------------------------------------------
struct EndOfFrameCase {
  const char* name;
  Moment startedIn;  // FrameTick or LateTick; CreateAtLoad means "from inside another end-of-frame wait"
  // A wait begun in either tick ends in the same frame. One begun while end-of-frame waits are
  // being resumed has missed that pass and ends a frame later.
  int framesLater;
};

class EndOfFrameWaits : public ::testing::TestWithParam<EndOfFrameCase> {};

TEST_P(EndOfFrameWaits, ResumeAfterEveryLateTick) {
  const EndOfFrameCase& c = GetParam();
  EngineHarness h;
  h.load([&](Scene& s) {
    auto& p = h.probe(s.create("a"), "A");
    auto begin = [](Probe& self) {
      // Acts in frame 3 only, so exactly one "end" note is expected.
      if (self.clock().frameCount == 3) self.startRoutine("end", noteAfter(&self, waitEndOfFrame(), "end"));
    };
    switch (c.startedIn) {
      case Moment::FrameTick: p.eachFrame = begin; break;
      case Moment::LateTick: p.eachLateFrame = begin; break;
      case Moment::CreateAtLoad:
        p.whenStarted = [](Probe& self) {
          self.startRoutine("outer", [](Probe* me) -> Routine {
            while (me->clock().frameCount < 3) co_await waitEndOfFrame();
            // The loop leaves its last wait at the end of frame 3, so this new wait begins inside
            // that pass and resumes at the end of frame 4.
            me->startRoutine("end", noteAfter(me, waitEndOfFrame(), "end"));
          }(&self));
        };
        break;
    }
    h.probe(s.create("b"), "B");  // ticks after A: its late tick must come first too
  });
  h.frames(5);
  const Lines f = only(h.trace.frame(3 + c.framesLater), {"A.", "B."});
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back(), "A.end");
  // The late tick of B is the last one of the frame, so finding it just before "A.end" shows that
  // all late ticks came first.
  EXPECT_EQ(f[f.size() - 2], "B.late");
  EXPECT_EQ(h.trace.count("A.end"), 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, EndOfFrameWaits,
                         ::testing::Values(EndOfFrameCase{"FromAFrameTick", Moment::FrameTick, 0},
                                           EndOfFrameCase{"FromALateTick", Moment::LateTick, 0},
                                           EndOfFrameCase{"FromAnEndOfFrameWait", Moment::CreateAtLoad, 1}),
                         enginetest::CaseName{});

// ---- stopping routines, and routines dying with their owners -----------------------------------------------------
TEST(StopRoutine, StopsEveryRoutineOfThatNameOfThatBehaviourOnly) {
  // Two routines share a name on one behaviour, and another behaviour uses the same name, so both
  // the reach and the limits of a stop are tested.
  EngineHarness h;
  int a1 = 0, a2 = 0, b = 0, other = 0;
  Probe* x = nullptr;
  Probe* y = nullptr;
  h.load([&](Scene& s) {
    x = &h.probe(s.create("x"), "X");
    y = &h.probe(s.create("y"), "Y");
  });
  // One frame first, so that the behaviours are started before routines are begun on them from
  // outside.
  h.frames(1);
  x->startRoutine("a", everyFrame(&a1));
  x->startRoutine("a", everyFrame(&a2));
  x->startRoutine("b", everyFrame(&b));
  y->startRoutine("a", everyFrame(&other));
  h.frames(5);
  x->stopRoutine("a");
  h.frames(5);
  // The first step runs inside startRoutine and five frames follow, which makes 6; the routines
  // left alone go on to 11.
  EXPECT_EQ(a1, 6);
  EXPECT_EQ(a2, 6);
  EXPECT_EQ(b, 11);
  EXPECT_EQ(other, 11);
  EXPECT_FALSE(x->routineRunning("a"));
  EXPECT_TRUE(x->routineRunning("b"));
  EXPECT_TRUE(y->routineRunning("a"));
  EXPECT_EQ(h.scene().routines().alive(), 2u);
}

TEST(StopRoutine, AStopFromAnotherRoutineTakesEffectWithinTheSamePass) {
  // Routines resume in the order they were started, so the stopper runs between the two counters.
  EngineHarness h;
  int earlier = 0, later = 0;
  Probe* x = nullptr;
  Probe* y = nullptr;
  Probe* z = nullptr;
  h.load([&](Scene& s) {
    x = &h.probe(s.create("x"), "X");
    y = &h.probe(s.create("y"), "Y");
    z = &h.probe(s.create("z"), "Z");
  });
  h.frames(1);
  x->startRoutine("count", everyFrame(&earlier));
  y->startRoutine("stopper", [](Probe* a, Probe* b) -> Routine {
    // The wait ends in the third pass. The first counter has then counted 1 + 3 = 4, while the
    // last is stopped before its third resumption, at 1 + 2 = 3.
    co_await waitSeconds(0.05);  // three frames
    a->stopRoutine("count");
    b->stopRoutine("count");
  }(x, z));
  z->startRoutine("count", everyFrame(&later));
  h.frames(10);
  EXPECT_EQ(earlier, 4) << "it had run in the pass before the stop";
  EXPECT_EQ(later, 3) << "stopped before its turn in the same pass";
  EXPECT_EQ(h.scene().routines().alive(), 0u);
}

// The ways a running routine can stop itself, the last one reusing its own name straight away.
enum class SelfStop { ByName, All, ByNameThenRestart };

struct SelfStopCase {
  const char* name;
  SelfStop how;
};

class StopItself : public ::testing::TestWithParam<SelfStopCase> {};

Routine stopsItself(Probe* p, SelfStop how, int* steps, int* destroyed, int* restarted) {
  // The guard lives in the coroutine's frame and adds one when that frame is destroyed, so a leak
  // shows as 0 and a double release as 2.
  FrameGuard guard{destroyed};
  // Waiting first means that the stop is called from a resumed routine and not from inside its own
  // startRoutine call.
  co_await nextFrame();
  ++*steps;
  switch (how) {
    // The stop does not cut the running code short: the routine goes on to its next wait and is
    // not resumed from there.
    case SelfStop::ByName: p->stopRoutine("self"); break;
    case SelfStop::All: p->stopAllRoutines(); break;
    case SelfStop::ByNameThenRestart:
      p->stopRoutine("self");
      // The stop above must cover just the routines that existed when it was called, or this new
      // one would end with the old.
      p->startRoutine("self", everyFrame(restarted));
      break;
  }
  co_await nextFrame();
  ++*steps;  // never reached
}

TEST_P(StopItself, IsSafeAndFinal) {
  EngineHarness h;
  int steps = 0, destroyed = 0, restarted = 0;
  h.load([&](Scene& s) {
    h.probe(s.create("a"), "A").whenStarted = [&](Probe& self) {
      self.startRoutine("self", stopsItself(&self, GetParam().how, &steps, &destroyed, &restarted));
    };
  });
  h.frames(10);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(destroyed, 1) << "its frame is freed once";
  if (GetParam().how == SelfStop::ByNameThenRestart) {
    // The new routine counts once when started in frame 2 and once in each of frames 3 to 10,
    // which makes 9.
    EXPECT_EQ(restarted, 9) << "the fresh routine of the same name runs on";
    EXPECT_EQ(h.scene().routines().alive(), 1u);
  } else {
    EXPECT_EQ(h.scene().routines().alive(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, StopItself,
                         ::testing::Values(SelfStopCase{"ByName", SelfStop::ByName}, SelfStopCase{"All", SelfStop::All},
                                           SelfStopCase{"ByNameThenRestart", SelfStop::ByNameThenRestart}),
                         enginetest::CaseName{});

// The events that must end an object's routines, including ones that reach it through its parent
// or its scene.
enum class Ending { Destroyed, Deactivated, ParentDeactivated, SceneReloaded };

struct EndingCase {
  const char* name;
  Ending ending;
};

class RoutinesDie : public ::testing::TestWithParam<EndingCase> {};

Routine countWithGuard(int* counter, int* destroyed) {
  FrameGuard guard{destroyed};
  // An endless loop, so the guard can run only when the frame is destroyed from outside.
  for (;;) {
    ++*counter;
    co_await nextFrame();
  }
}

TEST_P(RoutinesDie, WithTheirObject) {
  const Ending ending = GetParam().ending;
  EngineHarness h;
  int counter = 0, destroyed = 0, bystander = 0;
  GameObject* parent = nullptr;
  GameObject* owner = nullptr;
  Probe* probe = nullptr;
  h.addScene(1, [](Scene& s) { s.create("empty"); });
  h.load([&](Scene& s) {
    parent = &s.create("parent");
    owner = &s.create("owner", parent);
    probe = &h.probe(*owner, "O");
    probe->whenStarted = [&](Probe& self) { self.startRoutine("count", countWithGuard(&counter, &destroyed)); };
    // An unrelated object with a routine of the same name shows that the ending reaches only the
    // owner's routines.
    h.probe(s.create("bystander"), "B").whenStarted = [&](Probe& self) {
      self.startRoutine("count", everyFrame(&bystander));
    };
  });
  h.frames(3);
  switch (ending) {
    case Ending::Destroyed: h.scene().destroy(*owner); break;
    case Ending::Deactivated: owner->setActive(false); break;
    case Ending::ParentDeactivated: parent->setActive(false); break;
    case Ending::SceneReloaded: h.engine.loadScene(1); break;
  }
  // Destroys and scene loads take effect at the end of a frame, so the count is read after one
  // more frame.
  h.frames(1);
  const int afterEnding = counter;
  // Switching the object back on must not revive its routine. The start step does not run again
  // either, so nothing begins a new one.
  if (ending == Ending::Deactivated) owner->setActive(true);
  if (ending == Ending::ParentDeactivated) parent->setActive(true);
  h.frames(5);
  EXPECT_EQ(counter, afterEnding) << "it never ran again";
  EXPECT_EQ(destroyed, 1) << "its frame was freed";
  if (ending == Ending::SceneReloaded) {
    EXPECT_EQ(h.scene().routines().alive(), 0u);
  } else {
    // One count in each of 3 + 1 + 5 frames.
    EXPECT_EQ(bystander, 9) << "other objects' routines go on";
    EXPECT_EQ(h.scene().routines().alive(), 1u);
  }
  // In these two cases the object still exists, so the probe pointer may be used; after a destroy
  // or a load it may not.
  if (ending == Ending::Deactivated || ending == Ending::ParentDeactivated) {
    EXPECT_FALSE(probe->routineRunning("count"));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, RoutinesDie,
                         ::testing::Values(EndingCase{"Destroyed", Ending::Destroyed},
                                           EndingCase{"Deactivated", Ending::Deactivated},
                                           EndingCase{"ParentDeactivated", Ending::ParentDeactivated},
                                           EndingCase{"SceneReloaded", Ending::SceneReloaded}),
                         enginetest::CaseName{});

TEST(StopRoutine, HundredsOfIdleRoutinesLiveSideBySide) {
  // Used twice: this many objects with one routine each, and one object holding as many routines
  // under a single name.
  constexpr int kEach = 400;
  EngineHarness h;
  int finished = 0, destroyed = 0;
  Probe* hoarder = nullptr;
  auto idle = [](int* done, int* freed) -> Routine {
    FrameGuard guard{freed};
    co_await waitSeconds(5.0);
    ++*done;
  };
  h.load([&](Scene& s) {
    for (int i = 0; i < kEach; ++i) {
      auto& p = h.probe(s.create("idler " + std::to_string(i)), "I");
      p.traceTicks = false;
      p.whenStarted = [&](Probe& self) { self.startRoutine("idle", idle(&finished, &destroyed)); };
    }
    hoarder = &h.probe(s.create("hoarder"), "H");
    hoarder->traceTicks = false;
    hoarder->whenStarted = [&](Probe& self) {
      for (int i = 0; i < kEach; ++i) self.startRoutine("idle", idle(&finished, &destroyed));
    };
  });
  h.frames(100);
  EXPECT_EQ(h.scene().routines().alive(), 2u * kEach);
  hoarder->stopRoutine("idle");
  // Checked with no frame in between: the stop frees all the waiting routines inside the call.
  EXPECT_EQ(destroyed, kEach);
  // Brings the count to 299 frames. The wait of 300 frames that began in frame 1 is not over yet.
  h.frames(199);
  EXPECT_EQ(finished, 0);
  h.frames(2);  // started in frame 1: done in frame 301
  EXPECT_EQ(finished, kEach);
  // The stopped half were freed without reaching the line after their wait, so destroyed is twice
  // finished.
  EXPECT_EQ(destroyed, 2 * kEach);
  EXPECT_EQ(h.scene().routines().alive(), 0u);
}

// ---- disabled behaviours and contacts ------------------------------------------------------------------------------
TEST(DisabledBehaviours, GetNoTicksUntilEnabled) {
  EngineHarness h;
  Probe* off = nullptr;
  h.load([&](Scene& s) {
    off = &h.probe(s.create("a"), "off");
    off->setEnabled(false);
  });
  h.frames(10);
  EXPECT_EQ(h.trace.startingWith("off."), (Lines{"off.create"})) << "created, not started, never ticked";
  off->setEnabled(true);
  h.frames(2);
  // Enabled between frames, the behaviour starts in the very next one, ahead of its first physics
  // step.
  EXPECT_EQ(only(h.trace.frame(11), {"off."}), (Lines{"off.start", "off.physics", "off.frame", "off.late"}));
}

// The scene calls a behaviour only for the steps and contact handlers its class has: one that a
// base class defines counts for the classes below it, and a behaviour attached without its class
// known is called for all of them.
struct Counting : Behaviour {
  // Holds the counters but overrides none of the steps, so each class below adds exactly the one
  // under test.
  std::string_view className() const override { return "Counting"; }
  int frames = 0, lates = 0, enters = 0;
};
struct FramesInTheBase : Counting {
  void onFrame() override { ++frames; }
};
// Has its own trigger handler and inherits the frame tick, so both must be found for the one
// class.
struct EntersBelow : FramesInTheBase {
  void onTriggerEnter(GameObject&) override { ++enters; }
};
struct LateOnly : Counting {
  void onLateFrame() override { ++lates; }
};

TEST(Ticks, EveryStepAClassHasIsCalledHoweverItWasMade) {
  EngineHarness h;
  EntersBelow *made = nullptr, *attached = nullptr;
  LateOnly* late = nullptr;
  h.load([&](Scene& s) {
    auto& gate = s.create("gate");
    gate.addCollider(box(Vec3{1.0f}), true);
    made = &gate.addBehaviour<EntersBelow>();
    // Attached through a pointer as a ready-made object, the path on which the scene is not told
    // the class.
    attached = static_cast<EntersBelow*>(&gate.attach(std::make_shared<EntersBelow>()));
    late = &gate.addBehaviour<LateOnly>();
    auto& runner = s.create("runner");
    // The sphere starts clear of the gate and moves 0.25 a step. In 40 frames there are 33 steps,
    // which take it to x = 4.25, out on the other side.
    runner.setPosition(Vec3{-4.0f, 0.0f, 0.0f});
    runner.addCollider(sphere(0.5f), false);
    // Kinematic, so the body goes where the probe moves it and gravity does not pull it off its
    // path.
    runner.addRigidBody().setKinematic(true);
    h.probe(runner, "R").eachPhysicsStep = [](Probe& self) {
      self.gameObject().translate(Vec3{0.25f, 0.0f, 0.0f}, Space::World);
    };
  });
  h.frames(40);
  for (const EntersBelow* b : {made, attached}) {
    EXPECT_EQ(b->frames, 40);
    EXPECT_EQ(b->enters, 1);
  }
  EXPECT_EQ(late->lates, 40);
  // The counter exists in the base class, but no class of this behaviour overrides the frame tick.
  EXPECT_EQ(late->frames, 0);
}

TEST(Contacts, TriggersReachDisabledBehavioursAndFollowTheirStep) {
  EngineHarness h;
  h.load([&](Scene& s) {
    auto& gate = s.create("gate");
    gate.addCollider(box(Vec3{1.0f}), true);
    h.probe(gate, "G").traceTicks = false;
    // A second probe on the same gate, disabled, so both get the same contacts and their reports
    // can be compared.
    auto& off = h.probe(gate, "GD");
    off.setEnabled(false);

    auto& runner = s.create("runner");
    runner.setPosition(Vec3{-4.0f, 0.0f, 0.0f});
    runner.addCollider(sphere(0.5f), false);
    runner.addRigidBody().setKinematic(true);
    auto& r = h.probe(runner, "R");
    r.eachPhysicsStep = [](Probe& self) { self.gameObject().translate(Vec3{0.25f, 0.0f, 0.0f}, Space::World); };
  });
  h.frames(20, 1.0 / 30);  // at 30 frames a second, every other frame has two steps

  for (const char* who : {"G", "GD"}) {
    SCOPED_TRACE(who);
    const Lines reports = h.trace.startingWith(std::string(who) + ".trigger");
    // The loop below needs at least one stay between the enter and the exit to prove anything.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::string(who) + ".triggerEnter:runner");
    EXPECT_EQ(reports.back(), std::string(who) + ".triggerExit:runner");
    for (std::size_t i = 1; i + 1 < reports.size(); ++i)
      EXPECT_EQ(reports[i], std::string(who) + ".triggerStay:runner");
  }
  // Everything the disabled probe logged is a trigger report apart from its creation line: no
  // start and no ticks.
  EXPECT_EQ(h.trace.startingWith("GD.").size(), h.trace.startingWith("GD.trigger").size() + 1) << "only create";
  EXPECT_EQ(h.trace.count("R.triggerEnter:gate"), 1);
  EXPECT_EQ(h.trace.count("R.triggerExit:gate"), 1);

  // Each step's reports come right after that step, before the frame ticks.
  bool sawTwoStepsOfStays = false;
  for (int f = 1; f <= 20; ++f) {
    // The prefix "G.trigger" does not match lines from "GD", so a step gives at most one report
    // line here.
    const Lines lines = only(h.trace.frame(f), {"R.physics", "G.trigger", "R.frame"});
    int stays = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].starts_with("G.trigger")) continue;
      ++stays;
      // Guards the look at the previous line, since a report can never come first in a frame.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(lines[i - 1], "R.physics") << "frame " << f;
    }
    // Two reports in a frame, each straight after its own physics line, show that reports are not
    // gathered up until the end of the frame.
    if (stays == 2) sawTwoStepsOfStays = true;
  }
  EXPECT_TRUE(sawTwoStepsOfStays);
}

TEST(Contacts, SolidContactNormalPointsTowardsTheReceiver) {
  EngineHarness h;
  GameObject* ball = nullptr;
  Probe* ballProbe = nullptr;
  Probe* floorProbe = nullptr;
  h.load([&](Scene& s) {
    auto& floor = s.create("floor");
    floor.addCollider(box(Vec3{5.0f, 0.5f, 5.0f}), false);
    floorProbe = &h.probe(floor, "F");
    floorProbe->traceTicks = false;
    ball = &s.create("ball");
    ball->setPosition(Vec3{0.0f, 3.0f, 0.0f});
    ball->addCollider(sphere(0.5f), false);
    ball->addRigidBody();
    ballProbe = &h.probe(*ball, "B");
    ballProbe->traceTicks = false;
  });
  h.frames(120);
  // The top of the floor is at 0.5 and the ball's radius is 0.5, so its centre settles at 1.0.
  EXPECT_NEAR(ball->position().y, 1.0f, 0.05f) << "resting on the floor";
  EXPECT_EQ(h.trace.count("B.collisionEnter:floor"), 1);
  EXPECT_EQ(h.trace.count("F.collisionEnter:ball"), 1);
  EXPECT_GT(h.trace.count("B.collisionStay:floor"), 10);

  // The same touch is reported to both sides with opposite normals: up for the ball, which the
  // floor pushes up, and down for the floor.
  for (auto [probe, up] : {std::pair{ballProbe, 1.0f}, std::pair{floorProbe, -1.0f}}) {
    SCOPED_TRACE(probe->label());
    ASSERT_FALSE(probe->collisions.empty());
    const auto& [kind, c] = probe->collisions.front();
    EXPECT_EQ(kind, "collisionEnter");
    EXPECT_NEAR(c.normal.x, 0.0f, 1e-3f);
    EXPECT_NEAR(c.normal.y, up, 1e-3f);
    EXPECT_NEAR(c.normal.z, 0.0f, 1e-3f);
    EXPECT_NEAR(c.point.y, 0.5f, 0.05f);
  }
  EXPECT_EQ(ballProbe->collisions.front().second.other->name(), "floor");
  EXPECT_EQ(floorProbe->collisions.front().second.other->name(), "ball");

  ball->setPosition(Vec3{0.0f, 10.0f, 0.0f});
  // Clears any speed left from resting, so the ball simply starts to fall again from far above the
  // floor.
  ball->rigidBody()->setVelocity(Vec3{0.0f});
  // Three frames hold at least two physics steps, enough for the lost contact to be noticed and
  // too few to fall back.
  h.frames(3);
  EXPECT_EQ(h.trace.count("B.collisionExit:floor"), 1);
  EXPECT_EQ(h.trace.count("F.collisionExit:ball"), 1);
}

// The running camera is a trigger body switched between kinematic and dynamic on every touch and
// release; standing in the finish volume it must not enter it again. Likewise a body whose
// colliders change (one added, one switched off and on) keeps the contacts of the others.
TEST(Contacts, OverlapsLastThroughKinematicSwitchesTeleportsAndColliderChanges) {
  EngineHarness h;
  GameObject* cam = nullptr;
  GameObject* ball = nullptr;
  h.load([&](Scene& s) {
    auto& finish = s.create("finish");
    finish.addCollider(box(Vec3{5.0f}), true);
    h.probe(finish, "F").traceTicks = false;
    cam = &s.create("cam");
    cam->addCollider(box(Vec3{0.5f}), true);
    auto& rb = cam->addRigidBody();
    // Half of the time the camera is dynamic, and with gravity it would then fall and could leave
    // the volume by itself.
    rb.gravity = false;
    rb.setKinematic(true);
    h.probe(*cam, "C").traceTicks = false;

    auto& floor = s.create("floor");
    floor.setPosition(Vec3{20.0f, 0.0f, 0.0f});
    floor.addCollider(box(Vec3{5.0f, 0.5f, 5.0f}), false);
    h.probe(floor, "G").traceTicks = false;
    ball = &s.create("ball");
    ball->setPosition(Vec3{20.0f, 1.0f, 0.0f});
    ball->addCollider(sphere(0.5f), false);
    ball->addRigidBody();
  });
  h.frames(30);
  ASSERT_EQ(h.trace.count("F.triggerEnter:cam"), 1);
  ASSERT_EQ(h.trace.count("G.collisionEnter:ball"), 1);

  for (int i = 0; i < 12; ++i) {
    // Even rounds make the body dynamic and odd ones kinematic, so the mode changes in every
    // round.
    cam->rigidBody()->setKinematic(i % 2 == 1);
    // Moves to x = 0, 0.3, 0.6 and 0.9, all well inside the finish box, so none of these jumps may
    // end the overlap.
    if (i % 3 == 0) cam->setPosition(Vec3{0.1f * static_cast<float>(i), 0.0f, 0.0f});
    if (i == 2) {  // a solid collider far above takes over as the main one, then leaves again
      ShapeDesc above = sphere(0.3f);
      above.centre = Vec3{0.0f, 20.0f, 0.0f};
      cam->addCollider(above, false);
    }
    // Index 1 is the solid collider added in round 2; the trigger at index 0 stays on throughout.
    if (i == 4) cam->setColliderEnabled(1, false);
    // A trigger added to a body that rests on a solid contact; switching it must leave that
    // contact alone.
    if (i == 6) ball->addCollider(sphere(0.8f), true);
    if (i == 7) ball->setColliderEnabled(1, false);
    if (i == 8) ball->setColliderEnabled(1, true);
    h.frames(1);
  }
  EXPECT_EQ(h.trace.count("F.triggerEnter:cam"), 1);
  EXPECT_EQ(h.trace.count("C.triggerEnter:finish"), 1);
  EXPECT_EQ(h.trace.count("F.triggerExit:cam"), 0);
  EXPECT_EQ(h.trace.count("G.collisionEnter:ball"), 1);
  EXPECT_EQ(h.trace.count("G.collisionExit:ball"), 0);
  EXPECT_GT(h.trace.count("G.collisionStay:ball"), 30);

  // Leaving still ends it, once.
  cam->setPosition(Vec3{0.0f, 30.0f, 0.0f});
  h.frames(2);
  EXPECT_EQ(h.trace.count("F.triggerExit:cam"), 1);
}

// ---- shared instances -----------------------------------------------------------------------------------------------
class Registry : public Behaviour {
 public:
  // Static, so it outlives every scene and has to be emptied when the object it refers to goes
  // away.
  inline static SharedInstance<Registry> instance;
  std::string_view className() const override { return "Registry"; }
  // The result of the claim is kept, so the test can tell the object that won from the one that
  // was turned down.
  void onCreate() override { claimed = instance.claim(this); }
  bool claimed = false;
};

TEST(SharedInstances, TheFirstObjectOfTheClassKeepsTheInstance) {
  EngineHarness h;
  Registry* first = nullptr;
  Registry* second = nullptr;
  h.load([&](Scene& s) {
    first = &s.create("first").addBehaviour<Registry>();
    second = &s.create("second").addBehaviour<Registry>();
  });
  EXPECT_TRUE(Registry::instance.is(first));
  EXPECT_TRUE(first->claimed);
  EXPECT_FALSE(second->claimed);
  h.frames(2);
  EXPECT_TRUE(Registry::instance.is(first));
  h.scene().destroy(first->gameObject());
  h.frames(1);
  // The second object is still alive, but it does not take over: claims are made at creation and
  // not repeated.
  EXPECT_FALSE(Registry::instance) << "empty once its object is gone";
}

TEST(SharedInstances, AfterAReloadReferToTheNewSceneBeforeAnyStart) {
  EngineHarness h;
  Registry* old = nullptr;
  Registry* fresh = nullptr;
  bool emptyWhileBuilding = false, freshAtFirstStart = false;
  h.addScene(1, [&](Scene& s) {
    // Read while the new scene is being built, which shows that the old holder is let go before
    // the builder runs.
    emptyWhileBuilding = !Registry::instance;
    // Start order -100 makes this the earliest start in the scene, so it tests that every creation
    // step, including the registry's claim, comes first.
    h.probe(s.create("early"), "E", -100).whenStarted = [&](Probe&) {
      freshAtFirstStart = fresh && Registry::instance.is(fresh);
    };
    fresh = &s.create("registry").addBehaviour<Registry>();
    // A rival in the new scene, created later, so it must not win the instance.
    s.create("another registry").addBehaviour<Registry>();
  });
  h.load([&](Scene& s) { old = &s.create("registry").addBehaviour<Registry>(); });
  h.frames(2);
  ASSERT_TRUE(Registry::instance.is(old));
  h.engine.loadScene(1);
  EXPECT_TRUE(Registry::instance.is(old)) << "the old scene lasts until the frame ends";
  h.frames(1);
  EXPECT_TRUE(emptyWhileBuilding);
  EXPECT_TRUE(Registry::instance.is(fresh));
  // The load ended with the previous frame; the starts of the new scene, which set the flag, run
  // in this one.
  h.frames(1);
  EXPECT_TRUE(freshAtFirstStart);
}

// ---- determinism
// ------------------------------------------------------------------------------------------------------
std::vector<Vec3> runPile(std::uint64_t seed) {
  // Declared before the harness, which is given a pointer to it, so it is destroyed after it.
  Random random(seed);
  Services services;
  services.random = &random;
  EngineHarness h(services);
  std::vector<GameObject*> balls;
  h.load([&](Scene& s) {
    s.create("floor").addCollider(box(Vec3{10.0f, 0.5f, 10.0f}), false);
    Random& r = s.ctx().random();
    for (int i = 0; i < 6; ++i) {
      auto& b = s.create("ball " + std::to_string(i));
      // The braces matter: they fix the draws to run from left to right, whereas the order of
      // function arguments is left open and could change the layout.
      b.setPosition(Vec3{r.range(-3.0f, 3.0f), r.range(2.0f, 6.0f), r.range(-3.0f, 3.0f)});
      b.addCollider(sphere(0.5f), false);
      b.addRigidBody();
      auto& p = h.probe(b, "ball");
      p.traceTicks = false;
      p.eachPhysicsStep = [](Probe& self) {
        // The upper end is excluded, so this is true for one value in ten. The kicks draw from the
        // same generator as the layout, so one extra draw anywhere shifts all that follow.
        if (self.draw().range(0, 10) == 0)
          self.gameObject().rigidBody()->addForce(
              Vec3{self.draw().range(-2.0f, 2.0f), self.draw().range(0.0f, 3.0f), self.draw().range(-2.0f, 2.0f)},
              ForceMode::Impulse);
      };
      balls.push_back(&b);
    }
  });
  h.frames(180);
  std::vector<Vec3> out;
  for (GameObject* b : balls) out.push_back(b->position());
  return out;
}

TEST(Determinism, TheSameSeedGivesTheSamePositions) {
  const std::vector<Vec3> a = runPile(7);
  const std::vector<Vec3> b = runPile(7);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Compared exactly and not within a tolerance, since even a tiny difference would grow through
    // later collisions.
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].z, b[i].z);
  }
  EXPECT_NE(runPile(8), a) << "the positions do depend on the draws";
}

// ---- button operations
// ---------------------------------------------------------------------------------------------------
class Shop : public Behaviour {
 public:
  std::string_view className() const override { return "Shop"; }
  void bindOperations(OperationTable& ops) override {
    // Operations are reached as class name, dot and this name. A handler may take the button's
    // argument or, like the next one, none.
    ops.add("buy", [this](std::string_view item) { bought.emplace_back(item); });
    ops.add("close", [this] { ++closed; });
  }
  std::vector<std::string> bought;
  int closed = 0;
};

TEST(Operations, InvokeCallsTheBoundOperation) {
  EngineHarness h;
  Shop* left = nullptr;
  Shop* right = nullptr;
  h.load([&](Scene& s) {
    left = &s.create("left").addBehaviour<Shop>();
    right = &s.create("right").addBehaviour<Shop>();
  });
  h.frames(1);
  std::string error;
  // An empty target picks the first object that has the class; the calls after it name their
  // object.
  EXPECT_TRUE(h.scene().invoke("Shop.buy", "", "sword", error)) << error;
  EXPECT_TRUE(h.scene().invoke("Shop.buy", "right", "shield", error)) << error;
  EXPECT_TRUE(h.scene().invoke("Shop.close", "right", "", error)) << error;
  EXPECT_EQ(left->bought, (Lines{"sword"})) << "no target: the first shop";
  EXPECT_EQ(right->bought, (Lines{"shield"}));
  EXPECT_EQ(right->closed, 1);
  const auto presses = h.engine.context().events().ofKind("button pressed");
  // Each call that succeeds leaves one event, in calling order, so index 1 is the purchase on the
  // right.
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[1].field("operation"), "Shop.buy");
  EXPECT_EQ(presses[1].field("object"), "right");
  EXPECT_EQ(presses[1].field("argument"), "shield");
}

TEST(Operations, AButtonWithoutATargetCallsItsOwnBehaviourOfTheClassFirst) {
  EngineHarness h;
  Shop* first = nullptr;
  Shop* second = nullptr;
  h.load([&](Scene& s) {
    // Created first, this shop would be chosen by a plain search of the scene, so it shows whether
    // the button looks at its own object before that.
    first = &s.create("first").addBehaviour<Shop>();
    auto& b = s.create("second");
    second = &b.addBehaviour<Shop>();
    Button& button = b.add<Button>();
    button.operation = "Shop.buy";
    button.argument = "sword";
    // Further operations run by the same press, found in the same way as the main one.
    button.alsoCalls = {"Shop.close"};
    Button& plain = s.create("plain").add<Button>();
    plain.operation = "Shop.close";
  });
  h.frames(1);
  std::string error;
  ASSERT_TRUE(h.scene().press(*h.scene().findByName("second"), error)) << error;
  EXPECT_EQ(second->bought, (Lines{"sword"}));
  EXPECT_EQ(second->closed, 1);
  EXPECT_TRUE(first->bought.empty());
  ASSERT_TRUE(h.scene().press(*h.scene().findByName("plain"), error)) << error;
  EXPECT_EQ(first->closed, 1) << "a button without the class: the scene's first";
  // Each press names the button pressed and the object whose behaviour ran the operation.
  const auto presses = h.engine.context().events().ofKind("button pressed");
  // Two presses give three events, because the also-call of the first button is recorded
  // separately.
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[1].value("button"), "second") << "its also-calls too";
  EXPECT_EQ(presses[1].value("operation"), "Shop.close");
  EXPECT_EQ(presses[2].value("button"), "plain");
  EXPECT_EQ(presses[2].value("object"), "first");
}

struct BadInvoke {
  const char* name;
  const char* operation;
  const char* target;
  const char* mentions;  // the error names what is missing
};

class InvokeErrors : public ::testing::TestWithParam<BadInvoke> {};

TEST_P(InvokeErrors, SayWhatIsMissing) {
  const BadInvoke& c = GetParam();
  EngineHarness h;
  Shop* shop = nullptr;
  h.load([&](Scene& s) {
    shop = &s.create("shop").addBehaviour<Shop>();
    s.create("plain");
  });
  std::string error;
  EXPECT_FALSE(h.scene().invoke(c.operation, c.target, "x", error));
  EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  // A call that fails must leave no trace: no handler runs and no press is recorded.
  EXPECT_TRUE(shop->bought.empty());
  EXPECT_TRUE(h.engine.context().events().ofKind("button pressed").empty());
}

// The cases fail at different points: splitting the name, finding the class, the operation, the
// target, and the class on the target.
INSTANTIATE_TEST_SUITE_P(Cases, InvokeErrors,
                         ::testing::Values(BadInvoke{"NoDot", "Shopbuy", "", "Shopbuy"},
                                           BadInvoke{"UnknownClass", "Bank.buy", "", "Bank"},
                                           BadInvoke{"UnknownOperation", "Shop.sell", "", "sell"},
                                           BadInvoke{"UnknownTarget", "Shop.buy", "nowhere", "nowhere"},
                                           BadInvoke{"TargetWithoutTheClass", "Shop.buy", "plain", "plain"}),
                         enginetest::CaseName{});

// ---- panels
// ---------------------------------------------------------------------------------------------------------------
TEST(Panels, ShowingAndHidingIsRecorded) {
  EngineHarness h;
  GameObject* panel = nullptr;
  GameObject* plain = nullptr;
  h.load([&](Scene& s) {
    panel = &s.create("pause panel");
    // The mark makes switching this object count as an event; the decoration below has none.
    panel->setPanel(true);
    panel->setActive(false);  // the layout's starting state is not an event
    h.probe(*panel, "P").traceTicks = false;
    plain = &s.create("decoration");
    auto& host = h.probe(s.create("host"), "host");
    host.traceTicks = false;
    host.eachFrame = [&](Probe& self) {
      if (self.clock().frameCount == 3) {
        self.note("showing");
        panel->setActive(true);
        // Hidden in the same tick without being a panel, so a second "panel hidden" event would
        // fail the count.
        plain->setActive(false);
        self.note("shown");
      }
      if (self.clock().frameCount == 6) panel->setActive(false);
    };
  });
  h.frames(8);
  const auto& events = h.engine.context().events();
  const auto shown = events.ofKind("panel shown");
  const auto hidden = events.ofKind("panel hidden");
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(shown[0].field("panel"), "pause panel");
  EXPECT_EQ(shown[0].frame, 3u);
  EXPECT_EQ(hidden[0].frame, 6u);
  // The panel is created inside the call that shows it, between the host's two notes, and starts a
  // frame later.
  EXPECT_EQ(only(h.trace.lines, {"host.", "P."}),
            (Lines{"host.create", "host.start", "host.showing", "P.create", "host.shown", "P.start"}));
  EXPECT_EQ(h.trace.frame(4).front(), "P.start");
}

// ---- random numbers
// -------------------------------------------------------------------------------------------------------
struct IntRange {
  int lo, hi;
};

class RandomIntRanges : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomIntRanges, CoverMinToMaxExclusive) {
  const auto [lo, hi] = GetParam();
  Random r(99);
  std::map<int, int> seen;
  const int span = hi - lo;
  // 2000 draws per possible value: the range from -3 to 3 has six values and gets 12000 draws.
  for (int i = 0; i < 2000 * span; ++i) ++seen[r.range(lo, hi)];
  ASSERT_EQ(static_cast<int>(seen.size()), span);
  EXPECT_EQ(seen.begin()->first, lo);
  EXPECT_EQ(seen.rbegin()->first, hi - 1);
  // Chance alone moves a count by about 40 here, so 250 leaves wide room, and the fixed seed makes
  // every run the same.
  for (auto [v, n] : seen) EXPECT_NEAR(n, 2000, 250) << "value " << v;
}

INSTANTIATE_TEST_SUITE_P(Spans, RandomIntRanges,
                         ::testing::Values(IntRange{0, 1}, IntRange{0, 2}, IntRange{0, 6}, IntRange{-3, 3},
                                           IntRange{10, 13}));

TEST(RandomNumbers, EmptyIntRangesGiveTheMinimumAndFloatRangesIncludeBothEnds) {
  Random r(5);
  EXPECT_EQ(r.range(5, 5), 5);
  // A range that runs backwards counts as empty and gives its first argument.
  EXPECT_EQ(r.range(5, 2), 5);
  EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
  // Both start outside the range on the wrong side, so the first draw replaces them.
  float lo = 10.0f, hi = -10.0f;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.range(-1.0f, 1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const float u = r.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  // The last thousandth at either end should get about 10 of the 20000 draws, since it is 0.001 of
  // a width of 2.
  EXPECT_LT(lo, -0.999f);
  EXPECT_GT(hi, 0.999f);
}

TEST(RandomNumbers, TheSameSeedGivesTheSameSequence) {
  // Mixes whole numbers, ranged floats and plain values, so the kinds must agree in the order in
  // which they use up the sequence.
  auto draws = [](Random& r) {
    std::vector<double> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(r.range(0, 1000));
      out.push_back(r.range(-5.0f, 5.0f));
      out.push_back(r.value());
    }
    return out;
  };
  Random a(1234), b(1234), c(1235);
  // This moves generator a on by 150 draws, so matching it later takes a true reset by reseed().
  const auto first = draws(a);
  EXPECT_EQ(first, draws(b));
  EXPECT_NE(first, draws(c));
  a.reseed(1234);
  EXPECT_EQ(draws(a), first) << "reseeding starts the sequence again";
}

}  // namespace
}  // namespace crowdrun
