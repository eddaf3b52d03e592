// diagnostic log and the run's event record (what a headless report lists)
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crowdrun {

struct Time;

// Keeps the most recent lines only, so a game left running for hours does not grow; whoever
// needs every line of a run (the headless report) attaches a sink that sees each one. The lines
// live in a ring whose slots are made once and written over, so a line takes no new memory.
class Log {
 public:
  struct Line {
    std::uint64_t frame;
    std::string text;
  };
  static constexpr std::size_t kDefaultKeep = 512;

  // The kept lines, oldest first.
  class Lines {
   public:
    class Iterator {
     public:
      using value_type = Line;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      Iterator(const Lines* lines, std::size_t i) : lines_(lines), i_(i) {}
      const Line& operator*() const { return (*lines_)[i_]; }
      const Line* operator->() const { return &(*lines_)[i_]; }
      Iterator& operator++() {
        ++i_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator was = *this;
        ++i_;
        return was;
      }
      bool operator==(const Iterator& o) const { return i_ == o.i_; }

     private:
      const Lines* lines_ = nullptr;
      std::size_t i_ = 0;
    };
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Line& operator[](std::size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
    const Line& front() const { return (*this)[0]; }
    const Line& back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

   private:
    friend class Log;
    std::vector<Line> slots_;  // as many as the log keeps, made at its first line, then written over
    std::size_t first_ = 0, count_ = 0;
  };

  void attach(const Time* time) { time_ = time; }
  void write(std::string_view text);
  void setEcho(bool echo) { echo_ = echo; }  // also print to standard error
  void setSink(std::function<void(const Line&)> sink) { sink_ = std::move(sink); }
  void setKeep(std::size_t lines);  // at least 1
  std::size_t keep() const { return keep_; }
  const Lines& lines() const { return lines_; }       // the most recent, oldest first
  std::uint64_t written() const { return written_; }  // every line since the start
  bool contains(std::string_view text) const;
  void clear() { lines_.first_ = lines_.count_ = 0; }

 private:
  const Time* time_ = nullptr;
  bool echo_ = false;
  std::size_t keep_ = kDefaultKeep;
  std::uint64_t written_ = 0;
  std::function<void(const Line&)> sink_;
  Lines lines_;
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

// A field as a behaviour hands it to EventLog::record: its name and value are looked at, not
// kept, so recording copies nothing to the heap (`{"cause", cause()}`, `{"left", left}`).
class EventArg {
 public:
  template <std::integral T>
  requires(!std::same_as<T, bool>) EventArg(std::string_view name, T v)
      : name_(name), type_(EventValue::Type::Integer), integer_(static_cast<std::int64_t>(v)) {}
  EventArg(std::string_view name, double v) : name_(name), type_(EventValue::Type::Number), number_(v) {}
  EventArg(std::string_view name, float v)
      : name_(name), type_(EventValue::Type::Number), number_(EventValue(v).number()) {}
  EventArg(std::string_view name, bool v) : name_(name), type_(EventValue::Type::Flag), flag_(v) {}
  EventArg(std::string_view name, const char* v) : name_(name), text_(v) {}
  EventArg(std::string_view name, std::string_view v) : name_(name), text_(v) {}
  EventArg(std::string_view name, const std::string& v) : name_(name), text_(v) {}
  EventArg(std::string_view name, const EventValue& v)
      : name_(name), type_(v.type()), integer_(v.integer()), number_(v.number()), flag_(v.flag()), text_(v.text()) {}

 private:
  friend class EventLog;
  std::string_view name_;
  EventValue::Type type_ = EventValue::Type::Text;
  std::int64_t integer_ = 0;
  double number_ = 0.0;
  bool flag_ = false;
  std::string_view text_;
};

// Keeps every event (a headless run reports them all), or with setKeep the most recent only,
// for a game that runs for hours with no report to write. An event is written into storage the
// log keeps and reuses (its texts side by side in one buffer), and turned into an Event only
// when the events are read, so recording one in a frame takes nothing from the heap once the
// storage has grown to what the run records.
class EventLog {
 public:
  void attach(const Time* time) { time_ = time; }
  const Time* attached() const { return time_; }
  void record(std::string_view kind, std::initializer_list<EventArg> fields);
  void record(std::string_view kind, const EventFields& fields = {});
  void setKeep(std::size_t events);  // 0: every one
  // Room for this many more events of this many fields and text bytes before the storage grows.
  void reserve(std::size_t events, std::size_t fields, std::size_t textBytes);
  const std::deque<Event>& events() const {
    if (!stored_.empty()) settle();
    return events_;
  }
  std::vector<Event> ofKind(std::string_view kind) const;
  void clear();

 private:
  // Offsets into text_ (texts go in whole, in the order recorded).
  struct Text {
    std::uint32_t at = 0, size = 0;
  };
  struct StoredField {
    Text name, text;
    EventValue::Type type = EventValue::Type::Text;
    std::int64_t integer = 0;
    double number = 0.0;
    bool flag = false;
  };
  struct Stored {
    std::uint64_t frame = 0;
    double time = 0.0;
    Text kind;
    std::uint32_t firstField = 0, fieldCount = 0;
  };
  Text keepText(std::string_view text);
  void begin(std::string_view kind, std::size_t fieldCount);
  void add(std::string_view name, const EventArg& value);
  void end();
  std::string_view textOf(Text t) const { return {text_.data() + t.at, t.size}; }
  void settle() const;   // turns the stored events into Events
  void dropOldStored();  // keeps the storage of a bounded log from growing

  const Time* time_ = nullptr;
  std::size_t keep_ = 0;
  mutable std::vector<Stored> stored_;
  mutable std::vector<StoredField> storedFields_;
  mutable std::string text_;
  mutable std::deque<Event> events_;
};

}  // namespace crowdrun
