// pointer routing: mouse and touch-screen presses become the game's touches, or presses of the
// interface buttons under them
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/widget_layout.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/math.h"

namespace crowdrun {

// A button as it was last drawn: where it is and whether it takes presses.
struct ButtonZone {
  ObjectRef object;
  PixelRect rect;
  bool interactable = true;
};

// Where a pointer event comes from: the mouse (one pointer, finger 0 to the game when free), a
// finger of a touch screen (the system's own id; the game sees the lowest free finger number from
// 1 on), or the keyboard and gamepad's finger (always a touch, never a button press; the lowest
// free finger number from 0 on).
struct PointerSource {
  enum class Kind : std::uint8_t { Mouse, Touch, Keys };
  Kind kind = Kind::Mouse;
  std::int64_t id = 0;

  static PointerSource mouse() { return {}; }
  static PointerSource touch(std::int64_t id) { return {Kind::Touch, id}; }
  static PointerSource keys() { return {Kind::Keys, 0}; }
  bool operator==(const PointerSource&) const = default;
};

class PointerRouter {
 public:
  explicit PointerRouter(Vec2 screen = Vec2{720.0f, 1280.0f}) : screen_(screen) {}

  // The buttons on screen, topmost last (the order they were drawn in).
  void setZones(std::vector<ButtonZone> zones) { zones_ = std::move(zones); }

  // Positions are game pixels. A press off the screen, or one an overlay holds (`captured`),
  // is nobody's; a press on a button belongs to that button and is not a touch.
  void press(PointerSource source, Vec2 position, bool captured = false);
  void drag(PointerSource source, Vec2 position);
  void release(PointerSource source, Vec2 position);
  void cancel(PointerSource source);  // the system took the pointer away
  void back();                        // the back key
  void cancelAll();                   // every pointer taken away (the game is paused under them)

  // This frame's input for the game, in order: finger events (Began, Moved, Ended, Cancelled;
  // moves of one finger merged) and the back key. Frame numbers are left at 0.
  std::vector<InputEvent> takeEvents();
  // Buttons pressed and released on the same button this frame, in order.
  std::vector<ObjectRef> takeClicks();
  // The button a pointer is holding down, drawn pressed; null when none.
  const GameObject* heldButton() const;

  // Gives one event to the touch tracker the way an input script would.
  static void apply(const InputEvent& event, TouchTracker& touches) { touches.apply(event); }

 private:
  enum class Owner : std::uint8_t { Touch, Button, Nobody };
  struct Pointer {
    PointerSource source;
    Owner owner = Owner::Nobody;
    int finger = 0;
    ObjectRef button;
  };
  Pointer* find(PointerSource source);
  const ButtonZone* zoneAt(Vec2 position) const;
  int freeFinger(int from) const;
  void emit(InputEvent::Kind kind, int finger, Vec2 position);
  void end(PointerSource source, Vec2 position, bool cancelled);

  Vec2 screen_;
  std::vector<ButtonZone> zones_;
  std::vector<Pointer> pointers_;
  std::vector<InputEvent> events_;
  std::vector<ObjectRef> clicks_;
};

}  // namespace crowdrun
