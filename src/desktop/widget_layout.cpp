// interface layout: turns each widget's anchor, size and offset into a rectangle on the screen
#include "desktop/widget_layout.h"

#include "platform/scene.h"

namespace crowdrun {

namespace {

bool shown(const GameObject& o) { return o.activeSelf() && !o.destroyRequested(); }

void walk(GameObject& o, const PixelRect& parent, int depth, std::vector<PlacedWidget>& out) {
  if (!shown(o)) return;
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

bool WidgetLayout::stillSo(const Scene& scene) const {
  if (!of_.same(scene)) return false;
  // An object moved from one parent to another, or to another place among its siblings, is a
  // change of children on both sides; one of them is noted if it leads to a widget.
  for (const Step& s : steps_)
    if (s.object->childrenChanges() != s.children) return false;
  return true;
}

bool WidgetLayout::note(GameObject& o, const PixelRect& parent, int depth) {
  // The walk of layout(), noting each object on it that is or holds a widget.
  if (!shown(o)) return false;
  const std::size_t at = steps_.size();
  steps_.push_back({&o, 0, o.childrenChanges()});
  PixelRect inner = parent;
  int childDepth = depth;
  bool any = false;
  if (const Widget* w = o.get<Widget>()) {
    inner = place(*w, parent);
    placed_.push_back({&o, inner, depth});
    childDepth = depth + 1;
    any = true;
  }
  for (GameObject* c : o.children()) any = note(*c, inner, childDepth) || any;
  if (!any) {
    steps_.resize(at);
    return false;
  }
  steps_[at].end = steps_.size();
  return true;
}

void WidgetLayout::note(const Scene& scene, Vec2 screen) {
  steps_.clear();
  placed_.clear();
  of_.take(scene);
  const PixelRect whole{Vec2{0.0f}, screen};
  for (const auto& o : scene.objects())
    if (!o->parent()) note(*o, whole, 0);
}

const std::vector<PlacedWidget>& WidgetLayout::update(const Scene& scene, Vec2 screen) {
  if (!stillSo(scene)) {
    note(scene, screen);
    return placed_;
  }
  // Widgets move and resize from frame to frame: every rectangle is placed again. An object
  // asked to be destroyed drops out with its subtree, as in the walk.
  placed_.clear();
  inner_.resize(steps_.size());
  depth_.resize(steps_.size());
  const PixelRect whole{Vec2{0.0f}, screen};
  std::vector<std::size_t>& open = open_;
  open.clear();
  for (std::size_t i = 0; i < steps_.size();) {
    const Step& s = steps_[i];
    while (!open.empty() && i >= steps_[open.back()].end) open.pop_back();
    if (!shown(*s.object)) {
      i = s.end;
      continue;
    }
    const PixelRect& parent = open.empty() ? whole : inner_[open.back()];
    const int depth = open.empty() ? 0 : depth_[open.back()];
    inner_[i] = parent;
    depth_[i] = depth;
    if (const Widget* w = s.object->get<Widget>()) {
      inner_[i] = place(*w, parent);
      placed_.push_back({s.object, inner_[i], depth});
      depth_[i] = depth + 1;
    }
    open.push_back(i);
    ++i;
  }
  return placed_;
}

}  // namespace crowdrun
