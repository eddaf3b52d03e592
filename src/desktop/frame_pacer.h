// frame pacing: one game frame per 1/60 s of real time, never faster; a late machine slows the
// game down instead of skipping frames
#pragma once

#include <functional>

namespace crowdrun {

class FramePacer {
 public:
  using Clock = std::function<double()>;      // seconds, steadily increasing
  using Sleep = std::function<void(double)>;  // waits about that many seconds

  // The system's steady clock and a sleep that wakes close to its deadline.
  explicit FramePacer(double period = 1.0 / 60.0);
  FramePacer(double period, Clock clock, Sleep sleep);

  // Called once a frame has been presented: waits for that frame's deadline. A frame that ran
  // late keeps at most one period of debt, so a stall is never followed by a burst of frames.
  void wait();

  double period() const { return period_; }
  // Real seconds between the last two returns from wait(): what the player saw.
  double lastInterval() const { return lastInterval_; }

 private:
  double period_;
  Clock clock_;
  Sleep sleep_;
  bool started_ = false;
  double deadline_ = 0.0;
  double lastReturn_ = 0.0;
  double lastInterval_ = 0.0;
};

}  // namespace crowdrun
