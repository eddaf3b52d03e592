// quiet standard error: keeps what libraries print on the terminal (a sound system's chatter when
// there is no sound card, a display library's complaint) off it while they start
#pragma once

namespace crowdrun {

// While one lives, whatever is written to file descriptor 2 goes nowhere; it puts standard error
// back when it goes. Our own messages are written after, from what the libraries returned.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace crowdrun
