// input model: touches as a phone reports them, the primary pointer and the back key
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

// How far from the screen's corner a touch may be reported, in pixels: far past any screen, and
// near enough that two positions always have a finite difference.
inline constexpr float kMaxTouchPixels = 1.0e6f;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};       // pixels from the bottom-left corner
  Vec2 deltaPosition{0.0f};  // movement since the last frame
  TouchPhase phase = TouchPhase::Began;
};

// One piece of a player's input between two frames, as the window and the input scripts give it:
// a finger going down, moving, staying, lifting or taken away; the back key; a button pressed by
// name; or the sound or vibration switch flipped.
struct InputEvent {
  enum class Kind { Began, Moved, Stationary, Ended, Cancelled, Press, Back, Sound, Vibration };
  std::uint64_t frame = 0;  // the frame it is applied before (counting from 1), where it has one
  Kind kind = Kind::Began;
  int finger = 0;  // 0 to 9
  Vec2 position{0.0f};
  bool hasPosition = false;
  std::string what;  // Press: the operation (Class.operation) or the button's object name
};

// Filled by the driver (window, input script, autopilot) before each frame.
struct Input {
  std::vector<Touch> touches;
  bool pointerPressed = false;  // the primary pointer went down in this frame
  bool pointerHeld = false;
  Vec2 pointerPosition{0.0f};
  bool backKeyDown = false;  // the back key went down in this frame

  int touchCount() const { return static_cast<int>(touches.size()); }
  const Touch& touch(int i) const { return touches.at(static_cast<std::size_t>(i)); }
};

// Turns a stream of "finger down / moved / up" into per-frame touches with phases and
// deltas, exactly as a phone reports them: Began once, then Moved or Stationary each
// frame, Ended (or Cancelled) once, after which the finger is gone.
class TouchTracker {
 public:
  void down(int finger, Vec2 position);
  void move(int finger, Vec2 position);
  void up(int finger, Vec2 position);
  void cancel(int finger);
  void pressBack() { back_ = true; }
  // A finger event or the back key; presses and switches are not the tracker's and are left alone.
  void apply(const InputEvent& event);
  // Writes this frame's touches into `input` and advances the tracker to the next frame.
  void emit(Input& input);
  bool anyDown() const;

 private:
  struct Finger {
    int id;
    Vec2 position;
    Vec2 lastReported;
    bool begun = false;   // its Began has been reported
    bool ending = false;  // lifted (or cancelled): report the end at the next emit after Began
    bool cancelled = false;
  };
  std::vector<Finger> fingers_;
  bool back_ = false;
  bool pressed_ = false;
};

}  // namespace crowdrun
