// interface layout: turns each widget's anchor, size and offset into a rectangle on the screen
#pragma once

#include <vector>

#include "platform/math.h"

namespace crowdrun {

class GameObject;
class Scene;
struct Widget;

// A rectangle in game pixels: origin bottom-left, y up.
struct PixelRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  Vec2 size() const { return max - min; }
  Vec2 centre() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

struct PlacedWidget {
  GameObject* object = nullptr;
  PixelRect rect;
  int depth = 0;  // widgets above it in the hierarchy
};

class WidgetLayout {
 public:
  // A widget's centre sits at `anchor` (fractions of the parent rectangle, 0,0 bottom-left) moved
  // by `offset` pixels; its size is `size` times the parent's.
  static PixelRect place(const Widget& widget, const PixelRect& parent);

  // Every widget on an active object, in drawing order (parents before their children, siblings
  // in order), placed in its nearest widget ancestor's rectangle, or in the screen's.
  static std::vector<PlacedWidget> layout(const Scene& scene, Vec2 screen);
};

}  // namespace crowdrun
