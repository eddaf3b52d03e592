// diagnostic log and the run's event record (what a headless report lists)
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crowdrun {

struct Time;

// Keeps the most recent lines only, so a game left running for hours does not grow; whoever
// needs every line of a run (the headless report) attaches a sink that sees each one.
class Log {
 public:
  struct Line {
    std::uint64_t frame;
    std::string text;
  };
  static constexpr std::size_t kDefaultKeep = 512;

  void attach(const Time* time) { time_ = time; }
  void write(std::string_view text);
  void setEcho(bool echo) { echo_ = echo; }  // also print to standard error
  void setSink(std::function<void(const Line&)> sink) { sink_ = std::move(sink); }
  void setKeep(std::size_t lines);  // at least 1
  std::size_t keep() const { return keep_; }
  const std::deque<Line>& lines() const { return lines_; }  // the most recent, oldest first
  std::uint64_t written() const { return written_; }        // every line since the start
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  const Time* time_ = nullptr;
  bool echo_ = false;
  std::size_t keep_ = kDefaultKeep;
  std::uint64_t written_ = 0;
  std::function<void(const Line&)> sink_;
  std::deque<Line> lines_;
};

// One value of an event: a whole number, a number, a flag or a text, so the report writes
// `"left": 2`, `"shielded": true` and `"cause": "barrier"`. Made from any of them as it stands:
// `record("member lost", {{"left", left}, {"cause", "barrier"}})`.
class EventValue {
 public:
  enum class Type { Integer, Number, Flag, Text };

  EventValue() = default;  // the empty text
  template <std::integral T>
  requires(!std::same_as<T, bool>) EventValue(T v) : type_(Type::Integer), integer_(static_cast<std::int64_t>(v)) {}
  EventValue(double v) : type_(Type::Number), number_(v) {}
  EventValue(float v);  // as the shortest decimal that reads back as the float: 0.6, not 0.60000002
  EventValue(bool v) : type_(Type::Flag), flag_(v) {}
  EventValue(const char* v) : text_(v) {}
  EventValue(std::string v) : text_(std::move(v)) {}
  EventValue(std::string_view v) : text_(v) {}

  Type type() const { return type_; }
  std::int64_t integer() const { return integer_; }  // 0 unless an integer
  double number() const;                             // an integer or a number as a double, else 0
  bool flag() const { return flag_; }                // false unless a flag
  const std::string& text() const { return text_; }  // empty unless a text
  std::string toText() const;                        // 23, 0.6, true, or the text itself

  bool operator==(const EventValue& o) const;  // of the same type and value: 23 is not "23"
  friend std::ostream& operator<<(std::ostream& out, const EventValue& v);  // 23, 0.6, true, "text"

 private:
  Type type_ = Type::Text;
  std::int64_t integer_ = 0;
  double number_ = 0.0;
  bool flag_ = false;
  std::string text_;
};

using EventFields = std::vector<std::pair<std::string, EventValue>>;

// One thing that happened in a run: a scene loaded, a panel shown, a knock-out, coins paid ...
struct Event {
  std::uint64_t frame = 0;
  double time = 0.0;  // game time
  std::string kind;
  EventFields fields;  // name, value, in the order recorded

  bool has(std::string_view name) const;
  const EventValue& value(std::string_view name) const;  // the empty text when the event has no such field
  std::string field(std::string_view name) const;        // the value as text; empty when missing
};

// Keeps every event (a headless run reports them all), or with setKeep the most recent only,
// for a game that runs for hours with no report to write.
class EventLog {
 public:
  void attach(const Time* time) { time_ = time; }
  const Time* attached() const { return time_; }
  void record(std::string kind, EventFields fields = {});
  void setKeep(std::size_t events);  // 0: every one
  const std::deque<Event>& events() const { return events_; }
  std::vector<Event> ofKind(std::string_view kind) const;
  void clear() { events_.clear(); }

 private:
  const Time* time_ = nullptr;
  std::size_t keep_ = 0;
  std::deque<Event> events_;
};

}  // namespace crowdrun
