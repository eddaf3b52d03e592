// input scripts: frame-numbered touches, button presses and the back key, one per line
//
//   # a comment; blank lines are ignored
//   <frame> began <finger> <x> <y>       a finger goes down (also: down)
//   <frame> moved <finger> <x> <y>       it moves to x, y (also: move)
//   <frame> stationary <finger>          it stays (a held finger that is not moved reports this anyway)
//   <frame> ended <finger> <x> <y>       it lifts at x, y (also: up; x y may be left out)
//   <frame> cancelled <finger>           the system takes the touch away (also: cancel)
//   <frame> press <what>                 presses a visible button: by the operation it calls
//                                        (platorm.btn) or by its object's name (Winbtn)
//   <frame> back                         the back key
//   <frame> sound                        flips the sound switch (as the window's pause panel does)
//   <frame> vibration                    flips the vibration switch (the same)
//
// Frames count from 1, the first frame of the run; an event is applied before its frame runs.
// Positions are pixels from the bottom-left corner of a 720 x 1280 screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace crowdrun {

class Scene;

// A script's line is one input event, numbered with its frame.
using ScriptEvent = InputEvent;

class InputScript {
 public:
  // Parses a script; on a bad line returns false with "file:line: reason" in `error`.
  static bool parse(const std::string& text, const std::string& name, InputScript& out, std::string& error);
  static bool load(const std::string& path, InputScript& out, std::string& error);

  const std::vector<ScriptEvent>& events() const { return events_; }
  void add(ScriptEvent e) { events_.push_back(std::move(e)); }
  std::string toText() const;  // the same format, for recordings

 private:
  std::vector<ScriptEvent> events_;
};

// Presses the visible, interactable button matching `what` (an operation such as
// "platorm.btn", or an object's name). False with a reason when there is none.
bool pressButton(Scene& scene, const std::string& what, std::string& error);

// Feeds a script to the touch tracker frame by frame.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(const InputScript& script) : script_(script) {}
  // Applies the touch events of `frame` to the tracker; returns the presses and switches due
  // before it, in order.
  std::vector<const ScriptEvent*> apply(std::uint64_t frame, TouchTracker& touches);
  // The events due before `frame`, in order, for a driver that applies them itself; a lift
  // without a position gets the finger's last one.
  std::vector<ScriptEvent> take(std::uint64_t frame);
  bool finished() const { return next_ >= script_.events().size(); }

 private:
  const InputScript& script_;
  std::size_t next_ = 0;
  Vec2 last_[10] = {};
};

}  // namespace crowdrun
