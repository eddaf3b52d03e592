// frame allocations: once a level has run a while, its frames take nothing from the heap, the
// frames in which barriers knock crowd members out included (a test binary of its own, since it
// counts every allocation of the process)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenes/game_data.h"
#include "support/counted_heap.h"
#include "support/running_track.h"

namespace crowdrun {
namespace {

// Level 1 with a crowd of `members` in rows of nine on a track that does not end, started from
// the menu: the crowd weaves across the track and runs into the level's barriers as it goes.
struct WeavingLevel : RunningLevel {
  explicit WeavingLevel(int members) {
    std::string error;
    auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    EXPECT_TRUE(data) << error;
    if (!data) return;
    if (!start(data, members, true, error)) {
      ADD_FAILURE() << error;
      scene = nullptr;
    }
  }
  // A frame of running with the finger sliding a little, one way for half a second, then back.
  void weave() {
    weaveFinger();
    frame();
  }
};

TEST(FrameAllocations, NoneInARunningLevelOnceWarmedUpKnockOutsIncluded) {
  WeavingLevel level(3000);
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
