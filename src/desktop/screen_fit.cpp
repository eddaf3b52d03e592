// where the phone-shaped game screen sits inside a window of any size: scaled to fit, centred
#include "desktop/screen_fit.h"

#include <algorithm>
#include <cassert>

namespace crowdrun {

ScreenFit ScreenFit::fit(Vec2 window, Vec2 game) {
  assert(game.x > 0.0f && game.y > 0.0f && "the game screen has a size");
  ScreenFit f;
  f.window = glm::max(window, Vec2{1.0f});
  f.game = game;
  f.scale = std::min(f.window.x / game.x, f.window.y / game.y);
  f.origin = (f.window - game * f.scale) * 0.5f;
  return f;
}

Vec2 ScreenFit::toGame(Vec2 p) const {
  const Vec2 local = (p - origin) / scale;
  return {local.x, game.y - local.y};
}

Vec2 ScreenFit::toWindow(Vec2 g) const { return origin + Vec2{g.x, game.y - g.y} * scale; }

bool ScreenFit::contains(Vec2 p) const {
  const Vec2 g = toGame(p);
  return g.x >= 0.0f && g.y >= 0.0f && g.x <= game.x && g.y <= game.y;
}

Vec2 ScreenFit::clampToGame(Vec2 g) const { return glm::clamp(g, Vec2{0.0f}, game); }

}  // namespace crowdrun
