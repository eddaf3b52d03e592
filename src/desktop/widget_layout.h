// interface layout: turns each widget's anchor, size and offset into a rectangle on the screen
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/scene_mark.h"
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

  // The same, frame after frame: the objects that lead to a widget are noted, and only they are
  // walked while the scene neither makes, destroys, shows nor hides an object and none of them
  // gains, loses or reorders a child. The rest of the scene (a crowd of thousands) is not walked
  // every frame. The result lasts until the next call.
  const std::vector<PlacedWidget>& update(const Scene& scene, Vec2 screen);
  // A new scene: nothing noted of the old one is used.
  void forget() { of_.clear(); }

 private:
  // An object on the way to a widget, in the order the walk meets them.
  struct Step {
    GameObject* object = nullptr;
    std::size_t end = 0;         // the step after its subtree
    std::uint64_t children = 0;  // its count of changes to its children, when noted
  };
  bool stillSo(const Scene& scene) const;
  void note(const Scene& scene, Vec2 screen);
  bool note(GameObject& o, const PixelRect& parent, int depth);

  std::vector<Step> steps_;
  std::vector<PlacedWidget> placed_;
  std::vector<PixelRect> inner_;   // per step, while walking: what its children are placed in
  std::vector<int> depth_;         // per step, while walking: the depth of its children
  std::vector<std::size_t> open_;  // while walking: the steps whose subtree it is in
  SceneMark of_;                   // the scene as it was when they were noted
};

}  // namespace crowdrun
