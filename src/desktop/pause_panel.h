// the pause panel: what the window shows over a game it holds still (Escape, or the window losing
// focus), with the way back into it, the sound and vibration switches and quitting
#pragma once

#include <string>
#include <vector>

#include "desktop/advert_overlay.h"

namespace crowdrun {

class UiTheme;

class PausePanel {
 public:
  enum class Choice { None, Resume, Sound, Vibration, Quit };
  // What the switches show: whether sound and vibration are on now.
  struct Switches {
    bool sound = true;
    bool vibration = true;
  };

  // The buttons, in order, with their labels for the switches as they are.
  static std::vector<std::pair<Choice, std::string>> buttons(Switches now);
  // Inside an ImGui frame, over `screen` (window points): a dimmed game under a card with the
  // buttons. What the player pressed, Choice::None until they do.
  Choice draw(ScreenRect screen, Switches now, const UiTheme* theme);
  // Where each button was drawn last (window points), in the order of buttons().
  const std::vector<ScreenRect>& buttonRects() const { return rects_; }

 private:
  std::vector<ScreenRect> rects_;
};

}  // namespace crowdrun
