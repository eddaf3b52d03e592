// what a scene's behaviours reach the outside through: services, time and the scene manager
#pragma once

#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/time.h"

namespace crowdrun {

class PreferenceStore;

class SceneLoader {
 public:
  virtual ~SceneLoader() = default;
  virtual void loadScene(int index) = 0;  // takes effect at the end of the frame
  virtual int activeSceneIndex() const = 0;
};

// The platform services of one run. The engine owns none of them; tests and the headless
// simulator swap them freely.
struct Services {
  PreferenceStore* store = nullptr;
  Input* input = nullptr;
  Random* random = nullptr;
  Log* log = nullptr;
  EventLog* events = nullptr;
  Device* device = nullptr;
  AdvertisingService* ads = nullptr;
  ShareBridge* share = nullptr;
  AudioOut* audio = nullptr;
  Vec2 screenSize{720.0f, 1280.0f};
};

struct Context {
  Services services;
  Time time;
  SceneLoader* scenes = nullptr;

  PreferenceStore& store() const { return *services.store; }
  Input& input() const { return *services.input; }
  Random& random() const { return *services.random; }
  Log& log() const { return *services.log; }
  EventLog& events() const { return *services.events; }
  Device& device() const { return *services.device; }
  AdvertisingService& ads() const { return *services.ads; }
  ShareBridge& share() const { return *services.share; }
  AudioOut& audio() const { return *services.audio; }

  // The global sound pause, with its report event (when the run keeps events).
  void pauseAudio(bool paused) const {
    audio().setPaused(paused);
    if (services.events) events().record("audio paused", {{"paused", paused}});
  }
};

}  // namespace crowdrun
