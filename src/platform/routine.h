// timed routines: C++20 coroutines that wait in game time, real time, a frame, or the frame's end
//
// A routine is written as a member function returning Routine:
//
//   Routine platorm::shieldoff() {
//     co_await waitSeconds(10.0f);
//     shield = false;
//   }
//
// and started through its behaviour (`startRoutine("shieldoff", shieldoff())`), which runs
// it up to its first wait inside the call. Take parameters by value: a routine outlives the
// statement that started it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/live_counts.h"

namespace crowdrun {

class Behaviour;
struct Time;

enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0.0;
    [[no_unique_address]] LiveCounted<LiveKind::Routine> counted;

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// What a routine awaits. Each one records itself in the routine's promise; the scheduler
// turns it into a resume time when the step returns.
struct Wait {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = kind;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

inline Wait waitSeconds(double s) { return {WaitKind::GameSeconds, s}; }      // frozen at time scale 0
inline Wait waitRealSeconds(double s) { return {WaitKind::RealSeconds, s}; }  // runs on at time scale 0
inline Wait nextFrame() { return {WaitKind::NextFrame, 0.0}; }
inline Wait waitEndOfFrame() { return {WaitKind::EndOfFrame, 0.0}; }

// All routines of one scene. Resumes are driven by the frame loop; a routine belongs to a
// behaviour and dies with it.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait; returns false when it finished in that step.
  bool start(const Behaviour* owner, std::string name, Routine routine);
  void stop(const Behaviour* owner, std::string_view name);  // every routine of that name
  void stopAll(const Behaviour* owner);
  bool running(const Behaviour* owner, std::string_view name) const;
  std::size_t alive() const;

  void resumeTimed();       // after the frame ticks: game-time, real-time and next-frame waits
  void resumeEndOfFrame();  // after the late ticks
  void clear();             // the scene is going away

 private:
  struct Entry {
    Routine::Handle handle;
    const Behaviour* owner;
    std::string name;
    WaitKind kind;
    double until;
    std::uint64_t sinceFrame;
    bool dead;
  };
  void step(std::size_t index);
  void arm(std::size_t index);
  void sweep();

  const Time& time_;
  std::vector<Entry> entries_;
  int depth_ = 0;  // resume passes in progress; sweeping waits for them
  bool dirty_ = false;
};

}  // namespace crowdrun
