// pointer routing: mouse and touch-screen presses become the game's touches, or presses of the
// interface buttons under them
#include "desktop/pointer_router.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/scene.h"

namespace crowdrun {

// Sorts presses into two queues, touch events and button clicks, which the take methods hand over
// and empty. A press gets one owner when it goes down (a touch, a button or nobody) and keeps it
// until it ends, so a press begun on a button never turns into a touch by sliding off it. Dragging
// and ending look the pointer up by its source and act by that owner; a source that is not down is
// ignored.
PointerRouter::Pointer* PointerRouter::find(PointerSource source) {
  for (auto& p : pointers_)
    if (p.source == source) return &p;
  return nullptr;
}

// Searches from the back, so where zones overlap the later one wins. The result points into zones_
// and is good only while that list is unchanged.
const ButtonZone* PointerRouter::zoneAt(Vec2 position) const {
  for (auto it = zones_.rbegin(); it != zones_.rend(); ++it) {
    const GameObject* o = it->object.get();
    if (o && o->activeInHierarchy() && it->rect.contains(position)) return &*it;
  }
  return nullptr;
}

// The lowest number, counting up from `from`, that no touch holds: with 0 and 1 taken, both
// starting points give 2.
int PointerRouter::freeFinger(int from) const {
  for (int f = from;; ++f) {
    const bool taken = std::any_of(pointers_.begin(), pointers_.end(),
                                   [f](const Pointer& p) { return p.owner == Owner::Touch && p.finger == f; });
    if (!taken) return f;
  }
}

void PointerRouter::emit(InputEvent::Kind kind, int finger, Vec2 position) {
  if (kind == InputEvent::Kind::Moved) {
    // Only the last position of a move within a frame matters to the game.
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      // A Back event belongs to no finger, so it does not stop the search.
      if (it->kind == InputEvent::Kind::Back || it->finger != finger) continue;
      if (it->kind == InputEvent::Kind::Moved) {
        it->position = position;
        return;
      }
      // Any other event of this finger ends the search, which keeps the order: Began, Moved to A,
      // Moved to B leaves Began, Moved to B.
      break;
    }
  }
  InputEvent e;
  e.kind = kind;
  e.finger = finger;
  e.position = position;
  e.hasPosition = kind != InputEvent::Kind::Cancelled;
  events_.push_back(e);
}

void PointerRouter::press(PointerSource source, Vec2 position, bool captured) {
  if (find(source)) return;  // already down
  Pointer p;
  p.source = source;
  const bool onScreen = position.x >= 0.0f && position.y >= 0.0f && position.x <= screen_.x && position.y <= screen_.y;
  const bool keys = source.kind == PointerSource::Kind::Keys;
  if (!keys && (!onScreen || captured)) {
    // Still remembered as down, so sliding onto the game or a button later starts nothing.
    p.owner = Owner::Nobody;
  } else if (const ButtonZone* z = keys ? nullptr : zoneAt(position)) {
    p.owner = Owner::Button;
    p.button = z->object;
  } else {
    p.owner = Owner::Touch;
    // Touch-screen fingers count from 1, which leaves 0 to the other sources.
    p.finger = source.kind == PointerSource::Kind::Touch ? freeFinger(1) : freeFinger(0);
    emit(InputEvent::Kind::Began, p.finger, position);
  }
  pointers_.push_back(p);
}

void PointerRouter::drag(PointerSource source, Vec2 position) {
  Pointer* p = find(source);
  if (!p || p->owner != Owner::Touch) return;
  // Leaving the screen does not end a touch; it carries on along the edge.
  emit(InputEvent::Kind::Moved, p->finger, glm::clamp(position, Vec2{0.0f}, screen_));
}

void PointerRouter::end(PointerSource source, Vec2 position, bool cancelled) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.source == source; });
  if (it == pointers_.end()) return;
  const Vec2 at = glm::clamp(position, Vec2{0.0f}, screen_);
  if (it->owner == Owner::Touch) {
    emit(cancelled ? InputEvent::Kind::Cancelled : InputEvent::Kind::Ended, it->finger, at);
  } else if (it->owner == Owner::Button && !cancelled) {
    // A click: released over the button it went down on, while that button takes presses.
    const ButtonZone* z = zoneAt(at);
    // Tested at release: a button that takes no presses still holds the pointer, but gives no
    // click.
    if (z && z->object == it->button.get() && z->interactable) clicks_.push_back(it->button);
  }
  pointers_.erase(it);
}

void PointerRouter::release(PointerSource source, Vec2 position) { end(source, position, false); }

void PointerRouter::cancel(PointerSource source) { end(source, Vec2{0.0f}, true); }

// Each cancel removes the front pointer, so the loop ends.
void PointerRouter::cancelAll() {
  while (!pointers_.empty()) cancel(pointers_.front().source);
}

void PointerRouter::back() {
  InputEvent e;
  e.kind = InputEvent::Kind::Back;
  events_.push_back(e);
}

std::vector<InputEvent> PointerRouter::takeEvents() {
  std::vector<InputEvent> out;
  out.swap(events_);
  return out;
}

std::vector<ObjectRef> PointerRouter::takeClicks() {
  std::vector<ObjectRef> out;
  out.swap(clicks_);
  return out;
}

const GameObject* PointerRouter::heldButton() const {
  for (const auto& p : pointers_)
    if (p.owner == Owner::Button) return p.button.get();
  return nullptr;
}

}  // namespace crowdrun
