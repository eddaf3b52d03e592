// input scripts: parsing, writing and playing them
#include "session/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/input.h"
#include "platform/scene.h"
#include "session/text_escape.h"

namespace crowdrun {

namespace {

// Turns script text into frame-numbered input events and back, and hands them out as a run reaches
// their frames. parse() splits each line into words, checks them and appends one event; load()
// feeds it a file and toText() writes the same format. ScriptPlayer walks the list with one
// forward cursor, so it relies on frames never going down. take() moves that cursor and apply() is
// built on it, so a driver uses one or the other for a frame.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The whole word has to be the number: "12" passes, while "12px" stops from_chars at the p and
// fails. An unsigned target also refuses "-1".
template <class T>
bool number(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

const char* kindWord(ScriptEvent::Kind k) {
  switch (k) {
    case ScriptEvent::Kind::Began: return "began";
    case ScriptEvent::Kind::Moved: return "moved";
    case ScriptEvent::Kind::Stationary: return "stationary";
    case ScriptEvent::Kind::Ended: return "ended";
    case ScriptEvent::Kind::Cancelled: return "cancelled";
    case ScriptEvent::Kind::Press: return "press";
    case ScriptEvent::Kind::Back: return "back";
    case ScriptEvent::Kind::Sound: return "sound";
    case ScriptEvent::Kind::Vibration: return "vibration";
  }
  return "?";
}

}  // namespace

// Appends line by line, so after a failure `out` still holds the events read before the bad line.
// fail() returns false, which lets the lambdas below set the reason and stop in one step.
bool InputScript::parse(const std::string& text, const std::string& name, InputScript& out, std::string& error) {
  out.events_.clear();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::uint64_t lastFrame = 0;
  auto fail = [&](const std::string& reason) {
    error = name + ":" + std::to_string(lineNo) + ": " + printable(reason);
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // A '#' cuts the line wherever it stands, so the "#:" header lines of a recording come out
    // empty and are skipped.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const auto w = words(line);
    if (w.empty()) continue;
    ScriptEvent e;
    if (!number(w[0], e.frame) || e.frame == 0) return fail("expected a frame number from 1 on, got '" + w[0] + "'");
    // Equal frames are fine and keep their order. A lower one is refused because take() stops at
    // the first event not yet due: with 5 before 3, the event of frame 3 would wait until frame 5.
    if (e.frame < lastFrame) return fail("frame " + w[0] + " comes before the previous line's frame");
    lastFrame = e.frame;
    if (w.size() < 2) return fail("expected an event after the frame number");
    const std::string& k = w[1];
    auto finger = [&](std::size_t at) {
      if (w.size() <= at) return fail("'" + k + "' needs a finger number");
      if (!number(w[at], e.finger) || e.finger < 0 || e.finger > 9)
        return fail("finger must be 0 to 9, got '" + w[at] + "'");
      return true;
    };
    auto position = [&](std::size_t at, bool required) {
      // With the position at word 3, "9 ended 0" has three words and passes without one, "9 ended
      // 0 50 60" has five and is read, and four words fail.
      if (w.size() == at && !required) return true;
      if (w.size() != at + 2) return fail("'" + k + "' expects x y in pixels");
      float x = 0, y = 0;
      // from_chars accepts "nan" and "inf"; testing for !(... <= limit) refuses both, since a
      // comparison with NaN is false.
      if (!number(w[at], x) || !number(w[at + 1], y) || !(std::fabs(x) <= kMaxTouchPixels) ||
          !(std::fabs(y) <= kMaxTouchPixels))
        return fail("bad position '" + w[at] + " " + w[at + 1] +
                    "': expected two finite numbers of pixels, at most a million from the corner");
      e.position = {x, y};
      e.hasPosition = true;
      return true;
    };
    if (k == "began" || k == "down") {
      e.kind = ScriptEvent::Kind::Began;
      if (!finger(2) || !position(3, true)) return false;
    } else if (k == "moved" || k == "move") {
      e.kind = ScriptEvent::Kind::Moved;
      if (!finger(2) || !position(3, true)) return false;
    } else if (k == "stationary") {
      e.kind = ScriptEvent::Kind::Stationary;
      if (!finger(2)) return false;
      if (w.size() != 3) return fail("'stationary' takes only a finger");
    } else if (k == "ended" || k == "up") {
      e.kind = ScriptEvent::Kind::Ended;
      if (!finger(2) || !position(3, false)) return false;
    } else if (k == "cancelled" || k == "cancel") {
      e.kind = ScriptEvent::Kind::Cancelled;
      if (!finger(2)) return false;
      if (w.size() != 3) return fail("'cancelled' takes only a finger");
    } else if (k == "press") {
      e.kind = ScriptEvent::Kind::Press;
      if (w.size() != 3) return fail("'press' takes one operation (Class.operation) or object name");
      e.what = w[2];
    } else if (k == "back" || k == "sound" || k == "vibration") {
      e.kind = k == "back"    ? ScriptEvent::Kind::Back
               : k == "sound" ? ScriptEvent::Kind::Sound
                              : ScriptEvent::Kind::Vibration;
      if (w.size() != 2) return fail("'" + k + "' takes nothing more");
    } else {
      return fail("unknown event '" + k +
                  "' (began, moved, stationary, ended, cancelled, press, back, sound, vibration)");
    }
    out.events_.push_back(std::move(e));
  }
  return true;
}

bool InputScript::load(const std::string& path, InputScript& out, std::string& error) {
  // On some platforms a folder opens as a stream and reads as nothing, which would pass for an
  // empty script. The error_code keeps this check from throwing, and a missing path goes on to
  // fail at the open below.
  if (std::error_code ec; std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not an input script";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, out, error);
}

std::string InputScript::toText() const {
  std::ostringstream out;
  out << "# crowdrun input script: <frame> <event> ...\n";
  for (const auto& e : events_) {
    out << e.frame << ' ' << kindWord(e.kind);
    switch (e.kind) {
      case ScriptEvent::Kind::Press: out << ' ' << e.what; break;
      case ScriptEvent::Kind::Back:
      case ScriptEvent::Kind::Sound:
      case ScriptEvent::Kind::Vibration: break;
      default:
        out << ' ' << e.finger;
        if (e.hasPosition) out << ' ' << e.position.x << ' ' << e.position.y;
    }
    out << '\n';
  }
  return out.str();
}

// A dot in `what` selects matching by operation, otherwise by object name. The first visible match
// decides: if it is not interactable the search ends with an error, even when a later object would
// match too.
bool pressButton(Scene& scene, const std::string& what, std::string& error) {
  const bool byOperation = what.find('.') != std::string::npos;
  for (const auto& o : scene.objects()) {
    const Button* b = o->get<Button>();
    if (!b || !o->activeInHierarchy() || o->destroyRequested()) continue;
    if (byOperation ? b->operation != what : o->name() != what) continue;
    if (!b->interactable) {
      error = "button '" + o->name() + "' cannot be pressed now";
      return false;
    }
    return scene.press(*o, error);
  }
  error = "no visible button " + std::string(byOperation ? "calling " : "named ") + "'" + what + "'";
  return false;
}

std::vector<const ScriptEvent*> ScriptPlayer::apply(std::uint64_t frame, TouchTracker& touches) {
  std::vector<const ScriptEvent*> presses;
  // Remembered before take() moves the cursor: with next_ at 4 and two events due, due[0] and
  // due[1] are copies of events 4 and 5. The returned pointers go into the script, not the copies,
  // so its list must stay unchanged while they are used.
  const std::size_t from = next_;
  const std::vector<ScriptEvent> due = take(frame);
  for (std::size_t i = 0; i < due.size(); ++i) {
    touches.apply(due[i]);
    const ScriptEvent& e = script_.events()[from + i];
    if (e.kind == ScriptEvent::Kind::Press || e.kind == ScriptEvent::Kind::Sound ||
        e.kind == ScriptEvent::Kind::Vibration)
      presses.push_back(&e);
  }
  return presses;
}

std::vector<ScriptEvent> ScriptPlayer::take(std::uint64_t frame) {
  std::vector<ScriptEvent> out;
  const auto& ev = script_.events();
  // Comparing with `<=` means that skipped frames lose nothing: a first call with frame 10 also
  // returns the events of frames 3 and 7.
  while (next_ < ev.size() && ev[next_].frame <= frame) {
    ScriptEvent e = ev[next_++];
    Vec2& last = last_[e.finger];
    if (e.kind == ScriptEvent::Kind::Began || e.kind == ScriptEvent::Kind::Moved) last = e.position;
    if (e.kind == ScriptEvent::Kind::Ended) {
      // After began at 100 200 and moved to 150 220, a bare lift lands at 150 220. Only the copy
      // is filled in; the script's own event stays without a position.
      if (!e.hasPosition) e.position = last;
      e.hasPosition = true;
      last = e.position;
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace crowdrun
