// diagnostic log and the run's event record (what a headless report lists)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crowdrun {

struct Time;

class Log {
 public:
  struct Line {
    std::uint64_t frame;
    std::string text;
  };
  void attach(const Time* time) { time_ = time; }
  void write(std::string_view text);
  void setEcho(bool echo) { echo_ = echo; }  // also print to standard error
  const std::vector<Line>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  const Time* time_ = nullptr;
  bool echo_ = false;
  std::vector<Line> lines_;
};

// One thing that happened in a run: a scene loaded, a panel shown, a knock-out, coins paid ...
struct Event {
  std::uint64_t frame = 0;
  double time = 0.0;  // game time
  std::string kind;
  std::vector<std::pair<std::string, std::string>> fields;  // name, value as text

  std::string field(std::string_view name) const;
};

class EventLog {
 public:
  void attach(const Time* time) { time_ = time; }
  void record(std::string kind, std::vector<std::pair<std::string, std::string>> fields = {});
  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> ofKind(std::string_view kind) const;
  void clear() { events_.clear(); }

 private:
  const Time* time_ = nullptr;
  std::vector<Event> events_;
};

}  // namespace crowdrun
