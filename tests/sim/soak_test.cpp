// soak: a thousand reloads of the game scene, headless, leave the memory where it settled and
// the live objects, behaviours and routines as many as before
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine.h"
#include "platform/live_counts.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // freed memory is held back in quarantine: RSS says nothing
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A sanitized build is many times slower and checks leaks itself: fewer reloads there.
constexpr int kWarmUp = kSanitized ? 20 : 100;
constexpr int kReloads = kSanitized ? 150 : 1000;

std::int64_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE) : -1;
}

// The services of a game in a window: a log and an event record that keep recent lines only.
struct Game {
  Game() {
    std::string error;
    data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    EXPECT_TRUE(data) << error;
    store = openSqliteStore(":memory:", error);
    EXPECT_TRUE(store) << error;
    store->setInt("levelNo", 1);
    store->setInt("First", 1);
    events.setKeep(1024);
    Services s;
    s.store = store.get();
    s.log = &log;
    s.events = &events;
    engine = std::make_unique<Engine>(s);
    GameData::addScenes(*engine, data);
    EXPECT_TRUE(engine->loadNow(kGameScene)) << engine->lastError();
  }
  // One reload and a few frames of the new scene, so its routines have started.
  void reload() {
    engine->loadScene(kGameScene);
    for (int i = 0; i < 20; ++i) engine->frame(1.0 / 60);
  }

  std::shared_ptr<const GameData> data;
  std::unique_ptr<PreferenceStore> store;
  Log log;
  EventLog events;
  std::unique_ptr<Engine> engine;
};

TEST(Soak, AThousandReloadsKeepMemoryAndLiveCountsLevel) {
  const LiveCounts before = liveCounts();
  {
    Game game;
    ASSERT_TRUE(game.engine->scene());
    for (int i = 0; i < kWarmUp; ++i) game.reload();
    const std::int64_t settled = residentBytes();
    const LiveCounts settledCounts = liveCounts();
    ASSERT_GT(settled, 0);
    ASSERT_GT(settledCounts.objects, before.objects);
    ASSERT_GT(settledCounts.behaviours, before.behaviours);

    std::int64_t highest = settled;
    for (int i = 0; i < kReloads; ++i) {
      game.reload();
      if (const std::int64_t now = residentBytes(); now > highest) highest = now;
    }
    EXPECT_EQ(game.engine->scenesLoaded(), static_cast<std::uint64_t>(1 + kWarmUp + kReloads));
    // Each reload ends at the same point of the same scene: as many of each as after the first.
    EXPECT_EQ(liveCounts(), settledCounts)
        << "objects " << liveCounts().objects << " (were " << settledCounts.objects << "), behaviours "
        << liveCounts().behaviours << " (were " << settledCounts.behaviours << "), routines " << liveCounts().routines
        << " (were " << settledCounts.routines << ")";
    EXPECT_LE(game.log.lines().size(), Log::kDefaultKeep);
    EXPECT_LE(game.events.events().size(), 1024u);
    if (!kSanitized) {
      EXPECT_LE(highest - settled, 1 << 20) << "resident memory grew from " << settled << " to " << highest << " bytes";
      std::printf("soak: resident %lld bytes after %d reloads, at most %lld over the next %d\n",
                  static_cast<long long>(settled), kWarmUp, static_cast<long long>(highest), kReloads);
    }
  }
  // With the game gone, nothing of it is left alive.
  EXPECT_EQ(liveCounts(), before);
}

}  // namespace
}  // namespace crowdrun
