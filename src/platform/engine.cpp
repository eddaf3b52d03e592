// the engine: scene loading and the frame loop
#include "platform/engine.h"

#include <cassert>

#include "platform/store.h"

namespace crowdrun {

// Runs one scene at a time through a fixed frame order. The constructor fills in absent services,
// and build replaces the scene, either at once through loadNow or at the end of a frame through
// loadScene. Within a frame the clocks move first, then come starts, advert callbacks, physics,
// ticks and routines, and last the sweep. Scenes are handed ctx_, so it must outlive them.
Engine::Engine(Services s) {
  if (!s.store) {
    std::string error;
    ownStore_ = openSqliteStore(":memory:", error);
    assert(ownStore_ && "an in-memory store always opens");
    s.store = ownStore_.get();
  }
  if (!s.input) s.input = &ownInput_;
  if (!s.random) s.random = &ownRandom_;
  if (!s.log) s.log = &ownLog_;
  if (!s.events) s.events = &ownEvents_;
  if (!s.device) s.device = &ownDevice_;
  if (!s.ads) {
    ownAds_ = std::make_unique<SimulatedAdvertising>(*s.store);
    s.ads = ownAds_.get();
  }
  if (!s.share) s.share = &ownShare_;
  if (!s.audio) s.audio = &ownAudio_;
  ctx_.services = s;
  ctx_.scenes = this;
  s.log->attach(&ctx_.time);
  s.events->attach(&ctx_.time);
}

// Members are destroyed in reverse order, so the engine's own services would go before scene_;
// dropping the scene first keeps them there for its objects.
Engine::~Engine() { scene_.reset(); }

void Engine::addScene(int index, std::string name, SceneBuilder builder) {
  scenes_.push_back({index, std::move(name), std::move(builder)});
}

bool Engine::loadNow(int index) { return build(index); }

void Engine::loadScene(int index) { pendingLoad_ = index; }

// An unknown index returns before the old scene is touched; a failing builder leaves no scene at
// all.
bool Engine::build(int index) {
  const Entry* entry = nullptr;
  for (const auto& e : scenes_)
    if (e.index == index) entry = &e;
  if (!entry) {
    error_ = "no scene with index " + std::to_string(index);
    return false;
  }
  // The old scene goes first, with all its objects and routines.
  scene_.reset();
  physicsDebt_ = 0.0;
  auto scene = std::make_unique<Scene>(ctx_, index, entry->name);
  Scene* raw = scene.get();
  scene_ = std::move(scene);
  raw->beginBuild();
  std::string error;
  const bool ok = entry->builder(*raw, error);
  if (!ok) {
    // Leave no half-built scene behind.
    scene_.reset();
    error_ = error;
    return false;
  }
  raw->endBuild();
  ++loads_;
  EventFields fields{{"scene", entry->name}, {"index", index}};
  if (onSceneLoaded) onSceneLoaded(*raw, fields);
  ctx_.events().record("scene loaded", std::move(fields));
  return true;
}

void Engine::frame(double realSeconds) {
  Time& t = ctx_.time;
  ++t.frameCount;
  t.unscaledDeltaTime = static_cast<float>(realSeconds);
  t.deltaTime = static_cast<float>(realSeconds * t.timeScale);
  t.time += realSeconds * t.timeScale;
  t.realTime += realSeconds;
  Scene* s = scene_.get();
  if (!s) return;

  s->runPendingStarts();
  // Adverts that ended since the last frame report back now, on the frame loop.
  ctx_.ads().deliverCallbacks();

  // Fixed physics steps of game time, none while the time scale is 0.
  physicsDebt_ += realSeconds * t.timeScale;
  int steps = 0;
  const float frameDelta = t.deltaTime;
  // The small allowance lets a debt that rounding left just short of a step still run. The limit
  // of 8 steps keeps slow physics from making each frame longer than the last.
  while (physicsDebt_ + 1e-9 >= Time::kPhysicsStep && steps < 8) {
    physicsDebt_ -= Time::kPhysicsStep;
    ++steps;
    // Code called from physics reads the step as its frame time; the frame's own value is put back
    // after the loop.
    t.deltaTime = Time::kPhysicsStep;
    s->physicsStep(Time::kPhysicsStep);
  }
  if (steps == 8 && physicsDebt_ > Time::kPhysicsStep) physicsDebt_ = 0.0;  // a stall: drop the debt
  t.deltaTime = frameDelta;

  // Behaviours added by advert callbacks or physics get their start before the frame tick.
  s->runPendingStarts();
  s->frameTick();
  s->routines().resumeTimed();
  s->lateTick();
  s->routines().resumeEndOfFrame();
  s->sweep();

  if (pendingLoad_ >= 0) {
    const int index = pendingLoad_;
    // Cleared before building, so a load requested during the build is kept for the next frame.
    pendingLoad_ = -1;
    if (!build(index)) ctx_.log().write("scene load failed: " + error_);
  }
}

}  // namespace crowdrun
