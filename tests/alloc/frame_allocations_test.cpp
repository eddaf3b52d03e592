// frame allocations: once a level has run a while, its frames take nothing from the heap, the
// frames in which barriers knock crowd members out included (a test binary of its own, since it
// counts every allocation of the process)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/input_script.h"
#include "support/counted_heap.h"
#include "support/running_track.h"

namespace crowdrun {
namespace {

// Level 1 with a crowd of `members` in rows of nine on a track that does not end, started from
// the menu: the crowd weaves across the track and runs into the level's barriers as it goes.
struct RunningLevel {
  std::unique_ptr<PreferenceStore> store;
  Input input;
  EventLog events;
  TouchTracker touches;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  float x = 360.0f;
  int weaveFrame = 0;

  explicit RunningLevel(int members) {
    std::string error;
    store = openSqliteStore(":memory:", error);
    store->setInt(keys::First, 1);
    store->setInt(keys::LevelNo, 1);
    store->setInt(keys::Hello, 1);
    Services s;
    s.store = store.get();
    s.input = &input;
    s.events = &events;
    engine = std::make_unique<Engine>(s);
    auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    EXPECT_TRUE(data) << error;
    if (!data) return;
    GameData::addScenes(*engine, data);
    if (!engine->loadNow(kGameScene)) {
      ADD_FAILURE() << engine->lastError();
      return;
    }
    scene = engine->scene();
    makeTrackEndless(*scene, members);
    fillCrowd(*scene, members);
    frame();
    std::string why;
    EXPECT_TRUE(pressButton(*scene, "startbtn", why)) << why;
    for (int f = 0; f < 150; ++f) frame();  // the opening camera move
    touches.down(0, {360.0f, 400.0f});
    frame();
  }
  void frame() {
    touches.emit(input);
    engine->frame(1.0 / 60.0);
  }
  // A frame of running with the finger sliding a little, one way for half a second, then back.
  void weave() {
    x += (weaveFrame++ / 30) % 2 == 0 ? 2.0f : -2.0f;
    touches.move(0, {x, 400.0f});
    frame();
  }
  int crowdSize() const { return static_cast<int>(scene->findWithTag(tags::Player)->childCount()); }
};

TEST(FrameAllocations, NoneInARunningLevelOnceWarmedUpKnockOutsIncluded) {
  RunningLevel level(3000);
  ASSERT_NE(level.scene, nullptr);
  // Warming up: the first knock-out reads the splash's template once, and the scene's lists and
  // storage grow to what the run needs at its busiest (the weave brings the crowd into the same
  // barriers every second, up to 45 members in one frame). The run keeps every event, so the
  // event storage is made ready for the stretch.
  for (int f = 0; f < 240; ++f) level.weave();
  const int warmedUp = level.crowdSize();
  level.events.reserve(4096, 8192, 1 << 17);

  std::uint64_t allocations = 0;
  int lost = 0, framesWithLosses = 0, framesAllocating = 0;
  for (int f = 0; f < 240; ++f) {
    const int before = level.crowdSize();
    const std::uint64_t at = heapAllocations();
    level.weave();
    const std::uint64_t made = heapAllocations() - at;
    allocations += made;
    if (made) ++framesAllocating;
    if (const int after = level.crowdSize(); after < before) {
      lost += before - after;
      ++framesWithLosses;
    }
  }
  // The stretch is one of many knock-outs, each with its events, sound, buzz and splash.
  EXPECT_GE(lost, 150) << "crowd " << warmedUp << " -> " << level.crowdSize();
  EXPECT_GE(framesWithLosses, 40);
  EXPECT_GE(level.events.ofKind("member lost").size(), static_cast<std::size_t>(lost));
  EXPECT_EQ(allocations, 0u) << framesAllocating << " of 240 frames allocated (" << lost << " members lost)";
}

// The counter sees what it has to: an allocation made in a frame by a behaviour is counted.
TEST(FrameAllocations, TheCounterSeesAnAllocation) {
  const std::uint64_t at = heapAllocations();
  auto made = std::make_unique<std::vector<int>>(100);
  EXPECT_GE(heapAllocations() - at, 2u);
}

}  // namespace
}  // namespace crowdrun
