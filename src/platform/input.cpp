// input model: touch phases and deltas from raw finger events
#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace crowdrun {

namespace {
// A driver's position that is not a number (NaN, infinite) or far off any screen never reaches
// the game.
bool finite(Vec2 p) { return std::fabs(p.x) <= kMaxTouchPixels && std::fabs(p.y) <= kMaxTouchPixels; }
}  // namespace

void TouchTracker::down(int finger, Vec2 position) {
  if (!finite(position)) return;
  for (auto& f : fingers_)
    if (f.id == finger && !f.ending) return;  // already down
  const bool first = std::none_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.ending; });
  fingers_.push_back({finger, position, position});
  if (first) pressed_ = true;
}

void TouchTracker::move(int finger, Vec2 position) {
  if (!finite(position)) return;
  for (auto& f : fingers_)
    if (f.id == finger && !f.ending) f.position = position;
}

void TouchTracker::up(int finger, Vec2 position) {
  for (auto& f : fingers_)
    if (f.id == finger && !f.ending) {
      if (finite(position)) f.position = position;  // else it lifts where it was
      f.ending = true;
    }
}

void TouchTracker::cancel(int finger) {
  for (auto& f : fingers_)
    if (f.id == finger && !f.ending) f.ending = f.cancelled = true;
}

void TouchTracker::apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Began: down(e.finger, e.position); break;
    case InputEvent::Kind::Moved: move(e.finger, e.position); break;
    case InputEvent::Kind::Ended: up(e.finger, e.position); break;
    case InputEvent::Kind::Cancelled: cancel(e.finger); break;
    case InputEvent::Kind::Back: pressBack(); break;
    case InputEvent::Kind::Stationary:
    case InputEvent::Kind::Press:
    case InputEvent::Kind::Sound:
    case InputEvent::Kind::Vibration: break;
  }
}

bool TouchTracker::anyDown() const {
  return std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.ending; });
}

void TouchTracker::emit(Input& input) {
  input.touches.clear();
  for (auto& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    if (!f.begun) {
      // A touch that begins and ends between two frames still reports Began first.
      t.phase = TouchPhase::Began;
      f.begun = true;
    } else {
      t.deltaPosition = f.position - f.lastReported;
      if (f.ending)
        t.phase = f.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
      else if (t.deltaPosition != Vec2{0.0f})
        t.phase = TouchPhase::Moved;
      else
        t.phase = TouchPhase::Stationary;
    }
    f.lastReported = f.position;
    input.touches.push_back(t);
  }
  // Fingers whose end was reported this frame are gone.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    const Touch& t = input.touches[i];
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
    fingers_[kept++] = fingers_[i];
  }
  fingers_.resize(kept);

  input.pointerPressed = pressed_;
  pressed_ = false;
  input.pointerHeld = !input.touches.empty() && (input.touches.front().phase != TouchPhase::Ended &&
                                                 input.touches.front().phase != TouchPhase::Cancelled);
  if (!input.touches.empty()) input.pointerPosition = input.touches.front().position;
  input.backKeyDown = back_;
  back_ = false;
}

}  // namespace crowdrun
