// the scene's interface drawn with Dear ImGui: panels, pictures, labels, gauges and buttons,
// each where its widget places it
#pragma once

#include <vector>

#include <imgui.h>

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
  std::vector<ButtonZone> draw(const Scene& scene, const ScreenFit& fit, const GameObject* held, ImDrawList& list);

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

  const UiTheme& theme_;
  ScreenFit fit_;
};

}  // namespace crowdrun
