// input recording: what the player did, frame by frame, written as an input script to replay
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "session/input_script.h"

namespace crowdrun {

class GameObject;
class Scene;

// Collects the player's touches, button presses and back key while the game runs, and writes
// them as an input script that `crowdrun sim --input` plays back to the same end.
//
// `frame` is the number of the frame the event goes into, counting from 1: what the engine's
// frame count will be once that frame has run (frameCount + 1 before calling Engine::frame).
// Events are given in the order they happen, frames never going back. Fingers are 0 to 9.
// A finger's moves within one frame are written as one "moved" line with where it ended up,
// and none when it ended up where it was at the last frame.
class InputRecorder {
 public:
  // Each returns the position as the replay will read it back from the script; feed the game
  // that one so that the recorded run and its replay see the very same numbers.
  Vec2 fingerDown(std::uint64_t frame, int finger, Vec2 position);
  Vec2 fingerMove(std::uint64_t frame, int finger, Vec2 position);
  Vec2 fingerUp(std::uint64_t frame, int finger, Vec2 position);
  void fingerCancel(std::uint64_t frame, int finger);
  // A button pressed before `frame` runs; `what` as pressName gives it.
  void press(std::uint64_t frame, const std::string& what);
  void back(std::uint64_t frame);
  // Any of the above given as a script event (its own frame number is ignored); returns the
  // event with its position as the replay will read it.
  InputEvent record(std::uint64_t frame, InputEvent event);
  // A comment line written at the top of the script (how it was recorded, how to replay it).
  void note(std::string line) { notes_.push_back(std::move(line)); }
  // Lines written as they are after the notes (a recording's header).
  void setPreamble(std::string lines) { preamble_ = std::move(lines); }

  // The recording so far.
  InputScript script() const;
  std::string text() const;
  bool save(const std::string& path, std::string& error) const;

  // The position a script line gives back for `position`.
  static Vec2 asReplayed(Vec2 position);
  // How to name a press on `button` so that the replay presses that very button: its operation
  // when that finds it first among the visible buttons, else its object's name when that does.
  static std::string pressName(const Scene& scene, const GameObject& button);

 private:
  struct Finger {
    bool down = false;
    Vec2 position{0.0f};  // as the game has it at the end of the last frame written
    bool moved = false;   // a move this frame not written yet
    Vec2 movedTo{0.0f};
  };
  void advance(std::uint64_t frame);
  void flushMove(int finger, std::vector<InputEvent>& into) const;
  Finger& slot(int finger);

  std::vector<InputEvent> events_;
  std::vector<std::string> notes_;
  std::string preamble_;
  std::uint64_t frame_ = 1;
  Finger fingers_[10];
};

}  // namespace crowdrun
