// the scene's interface drawn with Dear ImGui: panels, pictures, labels, gauges and buttons,
// each where its widget places it
#include "desktop/widget_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/scene.h"

namespace crowdrun {

namespace {

// Turns the scene's placed widgets into ImGui shapes and returns the zones where presses count.
// draw stores the fit, takes the widgets from layout_ with parents before children, converts each
// rectangle to window coordinates through box, and hands it to the drawing methods. A button is
// drawn whole by button; other widgets are built up from background, picture, gauge and text, in
// that order. box, rounding and several drawing methods read fit_, so it must be set before they
// run.
Colour darker(Colour c, float f) { return Colour{Vec3(c) * f, c.w}; }
Colour lighter(Colour c, float f) { return Colour{glm::mix(Vec3(c), Vec3{1.0f}, f), c.w}; }
// Moves the colour three quarters of the way to its own grey, then darkens and fades it. Pure
// green, with luminance 0.715, becomes about (0.46, 0.67, 0.46) with alpha 0.7.
Colour greyed(Colour c) {
  const float l = UiTheme::luminance(c);
  return Colour{glm::mix(Vec3(c), Vec3{l}, 0.75f) * 0.85f, c.w * 0.7f};
}

// Dark ink on light faces, white on the rest.
Colour inkOn(Colour face) { return UiTheme::luminance(face) > 0.65f ? Colour{0.15f, 0.15f, 0.2f, 1.0f} : Colour{1.0f}; }

// Case matters, and the part may stand anywhere in the name.
bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Searches below `o`, not `o` itself. An inactive child ends the search of its branch, while a
// button that is not interactable still counts.
bool hasButton(const GameObject& o) {
  for (const GameObject* c : o.children())
    if (c->activeInHierarchy() && (c->get<Button>() || hasButton(*c))) return true;
  return false;
}

}  // namespace

// All the conditions must hold: a panel with a background alpha of 0.4, or one without an active
// button beneath it, leaves the widgets and the game under it within reach.
bool WidgetPainter::modal(const GameObject& o) {
  const Widget* w = o.get<Widget>();
  return o.isPanel() && w && w->background.w >= 0.5f && hasButton(o);
}

WidgetPainter::Box WidgetPainter::box(const PixelRect& r) const {
  const Vec2 tl = fit_.toWindow({r.min.x, r.max.y});
  const Vec2 br = fit_.toWindow({r.max.x, r.min.y});
  return {ImVec2(tl.x, tl.y), ImVec2(br.x, br.y)};
}

float WidgetPainter::rounding(const Box& b) const {
  // Full-width bands (fog, panels edge to edge) keep square corners.
  if (b.width() >= fit_.size().x * 0.99f) return 0.0f;
  // The 30% limit keeps small boxes from turning into pills: at scale 1, a 100 x 40 box gets 12
  // rather than 18.
  return std::min(18.0f * fit_.scale, 0.3f * std::min(b.width(), b.height()));
}

// Draws `str` centred on a point, line by line, shrunk to fit `maxWidth`; zero there means no
// limit. Light text gets a shadow and an outline, dark text is drawn plain.
void WidgetPainter::text(ImDrawList& list, const char* str, ImVec2 centre, float pixels, Colour colour,
                         float maxWidth) const {
  if (!str || !*str || pixels <= 0.5f || colour.w <= 0.0f) return;
  ImFont* font = theme_.font(pixels);
  ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, str);
  if (maxWidth > 0.0f && size.x > maxWidth) {
    // Text 300 wide at 40 pixels with 150 to spare drops to 20. The smaller height may call for
    // another font, whose widths differ slightly, hence the second measuring.
    pixels *= maxWidth / size.x;
    font = theme_.font(pixels);
    size = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, str);
  }
  const bool light = UiTheme::luminance(colour) > 0.45f;
  const float edge = std::max(1.0f, pixels / 18.0f);
  const ImU32 main = UiTheme::colour(colour);
  // The outline fades along with the text: at a text alpha of 0.5, an outline of 0.85 becomes
  // 0.425.
  const ImU32 shade = UiTheme::colour(Colour{Vec3(theme_.outline), theme_.outline.w * colour.w});
  // Each line centred on its own.
  float y = centre.y - size.y * 0.5f;
  const std::string all(str);
  std::size_t from = 0;
  // For "A\nBC" the lines start at 0 and 2, then `from` becomes 5, past the size of 4, and the
  // loop ends. The min turns a failed find into the end of the string.
  while (from <= all.size()) {
    const std::size_t to = std::min(all.find('\n', from), all.size());
    const std::string line = all.substr(from, to - from);
    const ImVec2 ls = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, line.c_str());
    // Whole pixels keep the letters from blurring.
    const ImVec2 at(std::round(centre.x - ls.x * 0.5f), std::round(y));
    if (light) {
      list.AddText(font, pixels, ImVec2(at.x, at.y + edge * 1.6f), shade, line.c_str());  // drop shadow
      // Eight copies, an eighth of a turn apart, make the outline. With the shadow and the text
      // itself, a light line costs ten AddText calls.
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398f;
        list.AddText(font, pixels, ImVec2(at.x + std::cos(a) * edge, at.y + std::sin(a) * edge), shade, line.c_str());
      }
    }
    list.AddText(font, pixels, at, main, line.c_str());
    // ImGui's measured height is also one `pixels` per line, so the block stays centred on
    // `centre`.
    y += pixels;
    from = to + 1;
  }
}

// Fills the box, then adds a faint rim if the corners are round and the box is tall enough. Bands
// across the full width have a rounding of zero and so get no rim. The rim's alpha follows the
// fill's, so both fade together.
void WidgetPainter::panel(ImDrawList& list, const Box& b, Colour c) const {
  if (c.w <= 0.0f) return;
  const float r = rounding(b);
  list.AddRectFilled(b.min, b.max, UiTheme::colour(c), r);
  if (r > 0.0f && b.height() > 60.0f * fit_.scale)
    list.AddRect(b.min, b.max, UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.18f * c.w}), r, 0, 2.0f * fit_.scale);
}

void WidgetPainter::slider(ImDrawList& list, const Box& b, const Slider& s) const {
  const float span = s.maxValue - s.minValue;
  // An empty range counts as an empty gauge instead of dividing by zero. A value of 20 in 0..50
  // gives 0.4, and values outside the range are clamped to its ends.
  const float t = span != 0.0f ? std::clamp((s.value - s.minValue) / span, 0.0f, 1.0f) : 0.0f;
  const float r = b.height() * 0.5f;
  list.AddRectFilled(b.min, b.max, UiTheme::colour(theme_.sliderTrack), r);
  if (t > 0.0f) {
    const float pad = std::max(2.0f, b.height() * 0.12f);
    const ImVec2 lo(b.min.x + pad, b.min.y + pad);
    // Any value above the minimum shows at least one pixel of fill.
    const ImVec2 hi(std::max(lo.x + 1.0f, b.min.x + pad + (b.width() - 2.0f * pad) * t), b.max.y - pad);
    // Taking the padding off the track's radius keeps the two curves parallel; half the fill's
    // width caps it while the fill is short.
    const float fr = std::min(r - pad, (hi.x - lo.x) * 0.5f);
    list.AddRectFilled(lo, hi, UiTheme::colour(s.fill), fr);
    // A glossy band along the top half.
    const ImVec2 glossHi(hi.x, lo.y + (hi.y - lo.y) * 0.45f);
    list.AddRectFilled(ImVec2(lo.x + fr * 0.5f, lo.y + 1.0f),
                       ImVec2(std::max(lo.x + fr * 0.5f, hi.x - fr * 0.5f), glossHi.y),
                       UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.25f}), fr * 0.5f);
  }
  list.AddRect(b.min, b.max, UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.85f}), r, 0, std::max(1.5f, 2.0f * fit_.scale));
  // A gauge that counts (a team's members, a giant's strength) shows what is left, rounded up.
  if (s.maxValue > 1.0f) {
    // 2.3 shows as 3, while the small subtraction keeps a rounding error such as 3.0004 from
    // showing as 4.
    const int left = static_cast<int>(std::ceil(s.value - 0.001f));
    const std::string n = std::to_string(std::max(left, 0));
    text(list, n.c_str(), b.centre(), std::max(b.height() * 1.1f, 14.0f), Colour{1.0f}, 0.0f);
  }
}

void WidgetPainter::hand(ImDrawList& list, const Box& b, double seconds) const {
  // Holds, then drags left and right and back, over and over.
  constexpr double kCycle = 2.4;
  // Reduced to 0..1 while still a double, so the motion stays smooth however large `seconds`
  // grows.
  const double t = std::fmod(seconds, kCycle) / kCycle;
  // The sine starts in the middle, is furthest right at 0.6 seconds and furthest left at 1.8.
  const float sway = static_cast<float>(std::sin(t * 6.283185307179586));
  const float s = std::min(b.width(), b.height());
  // The ring travels 0.3 of the width to either side, just short of the track's ends at 0.32 and
  // the arrows from 0.36 on.
  const ImVec2 c(b.centre().x + sway * b.width() * 0.3f, b.centre().y);
  const ImU32 skin = UiTheme::colour(Colour{1.0f, 0.87f, 0.74f, 1.0f});
  const ImU32 ink = UiTheme::colour(Colour{0.15f, 0.15f, 0.2f, 1.0f});
  const float line = std::max(2.0f, s * 0.03f);
  // The track the finger follows, and the ring where it presses.
  list.AddLine(ImVec2(b.centre().x - b.width() * 0.32f, c.y), ImVec2(b.centre().x + b.width() * 0.32f, c.y),
               UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.7f}), line * 2.0f);
  for (float side : {-1.0f, 1.0f}) {
    const float x = b.centre().x + side * b.width() * 0.36f;
    list.AddTriangleFilled(ImVec2(x + side * s * 0.08f, c.y), ImVec2(x, c.y - s * 0.07f), ImVec2(x, c.y + s * 0.07f),
                           UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.85f}));
  }
  list.AddCircle(c, s * 0.12f, UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.9f}), 24, line);
  // A pointing hand: the finger on the ring, the palm below it.
  const ImVec2 tip(c.x, c.y);
  // The palm ends 0.5 s below the centre, which is the bottom of the box when its height is the
  // shorter side.
  const ImVec2 palm(c.x + s * 0.06f, c.y + s * 0.34f);
  list.AddRectFilled(ImVec2(tip.x - s * 0.05f, tip.y - s * 0.02f), ImVec2(tip.x + s * 0.05f, tip.y + s * 0.24f), skin,
                     s * 0.05f);
  list.AddRect(ImVec2(tip.x - s * 0.05f, tip.y - s * 0.02f), ImVec2(tip.x + s * 0.05f, tip.y + s * 0.24f), ink,
               s * 0.05f, 0, line);
  list.AddRectFilled(ImVec2(palm.x - s * 0.13f, palm.y - s * 0.14f), ImVec2(palm.x + s * 0.15f, palm.y + s * 0.16f),
                     skin, s * 0.08f);
  list.AddRect(ImVec2(palm.x - s * 0.13f, palm.y - s * 0.14f), ImVec2(palm.x + s * 0.15f, palm.y + s * 0.16f), ink,
               s * 0.08f, 0, line);
  // Painted last and without an outline, to cover the palm's top line where the finger crosses it;
  // the two then read as one hand.
  list.AddRectFilled(ImVec2(tip.x - s * 0.05f, tip.y + s * 0.1f), ImVec2(tip.x + s * 0.05f, tip.y + s * 0.24f), skin);
}

// Draws a picture from simple shapes placed in fractions of the box's shorter side around its
// centre. The first word found in the name decides, so the order of the tests matters when a name
// holds two of them. Coin, sword, shield and key have colours of their own and take only the alpha
// of `on`.
void WidgetPainter::icon(ImDrawList& list, const std::string& picture, const Box& b, Colour on) const {
  const float s = std::min(b.width(), b.height());
  const ImVec2 c = b.centre();
  const ImU32 col = UiTheme::colour(on);
  const float line = std::max(2.0f, s * 0.07f);
  // Acts twice: it leaves out the sound waves or the shaking lines, and it adds the red stroke at
  // the end.
  const bool off = contains(picture, "off");
  if (contains(picture, "sound") || contains(picture, "music")) {
    list.AddRectFilled(ImVec2(c.x - 0.3f * s, c.y - 0.1f * s), ImVec2(c.x - 0.14f * s, c.y + 0.1f * s), col);
    list.AddQuadFilled(ImVec2(c.x - 0.14f * s, c.y - 0.1f * s), ImVec2(c.x + 0.04f * s, c.y - 0.27f * s),
                       ImVec2(c.x + 0.04f * s, c.y + 0.27f * s), ImVec2(c.x - 0.14f * s, c.y + 0.1f * s), col);
    if (!off)
      for (float rad : {0.14f, 0.26f}) {
        list.PathArcTo(ImVec2(c.x + 0.04f * s, c.y), rad * s, -0.8f, 0.8f, 12);
        // PathStroke also empties the path, so the second arc does not continue from the first.
        list.PathStroke(col, 0, line);
      }
  } else if (contains(picture, "vib")) {
    list.AddRect(ImVec2(c.x - 0.13f * s, c.y - 0.25f * s), ImVec2(c.x + 0.13f * s, c.y + 0.25f * s), col, 0.05f * s, 0,
                 line);
    if (!off)
      for (float side : {-1.0f, 1.0f})
        for (float dx : {0.22f, 0.31f})
          list.AddLine(ImVec2(c.x + side * dx * s, c.y - 0.12f * s), ImVec2(c.x + side * dx * s, c.y + 0.12f * s), col,
                       line);
  } else if (contains(picture, "coin")) {
    list.AddCircleFilled(c, 0.32f * s, UiTheme::colour(Colour{1.0f, 0.8f, 0.13f, on.w}), 32);
    list.AddCircle(c, 0.22f * s, UiTheme::colour(Colour{0.8f, 0.55f, 0.05f, on.w}), 32, line);
  } else if (contains(picture, "gear")) {
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth; ++i) {
      const float a = static_cast<float>(i) * 6.2831853f / kTeeth;
      const ImVec2 d(std::cos(a), std::sin(a));
      // Each tooth starts inside the disc of 0.27 s drawn over it and ends at 0.36 s, so 0.09 s
      // sticks out without a gap.
      list.AddLine(ImVec2(c.x + d.x * 0.2f * s, c.y + d.y * 0.2f * s),
                   ImVec2(c.x + d.x * 0.36f * s, c.y + d.y * 0.36f * s), col, line * 2.4f);
    }
    list.AddCircleFilled(c, 0.27f * s, col, 24);
    // A translucent dark disc rather than a real hole: the gear's own colour shows through it.
    list.AddCircleFilled(c, 0.11f * s, UiTheme::colour(Colour{0.0f, 0.0f, 0.0f, 0.35f * on.w}), 16);
  } else if (contains(picture, "sword")) {
    const ImU32 steel = UiTheme::colour(Colour{0.86f, 0.9f, 0.96f, on.w});
    const ImU32 hilt = UiTheme::colour(Colour{0.95f, 0.68f, 0.15f, on.w});
    list.AddQuadFilled(ImVec2(c.x + 0.34f * s, c.y - 0.34f * s), ImVec2(c.x + 0.2f * s, c.y - 0.3f * s),
                       ImVec2(c.x - 0.16f * s, c.y + 0.06f * s), ImVec2(c.x - 0.06f * s, c.y + 0.16f * s), steel);
    list.AddLine(ImVec2(c.x - 0.24f * s, c.y - 0.02f * s), ImVec2(c.x + 0.02f * s, c.y + 0.24f * s), hilt, line * 1.6f);
    list.AddLine(ImVec2(c.x - 0.11f * s, c.y + 0.11f * s), ImVec2(c.x - 0.3f * s, c.y + 0.3f * s), hilt, line * 1.8f);
  } else if (contains(picture, "shield")) {
    const ImU32 blue = UiTheme::colour(Colour{0.3f, 0.72f, 1.0f, on.w});
    const ImVec2 pts[6] = {ImVec2(c.x - 0.28f * s, c.y - 0.3f * s),  ImVec2(c.x + 0.28f * s, c.y - 0.3f * s),
                           ImVec2(c.x + 0.26f * s, c.y + 0.05f * s), ImVec2(c.x, c.y + 0.34f * s),
                           ImVec2(c.x - 0.26f * s, c.y + 0.05f * s), ImVec2(c.x - 0.28f * s, c.y - 0.3f * s)};
    // The fill closes itself and takes five points. The sixth repeats the first, which closes the
    // open polyline of the rim.
    list.AddConvexPolyFilled(pts, 5, blue);
    list.AddPolyline(pts, 6, UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, on.w}), 0, line);
  } else if (contains(picture, "key")) {
    const ImU32 gold = UiTheme::colour(Colour{1.0f, 0.8f, 0.13f, on.w});
    list.AddCircle(ImVec2(c.x - 0.18f * s, c.y), 0.12f * s, gold, 20, line * 1.3f);
    list.AddLine(ImVec2(c.x - 0.06f * s, c.y), ImVec2(c.x + 0.3f * s, c.y), gold, line * 1.3f);
    list.AddLine(ImVec2(c.x + 0.2f * s, c.y), ImVec2(c.x + 0.2f * s, c.y + 0.1f * s), gold, line * 1.3f);
    list.AddLine(ImVec2(c.x + 0.29f * s, c.y), ImVec2(c.x + 0.29f * s, c.y + 0.13f * s), gold, line * 1.3f);
  } else {
    // A picture with no drawing of its own shows its name.
    std::string label = picture;
    // A name such as "gold-bar" is shown as "gold bar".
    std::replace(label.begin(), label.end(), '-', ' ');
    std::replace(label.begin(), label.end(), '_', ' ');
    text(list, label.c_str(), c, std::min(b.height() * 0.5f, 30.0f * fit_.scale), on, b.width() * 0.9f);
    // Leaves before the red stroke, so a name written out is not crossed through even if it
    // contains "off".
    return;
  }
  if (off) {
    const ImU32 red = UiTheme::colour(Colour{0.89f, 0.23f, 0.23f, on.w});
    list.AddLine(ImVec2(c.x - 0.3f * s, c.y - 0.3f * s), ImVec2(c.x + 0.3f * s, c.y + 0.3f * s), red, line * 1.4f);
  }
}

// `o` must have a Button, which is used unchecked; draw calls this only after finding one. Image,
// Text and Widget may each be missing.
void WidgetPainter::button(ImDrawList& list, const Box& b, const GameObject& o, bool pressed) const {
  const Button& btn = *o.get<Button>();
  const Image* img = o.get<Image>();
  const Widget* w = o.get<Widget>();
  // An image's colour comes first, then a background that is not fully transparent, then the
  // theme's.
  Colour face = img ? img->colour : (w && w->background.w > 0.0f ? w->background : theme_.buttonFace);
  // Greyed before anything is derived from it, so the edge, the gloss and the ink all follow.
  if (!btn.interactable) face = greyed(face);
  // The thickness is 12% of the height, at most 7 scaled pixels but at least 3: a 40 high button
  // at scale 1 gets 4.8.
  const float depth = std::max(3.0f, std::min(7.0f * fit_.scale, b.height() * 0.12f));
  const float r = rounding(b);
  // Pressed, that 4.8 thick button sinks by 3.36 and leaves 1.44 of its edge in sight.
  const float drop = pressed ? depth * 0.7f : 0.0f;
  // The edge below gives the face its thickness; a press pushes the face into it.
  list.AddRectFilled(ImVec2(b.min.x, b.min.y + depth), ImVec2(b.max.x, b.max.y), UiTheme::colour(darker(face, 0.68f)),
                     r);
  // Both ends move by `drop`, so the face keeps its height and the caption inside keeps its size.
  const Box top{ImVec2(b.min.x, b.min.y + drop), ImVec2(b.max.x, b.max.y - depth + drop)};
  const Colour shown = pressed ? darker(face, 0.9f) : face;
  list.AddRectFilled(top.min, top.max, UiTheme::colour(shown), r);
  list.AddRectFilled(ImVec2(top.min.x + r * 0.4f, top.min.y + 2.0f),
                     ImVec2(top.max.x - r * 0.4f, top.min.y + top.height() * 0.45f),
                     UiTheme::colour(Colour{Vec3(lighter(shown, 0.35f)), 0.35f * shown.w}), r * 0.8f);

  const Text* label = o.get<Text>();
  const std::string& caption = label && !label->text.empty() ? label->text : btn.label;
  // Taken from the unpressed face, so the ink cannot flip between dark and white while the button
  // is held.
  const Colour ink = inkOn(face);
  // A label's colour applies only when its own text is used; with btn.label as the caption, the
  // ink is chosen to suit the face.
  const Colour captionColour = label && !label->text.empty() ? label->colour : ink;
  const bool hasPicture = img && !img->picture.empty();
  if (hasPicture && !caption.empty()) {
    // Picture above, caption below.
    const Box upper{top.min, ImVec2(top.max.x, top.min.y + top.height() * 0.62f)};
    icon(list, img->picture, upper, ink);
    // The font size is an upper limit, and a low button shrinks its caption to 28% of the face's
    // height.
    const float px = std::min(top.height() * 0.28f, (label ? label->fontSize : 30.0f) * fit_.scale);
    text(list, caption.c_str(), ImVec2(top.centre().x, top.min.y + top.height() * 0.78f), px, captionColour,
         top.width() * 0.9f);
  } else if (hasPicture) {
    icon(list, img->picture, top, ink);
  } else if (!caption.empty()) {
    const float px = std::min(top.height() * 0.62f, (label ? label->fontSize : 36.0f) * fit_.scale);
    text(list, caption.c_str(), top.centre(), px, captionColour, top.width() * 0.9f);
  }
}

std::vector<ButtonZone> WidgetPainter::draw(const Scene& scene, const ScreenFit& fit, const GameObject* held,
                                            ImDrawList& list, double seconds, ScreenRect hidden) {
  // Stored first, because box and rounding read it for each widget below.
  fit_ = fit;
  std::vector<ButtonZone> zones;
  const Vec2 tl = fit.toWindow({0.0f, fit.game.y});
  const Vec2 br = fit.toWindow({fit.game.x, 0.0f});
  auto underHidden = [&hidden, tl, br](const Box& b) {
    // Smoothed edges reach a pixel past a shape's box; past the screen's edge nothing shows.
    constexpr float kEdge = 2.0f, kSlack = 0.01f;
    const float x0 = std::max(b.min.x - kEdge, tl.x), y0 = std::max(b.min.y - kEdge, tl.y);
    const float x1 = std::min(b.max.x + kEdge, br.x), y1 = std::min(b.max.y + kEdge, br.y);
    // An empty `hidden` covers nothing. If it spans 0 to 400, a box ending at 399 grows to 401 and
    // is still drawn, unless the screen itself ends at 400 and cuts the growth off.
    return hidden.w > 0.0f && hidden.h > 0.0f && x0 + kSlack >= hidden.x && y0 + kSlack >= hidden.y &&
           x1 - kSlack <= hidden.x + hidden.w && y1 - kSlack <= hidden.y + hidden.h;
  };
  list.PushClipRect(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), true);
  for (const PlacedWidget& pw : layout_.update(scene, fit.game)) {
    const GameObject& o = *pw.object;
    const Box b = box(pw.rect);
    // Too small to see, so it gets no zone either; its children are separate entries in the layout
    // and are judged by themselves.
    if (b.width() <= 0.5f || b.height() <= 0.5f) continue;
    const Widget& w = *o.get<Widget>();
    const Button* btn = o.get<Button>();
    if (btn) {
      button(list, b, o, held == &o);
      // Zones are in game pixels, not window ones. A button that cannot be pressed adds one too,
      // marked false.
      zones.push_back({ObjectRef(const_cast<GameObject*>(&o)), pw.rect, btn->interactable});
      // button has already drawn the background, picture and text, which the steps below would
      // draw again.
      continue;
    }
    // Comes before the underHidden test, so a panel that is not drawn still blocks. Its buttons
    // follow it in the layout, so their zones come after this one.
    if (modal(o)) {
      // Everything under it is out of reach while it is open: a press beside its buttons is
      // nobody's, neither a button's below nor the game's.
      zones.push_back({ObjectRef(const_cast<GameObject*>(&o)), PixelRect{{0.0f, 0.0f}, fit.game}, false});
    }
    // Letters may stand out of their box; a panel, a picture or a gauge does not.
    if (!o.get<Text>() && underHidden(b)) continue;
    panel(list, b, w.background);
    if (const Image* img = o.get<Image>()) {
      // The whole name must match here, unlike the partial matches in icon.
      if (img->picture == "hand") {
        hand(list, b, seconds);
      } else if (img->picture.empty()) {
        panel(list, b, img->colour);
      } else if (img->colour == Colour{1.0f}) {
        icon(list, img->picture, b, Colour{1.0f});  // a picture on its own
      } else {
        // A tint other than plain white is the colour of a plate behind the picture, and the ink
        // is picked to stand out on it.
        panel(list, b, img->colour);
        icon(list, img->picture, b, inkOn(img->colour));
      }
    }
    if (const Slider* s = o.get<Slider>()) slider(list, b, *s);
    if (const Text* t = o.get<Text>())
      text(list, t->text.c_str(), b.centre(), t->fontSize * fit.scale, t->colour, b.width());
  }
  list.PopClipRect();
  return zones;
}

}  // namespace crowdrun
