// interface layout: turns each widget's anchor, size and offset into a rectangle on the screen
#include "desktop/widget_layout.h"

#include "platform/scene.h"

namespace crowdrun {

namespace {

void walk(GameObject& o, const PixelRect& parent, int depth, std::vector<PlacedWidget>& out) {
  if (!o.activeSelf() || o.destroyRequested()) return;
  PixelRect inner = parent;
  int childDepth = depth;
  if (const Widget* w = o.get<Widget>()) {
    inner = WidgetLayout::place(*w, parent);
    out.push_back({&o, inner, depth});
    childDepth = depth + 1;
  }
  for (GameObject* c : o.children()) walk(*c, inner, childDepth, out);
}

}  // namespace

PixelRect WidgetLayout::place(const Widget& w, const PixelRect& parent) {
  const Vec2 ps = parent.size();
  const Vec2 centre = parent.min + w.anchor * ps + w.offset;
  const Vec2 half = glm::abs(w.size * ps) * 0.5f;
  return {centre - half, centre + half};
}

std::vector<PlacedWidget> WidgetLayout::layout(const Scene& scene, Vec2 screen) {
  std::vector<PlacedWidget> out;
  const PixelRect whole{Vec2{0.0f}, screen};
  for (const auto& o : scene.objects())
    if (!o->parent()) walk(*o, whole, 0, out);
  return out;
}

}  // namespace crowdrun
