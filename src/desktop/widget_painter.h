// the scene's interface drawn with Dear ImGui: panels, pictures, labels, gauges and buttons,
// each where its widget places it
#pragma once

#include <vector>

#include <imgui.h>

#include "desktop/advert_overlay.h"
#include "desktop/pointer_router.h"
#include "desktop/screen_fit.h"
#include "desktop/ui_theme.h"
#include "desktop/widget_layout.h"
#include "platform/components.h"

namespace crowdrun {

class GameObject;
class Scene;

class WidgetPainter {
 public:
  explicit WidgetPainter(const UiTheme& theme) : theme_(theme) {}

  // Draws every active widget of the scene onto `list` (in window points, through `fit`), with
  // `held` drawn pressed. Returns the buttons as drawn, topmost last, for the next presses.
  // `seconds` of real time move what is animated (the hint's hand). A plain panel or picture wholly
  // under `hidden` (window points), which something opaque covers afterwards, is left out.
  std::vector<ButtonZone> draw(const Scene& scene, const ScreenFit& fit, const GameObject* held, ImDrawList& list,
                               double seconds = 0.0, ScreenRect hidden = {});

  // A new scene: what was noted of the old one's interface is not used.
  void forgetScene() { layout_.forget(); }

  // A panel with a backdrop and buttons of its own takes every press while it is open.
  static bool modal(const GameObject& o);

  // A label centred on `centre`, shrunk to fit `maxWidth`, with a dark outline on light text.
  void text(ImDrawList& list, const char* text, ImVec2 centre, float pixels, Colour colour, float maxWidth) const;

 private:
  struct Box {
    ImVec2 min, max;  // window points, y down
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
  };
  Box box(const PixelRect& r) const;
  float rounding(const Box& b) const;
  void panel(ImDrawList& list, const Box& b, Colour colour) const;
  void slider(ImDrawList& list, const Box& b, const Slider& s) const;
  void button(ImDrawList& list, const Box& b, const GameObject& o, bool pressed) const;
  void icon(ImDrawList& list, const std::string& picture, const Box& b, Colour on) const;
  // The picture "hand": a finger that presses and drags from side to side.
  void hand(ImDrawList& list, const Box& b, double seconds) const;

  const UiTheme& theme_;
  ScreenFit fit_;
  WidgetLayout layout_;
};

}  // namespace crowdrun
