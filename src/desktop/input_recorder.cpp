// input recording: touches, presses and the back key gathered into an input script
#include "desktop/input_recorder.h"

#include <cassert>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/scene.h"

namespace crowdrun {

namespace {

// The way a script line writes a coordinate, read back the way the script reader reads it.
float replayed(float v) {
  std::ostringstream out;
  out << v;
  const std::string s = out.str();
  float r = v;
  std::from_chars(s.data(), s.data() + s.size(), r);
  return r;
}

bool usableAsName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == '.' || c == '#' || static_cast<unsigned char>(c) <= 0x20) return false;
  return true;
}

}  // namespace

Vec2 InputRecorder::asReplayed(Vec2 p) { return Vec2{replayed(p.x), replayed(p.y)}; }

InputRecorder::Finger& InputRecorder::slot(int finger) {
  assert(finger >= 0 && finger < 10 && "input scripts know fingers 0 to 9 only");
  return fingers_[finger];
}

void InputRecorder::advance(std::uint64_t frame) {
  assert(frame >= 1 && "frames count from 1");
  assert(frame >= frame_ && "recorded events must come in frame order");
  if (frame == frame_) return;
  for (int f = 0; f < 10; ++f) {
    Finger& s = fingers_[f];
    flushMove(f, events_);
    if (s.down && s.moved) s.position = s.movedTo;
    s.moved = false;
  }
  frame_ = frame;
}

// Appends the finger's pending move, if it left the finger anywhere new.
void InputRecorder::flushMove(int finger, std::vector<InputEvent>& into) const {
  const Finger& s = fingers_[finger];
  if (!s.down || !s.moved || s.movedTo == s.position) return;
  InputEvent e;
  e.frame = frame_;
  e.kind = InputEvent::Kind::Moved;
  e.finger = finger;
  e.position = s.movedTo;
  e.hasPosition = true;
  into.push_back(e);
}

Vec2 InputRecorder::fingerDown(std::uint64_t frame, int finger, Vec2 position) {
  const Vec2 p = asReplayed(position);
  advance(frame);
  Finger& s = slot(finger);
  if (s.down) return p;  // the game ignores a second press of a finger that is down
  s = Finger{true, p, false, p};
  events_.push_back(InputEvent{frame, InputEvent::Kind::Began, finger, p, true, {}});
  return p;
}

Vec2 InputRecorder::fingerMove(std::uint64_t frame, int finger, Vec2 position) {
  const Vec2 p = asReplayed(position);
  advance(frame);
  Finger& s = slot(finger);
  if (!s.down) return p;
  s.moved = true;
  s.movedTo = p;
  return p;
}

Vec2 InputRecorder::fingerUp(std::uint64_t frame, int finger, Vec2 position) {
  const Vec2 p = asReplayed(position);
  advance(frame);
  Finger& s = slot(finger);
  if (!s.down) return p;
  // The lift carries the position, so a move just before it needs no line of its own.
  s = Finger{false, p, false, p};
  events_.push_back(InputEvent{frame, InputEvent::Kind::Ended, finger, p, true, {}});
  return p;
}

void InputRecorder::fingerCancel(std::uint64_t frame, int finger) {
  advance(frame);
  Finger& s = slot(finger);
  if (!s.down) return;
  // A cancelled touch is reported where it last was, so its last move must be written first.
  flushMove(finger, events_);
  const Vec2 at = s.moved ? s.movedTo : s.position;
  s = Finger{false, at, false, at};
  events_.push_back(InputEvent{frame, InputEvent::Kind::Cancelled, finger, Vec2{0.0f}, false, {}});
}

void InputRecorder::press(std::uint64_t frame, const std::string& what) {
  assert(!what.empty() && what.find_first_of(" \t\r\n#") == std::string::npos &&
         "a press names an operation or an object name without spaces");
  advance(frame);
  events_.push_back(InputEvent{frame, InputEvent::Kind::Press, 0, Vec2{0.0f}, false, what});
}

void InputRecorder::back(std::uint64_t frame) {
  advance(frame);
  events_.push_back(InputEvent{frame, InputEvent::Kind::Back, 0, Vec2{0.0f}, false, {}});
}

InputEvent InputRecorder::record(std::uint64_t frame, InputEvent e) {
  e.frame = frame;
  switch (e.kind) {
    case InputEvent::Kind::Began: e.position = fingerDown(frame, e.finger, e.position); break;
    case InputEvent::Kind::Moved: e.position = fingerMove(frame, e.finger, e.position); break;
    case InputEvent::Kind::Stationary: advance(frame); break;
    case InputEvent::Kind::Ended:
      // A lift without a position happens where the finger last was.
      if (!e.hasPosition) {
        const Finger& s = slot(e.finger);
        e.position = s.moved ? s.movedTo : s.position;
        e.hasPosition = true;
      }
      e.position = fingerUp(frame, e.finger, e.position);
      break;
    case InputEvent::Kind::Cancelled: fingerCancel(frame, e.finger); break;
    case InputEvent::Kind::Press: press(frame, e.what); break;
    case InputEvent::Kind::Back: back(frame); break;
    case InputEvent::Kind::Sound:
    case InputEvent::Kind::Vibration:
      advance(frame);
      events_.push_back(InputEvent{frame, e.kind, 0, Vec2{0.0f}, false, {}});
      break;
  }
  return e;
}

InputScript InputRecorder::script() const {
  InputScript out;
  for (const auto& e : events_) out.add(e);
  std::vector<InputEvent> pending;
  for (int f = 0; f < 10; ++f) flushMove(f, pending);
  for (auto& e : pending) out.add(std::move(e));
  return out;
}

std::string InputRecorder::text() const {
  std::string out;
  for (const auto& n : notes_) {
    std::istringstream lines(n);
    for (std::string line; std::getline(lines, line);) out += "# " + line + "\n";
  }
  return out + preamble_ + script().toText();
}

bool InputRecorder::save(const std::string& path, std::string& error) const {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f || !(f << text()) || !f.flush()) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

std::string InputRecorder::pressName(const Scene& scene, const GameObject& button) {
  const Button* b = button.get<Button>();
  assert(b && "pressName needs an object with a button");
  // The replay looks for the first visible button by operation (a name with a '.') or by name.
  const GameObject* byOperation = nullptr;
  const GameObject* byName = nullptr;
  for (const auto& o : scene.objects()) {
    const Button* ob = o->get<Button>();
    if (!ob || !o->activeInHierarchy() || o->destroyRequested()) continue;
    if (!byOperation && ob->operation == b->operation) byOperation = o.get();
    if (!byName && o->name() == button.name()) byName = o.get();
  }
  if (byOperation == &button) return b->operation;
  if (byName == &button && usableAsName(button.name())) return button.name();
  return b->operation;
}

}  // namespace crowdrun
