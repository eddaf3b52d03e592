// run session: options, store, services and engine for one run, and the input given to it
#include "session/run_session.h"

#include <cassert>

#include "core/levels.h"
#include "level/GameManager.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {

// Puts one run together and moves it frame by frame. open() checks the options, loads the script
// and starts the data and store; begin() needs that store, wires the services to the engine and
// loads the first scene; from then on input is applied between frames. Presses by name wait in a
// queue until pressQueued(), while touches go to the tracker and switch flips act at once. Presses
// and flips are logged under the coming frame through ComingFrameEvents.
bool checkLevelOption(int level, bool given, std::string& error) {
  if ((!given && level == 0) || (level >= 1 && level <= kLevelCount)) return true;
  error = "--level must be between 1 and " + std::to_string(kLevelCount) + ", got " + std::to_string(level);
  return false;
}

// Points the event log at a private clock one frame ahead; the destructor puts back the one
// attached before. With the frame count at 41, events are logged under 42. At time scale 0 the
// count still moves on but the game time does not.
ComingFrameEvents::ComingFrameEvents(Engine& engine) : events_(engine.context().services.events) {
  if (!events_) return;
  before_ = events_->attached();
  coming_ = engine.time();
  ++coming_.frameCount;
  // The coming frame's game time, as its step will set it (both front ends run 60 frames a second).
  coming_.time += RunSession::kFrameSeconds * coming_.timeScale;
  events_->attach(&coming_);
}

ComingFrameEvents::~ComingFrameEvents() {
  if (events_) events_->attach(before_);
}

RunSession::RunSession() { log_.setEcho(false); }

RunSession::~RunSession() = default;

bool RunSession::open(const SessionOptions& options, std::string& error) {
  options_ = options;
  if (!checkLevelOption(options_.level, options_.levelGiven, error)) return false;
  if (!options_.input.empty() && !InputScript::load(options_.input, script_, error)) return false;
  // The player keeps a reference to script_, so it reads the list loaded just above, starting at
  // its first event.
  player_ = std::make_unique<ScriptPlayer>(script_);
  random_.reseed(options_.seed);
  return startRun(setup(), start_, error);
}

RunSetup RunSession::setup() const {
  return {options_.level, options_.store, options_.dataDir, options_.levelsDir, options_.sets};
}

void RunSession::prepareStore() { crowdrun::prepareStore(setup(), *start_.store); }

bool RunSession::begin(const FrontEndServices& front, bool gameScene, std::string& error) {
  ads_ = std::make_unique<SimulatedAdvertising>(*start_.store);
  ads_->setMode(options_.ads);
  services_.store = start_.store.get();
  services_.input = front.input ? front.input : &input_;
  services_.random = &random_;
  services_.log = &log_;
  services_.events = &events_;
  services_.device = front.device ? front.device : &device_;
  services_.ads = ads_.get();
  services_.share = front.share ? front.share : &share_;
  services_.audio = front.audio ? front.audio : &audio_;

  engine_ = std::make_unique<Engine>(services_);
  ads_->onShown = [this](std::string_view what) { events_.record("advert shown", {{"advert", std::string(what)}}); };
  GameData::addScenes(*engine_, start_.data);
  // The game scene's load says which level it is; the level's values are read once its first
  // frame has run its starts.
  engine_->onSceneLoaded = [this](Scene& s, EventFields& fields) {
    if (s.index() != kGameScene) return;
    capturePending_ = true;
    loadedAt_ = engine_->time().frameCount;
    if (GameManager* gm = GameManager::instance.get()) {
      fields.emplace_back("level", gm->levelNo);
      fields.emplace_back("kind", levelKindName(levelKind(gm->levelNo)));
    }
  };
  if (!engine_->loadNow(options_.level != 0 || gameScene ? kGameScene : kSplashScene)) {
    error = engine_->lastError();
    return false;
  }
  return true;
}

std::uint64_t RunSession::comingFrame() const { return engine_->time().frameCount + 1; }

std::vector<InputEvent> RunSession::scriptInput() { return player_->take(comingFrame()); }

void applyInput(const InputEvent& e, TouchTracker& touches, Engine& engine) {
  switch (e.kind) {
    case InputEvent::Kind::Press: assert(false && "applyInput: a press by name goes through RunSession"); break;
    case InputEvent::Kind::Sound:
    case InputEvent::Kind::Vibration: {
      ComingFrameEvents coming(engine);
      flipSwitch(e.kind, engine.context());
      break;
    }
    default: touches.apply(e); break;
  }
}

void RunSession::apply(const InputEvent& e, TouchTracker& touches) {
  if (e.kind == InputEvent::Kind::Press)
    presses_.push_back(e.what);
  else
    applyInput(e, touches, *engine_);
}

void RunSession::pressQueued() {
  // Without a scene the queue is kept, and its presses wait for a later call.
  if (presses_.empty() || !engine_->scene()) return;
  ComingFrameEvents coming(*engine_);
  pressButtons(*engine_->scene(), presses_, events_, log_);
  presses_.clear();
}

bool RunSession::frame(TouchTracker& touches) {
  // Presses and touches have to be in before the engine's step for this frame to act on them, and
  // afterFrame() reads the frame count that step leaves.
  pressQueued();
  touches.emit(*services_.input);
  engine_->frame(kFrameSeconds);
  afterFrame();
  return engine_->scene() != nullptr;
}

void RunSession::afterFrame() {
  // The comparison is strict: for a scene loaded while the count is 500, the call waits until 501,
  // when its first frame has run. Clearing the flag keeps later frames from calling again.
  if (capturePending_ && engine_->time().frameCount > loadedAt_ && engine_->scene() &&
      engine_->scene()->index() == kGameScene) {
    capturePending_ = false;
    if (onLevelReady) onLevelReady(engine_->time().frameCount);
  }
}

}  // namespace crowdrun
