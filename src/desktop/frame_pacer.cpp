// frame pacing: one game frame per 1/60 s of real time, never faster; a late machine slows the
// game down instead of skipping frames
#include "desktop/frame_pacer.h"

#include <cassert>
#include <chrono>
#include <thread>

namespace crowdrun {

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps most of the way, then yields until the deadline: plain sleeps overshoot by up to a
// millisecond, which is 6 % of a frame.
void preciseSleep(double seconds) {
  const double until = steadySeconds() + seconds;
  if (seconds > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 0.0015));
  while (steadySeconds() < until) std::this_thread::yield();
}

}  // namespace

FramePacer::FramePacer(double period) : FramePacer(period, steadySeconds, preciseSleep) {}

FramePacer::FramePacer(double period, Clock clock, Sleep sleep)
    : period_(period), clock_(std::move(clock)), sleep_(std::move(sleep)) {
  assert(period_ > 0.0 && "a frame lasts some time");
  assert(clock_ && sleep_ && "the pacer needs a clock and a way to sleep");
}

void FramePacer::wait() {
  double now = clock_();
  if (!started_) {
    // The first frame sets the beat.
    started_ = true;
    deadline_ = now + period_;
    lastReturn_ = now;
    return;
  }
  while (now < deadline_) {  // a sleep that wakes early sleeps again
    sleep_(deadline_ - now);
    now = clock_();
  }
  deadline_ += period_;
  if (now > deadline_) deadline_ = now + period_;  // more than a frame behind: forget the debt
  lastInterval_ = now - lastReturn_;
  lastReturn_ = now;
}

}  // namespace crowdrun
