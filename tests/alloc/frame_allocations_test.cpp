// frame allocations: once a level has run a while, its frames take nothing from the heap, the
// frames in which barriers knock crowd members out included (a test binary of its own, since it
// counts every allocation of the process)
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "crowd/asissstans.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/input_script.h"

namespace {
std::atomic<std::uint64_t> heapAllocations{0};
}  // namespace

// Every allocation of the process is counted, the physics library's through its own hooks.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {
void* countedPhysicsAlloc(std::size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void countedPhysicsFree(void* p) { std::free(p); }
const bool physicsCounted = [] {
  btAlignedAllocSetCustom(countedPhysicsAlloc, countedPhysicsFree);
  return true;
}();
}  // namespace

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
    const float back = static_cast<float>(members / 9 + 1) * 0.9f + 10.0f;
    const float front = 200000.0f;
    GameObject* path = scene->findByName("Path");
    path->setLocalScale({16.0f, 0.5f, front + back});
    path->setPosition({0.0f, -0.25f, (front - back) / 2.0f});
    scene->collidersChanged(*path);
    for (const char* far : {"arena", "finish", "castle", "castle2", "side1", "side2"}) {
      GameObject* o = scene->findByName(far);
      o->setPosition(o->position() + Vec3{0.0f, 0.0f, 300000.0f});
      scene->collidersChanged(*o);
    }
    int i = 0;
    for (GameObject* root = scene->findByName("level01"); GameObject * idle : root->children())
      if (idle->behaviour<asissstans>()) {
        idle->setPosition({i % 2 ? 20.0f : -20.0f, 1.0f, 12.0f + 40.0f * static_cast<float>(i)});
        ++i;
      }
    GameObject* crowd = scene->findWithTag(tags::Player);
    const std::vector<GameObject*> own = crowd->children();
    for (int spot = 0; static_cast<int>(crowd->childCount()) < members; ++spot) {
      const Vec3 at{static_cast<float>(spot % 9) - 4.0f, 1.0f, 2.0f - static_cast<float>(spot / 9) * 0.9f};
      bool taken = false;
      for (GameObject* m : own) taken = taken || glm::distance(m->position(), at) < 0.5f;
      if (!taken) scene->instantiate(TemplateRef{"companion"}, at, kIdentity, crowd);
    }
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
    const std::uint64_t at = heapAllocations.load(std::memory_order_relaxed);
    level.weave();
    const std::uint64_t made = heapAllocations.load(std::memory_order_relaxed) - at;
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
  const std::uint64_t at = heapAllocations.load(std::memory_order_relaxed);
  auto made = std::make_unique<std::vector<int>>(100);
  EXPECT_GE(heapAllocations.load(std::memory_order_relaxed) - at, 2u);
}

}  // namespace
}  // namespace crowdrun
