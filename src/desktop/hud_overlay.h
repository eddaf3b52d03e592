// the heads-up display over the running game: the crowd's size in a bubble above it with the
// members that join or are lost, the level with the run's progress and the coin total counting
// up; it only reads the scene and the store
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "desktop/screen_fit.h"
#include "platform/math.h"

namespace crowdrun {

class GameObject;
class Scene;
class WidgetPainter;

class HudOverlay {
 public:
  static constexpr float kPopupSeconds = 1.1f;   // a "+N" rises and fades this long
  static constexpr float kMergeSeconds = 0.35f;  // changes this close together add up in one popup
  static constexpr float kCountUpSeconds = 0.8f;
  static constexpr float kBubbleHeight = 0.2f;  // world units above the crowd's tallest head
  static constexpr float kBubbleLift = 44.0f;   // and game pixels above that

  struct Popup {
    int amount = 0;  // members joined (> 0) or lost (< 0)
    float age = 0.0f;
  };
  struct Spark {
    Vec2 position{0.0f}, velocity{0.0f};  // game pixels, y up
    float age = 0.0f;
  };
  // What the display shows this frame, in game pixels from the bottom-left.
  struct Shown {
    bool visible = false;  // a game scene is up (not the splash)
    bool bubble = false;   // the crowd is on the screen under a camera
    int crowd = 0;
    Vec2 bubbleAt{0.0f};
    float bubblePop = 0.0f;  // 1 just after a join, fading to 0
    int level = 1;
    float progress = 0.0f;  // 0 at the start, 1 at the arena
    bool levelBar = true;   // hidden while the battle's gauges are up and at the end
    int coins = 0;          // the total as counted up so far
    int coinTarget = 0;     // what the store holds
  };

  // Follows the scene and the store for `dt` seconds of real time (a new scene starts afresh).
  void update(const Scene& scene, float dt, std::uint64_t sceneLoads);
  // Draws it onto `list` in window points through `fit`.
  void draw(const ScreenFit& fit, const WidgetPainter& painter, ImDrawList& list) const;

  const Shown& shown() const { return shown_; }
  const std::vector<Popup>& popups() const { return popups_; }

  // The crowd members the display counts: the active children of the crowd's parent object, with
  // where the frontmost stands and the height of the tallest head.
  static int crowdSize(const Scene& scene, Vec3* front = nullptr, float* top = nullptr);

 private:
  void popUp(int amount);

  std::uint64_t loads_ = ~std::uint64_t{0};
  int lastCrowd_ = -1;
  float startZ_ = 0.0f;
  float shownCoins_ = 0.0f;
  float countRate_ = 0.0f;  // coins per second while counting up
  std::vector<Popup> popups_;
  std::vector<Spark> sparks_;
  std::uint32_t sparkSeed_ = 7;
  Shown shown_;
};

}  // namespace crowdrun
