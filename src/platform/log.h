// diagnostic log and the run's event record (what a headless report lists)
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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

// One thing that happened in a run: a scene loaded, a panel shown, a knock-out, coins paid ...
struct Event {
  std::uint64_t frame = 0;
  double time = 0.0;  // game time
  std::string kind;
  std::vector<std::pair<std::string, std::string>> fields;  // name, value as text

  std::string field(std::string_view name) const;
};

// Keeps every event (a headless run reports them all), or with setKeep the most recent only,
// for a game that runs for hours with no report to write.
class EventLog {
 public:
  void attach(const Time* time) { time_ = time; }
  const Time* attached() const { return time_; }
  void record(std::string kind, std::vector<std::pair<std::string, std::string>> fields = {});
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
