// the engine: scenes by index and the frame loop, in the order the game relies on
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace crowdrun {

// Builds a scene's objects; returns false with a reason when its data is unusable.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

class Engine : public SceneLoader {
 public:
  // Services left empty are replaced by recording ones the engine owns.
  explicit Engine(Services services);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void addScene(int index, std::string name, SceneBuilder builder);
  // Loads a scene at once (the first scene of a run). False, with the reason in lastError().
  bool loadNow(int index);
  void loadScene(int index) override;  // at the end of the current frame
  int activeSceneIndex() const override { return scene_ ? scene_->index() : -1; }

  // One frame: physics steps with their contact reports, frame ticks, timed routines, late
  // ticks, end-of-frame waits, then pending destroys and a pending scene load.
  void frame(double realSeconds);

  Scene* scene() const { return scene_.get(); }
  Context& context() { return ctx_; }
  Time& time() { return ctx_.time; }
  const std::string& lastError() const { return error_; }
  std::uint64_t scenesLoaded() const { return loads_; }
  // Called after every scene load with the new scene, before the "scene loaded" event is
  // recorded; what it adds to `fields` goes into that event (the run's report listens here).
  std::function<void(Scene&, EventFields& fields)> onSceneLoaded;

 private:
  bool build(int index);

  struct Entry {
    int index;
    std::string name;
    SceneBuilder builder;
  };
  Context ctx_;
  std::vector<Entry> scenes_;
  std::unique_ptr<Scene> scene_;
  int pendingLoad_ = -1;
  double physicsDebt_ = 0.0;
  std::string error_;
  std::uint64_t loads_ = 0;
  // Stand-ins for services the caller did not give.
  std::unique_ptr<PreferenceStore> ownStore_;
  Input ownInput_;
  Random ownRandom_;
  Log ownLog_;
  EventLog ownEvents_;
  RecordingDevice ownDevice_;
  std::unique_ptr<SimulatedAdvertising> ownAds_;
  RecordingShare ownShare_;
  SilentAudio ownAudio_;
};

}  // namespace crowdrun
