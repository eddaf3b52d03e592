// running track: level 1 started with a crowd of a given size, its track made endless around the
// crowd and the crowd filled up in rows of nine, for measures of a whole crowd running
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/store.h"

namespace crowdrun {

class GameData;
class Scene;

// A track that does not end and starts behind the last row of a crowd of `members`, so that every
// member runs on it from the first frame, with the level's idle characters standing beside it all
// the way (out of the crowd's reach, so the crowd keeps its size while they keep looking). The
// level's barriers stay where they are.
void makeTrackEndless(Scene& scene, int members);

// The crowd filled up to `members` in rows of nine, 1 apart across and 0.9 along, leaving out the
// spots the level's own members stand on (a member spawned inside another is thrown out of it).
void fillCrowd(Scene& scene, int members);

// Level 1 of `data` with a crowd of `members`, started from its menu: past the opening camera move,
// with a finger held down, so the crowd runs.
struct RunningLevel {
  std::unique_ptr<PreferenceStore> store;
  Input input;
  EventLog events;
  TouchTracker touches;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;

  // On the endless track or on the level's own. False, with `error`, when the scene does not load
  // or its start button is not there.
  bool start(std::shared_ptr<const GameData> data, int members, bool endlessTrack, std::string& error);
  void frame();
  // The finger slid a little further, one way for half a second, then back (the next frame sees
  // it): the crowd weaves across the track and slides as well as runs.
  void weaveFinger();
  int crowdSize() const;

 private:
  float x_ = 360.0f;
  int weaveFrame_ = 0;
};

}  // namespace crowdrun
