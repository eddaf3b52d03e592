// where the phone-shaped game screen sits inside a window of any size: scaled to fit, centred
#pragma once

#include "platform/math.h"

namespace crowdrun {

// Window points have their origin at the top-left corner with y down (as SDL reports them);
// game pixels are those of the 720 x 1280 screen the game sees, origin bottom-left, y up.
struct ScreenFit {
  Vec2 window{720.0f, 1280.0f};
  Vec2 game{720.0f, 1280.0f};
  float scale = 1.0f;  // window points per game pixel
  Vec2 origin{0.0f};   // top-left corner of the game screen, in window points

  static ScreenFit fit(Vec2 window, Vec2 game = Vec2{720.0f, 1280.0f});

  Vec2 toGame(Vec2 windowPoint) const;
  Vec2 toWindow(Vec2 gamePixel) const;
  bool contains(Vec2 windowPoint) const;  // the point lies on the game screen
  Vec2 clampToGame(Vec2 gamePixel) const;
  Vec2 size() const { return game * scale; }  // the game screen's size in window points
};

}  // namespace crowdrun
