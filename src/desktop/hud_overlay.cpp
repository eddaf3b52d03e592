// the heads-up display over the running game: the crowd's size in a bubble above it with the
// members that join or are lost, the level with the run's progress and the coin total counting
// up; it only reads the scene and the store
#include "desktop/hud_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "desktop/ui_theme.h"
#include "desktop/widget_painter.h"
#include "level/platorm.h"
#include "platform/context.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace crowdrun {

namespace {

// Turns the scene and the stored cash into a small display state once per frame, then paints that
// state through ImGui. The update step does the measuring, timing and animation and leaves its
// results in shown_, popups_ and sparks_; the draw step only reads them, so update has to run
// first in a frame. A changed scene load count throws the last run's state away before anything is
// compared with it. Positions stay in 720 by 1280 game pixels, y up, until draw maps them to the
// window.
constexpr Vec2 kScreen{720.0f, 1280.0f};
constexpr Vec2 kLevelAt{360.0f, 1168.0f};  // the level's caption; its bar below it
constexpr float kBarHalf = 150.0f;
constexpr Vec2 kCoinsAt{628.0f, 1096.0f};  // the coin total's pill, under the shield level
const Colour kJoin{0.25f, 0.9f, 0.35f, 1.0f};
const Colour kLoss{1.0f, 0.3f, 0.3f, 1.0f};
const Colour kGold{1.0f, 0.8f, 0.13f, 1.0f};

bool shownObject(const GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

// Use the outputs only when the result is above 0: without a parent object neither is written, and
// with a parent but no counted member `top` is set to -1e9.
int HudOverlay::crowdSize(const Scene& scene, Vec3* front, float* top) {
  const GameObject* parent = scene.findWithTag(tags::Player);
  if (!parent) return 0;
  int n = 0;
  Vec3 frontmost{0.0f, 0.0f, -1e9f};
  float highest = -1e9f;
  for (const GameObject* m : parent->children()) {
    if (!m->activeInHierarchy() || m->destroyRequested()) continue;
    if (!m->compareTag(tags::Companion) && !m->compareTag(tags::Shielded)) continue;
    ++n;
    const Vec3 at = m->position();  // worked out through the parents: once
    if (at.z > frontmost.z) frontmost = at;
    // Position plus scale is the top of a 2-tall body centred on its position: y 1 at scale 1
    // gives 2.
    highest = std::max(highest, at.y + m->lossyScale().y);
  }
  // The bubble goes over the crowd's front: stragglers behind or beside the track do not drag it off.
  if (front && n > 0) *front = frontmost;
  if (top) *top = highest;
  return n;
}

// Only the newest popup can grow, and only by a change of the same sign: +3 then +2 within 0.35 s
// shows +5, while a loss starts its own. Each merge sets the age back to 0, which also reopens the
// merge window.
void HudOverlay::popUp(int amount) {
  if (!popups_.empty()) {
    Popup& last = popups_.back();
    if (last.age < kMergeSeconds && (last.amount > 0) == (amount > 0)) {
      last.amount += amount;
      last.age = 0.0f;
      return;
    }
  }
  popups_.push_back({amount, 0.0f});
}

void HudOverlay::update(const Scene& scene, float dt, std::uint64_t sceneLoads) {
  const PreferenceStore& store = scene.ctx().store();
  const int cash = store.getInt(keys::Cash);
  Vec3 front{0.0f};
  float top = 0.0f;
  const int crowd = crowdSize(scene, &front, &top);
  // The first update lands here too, since loads_ starts at the largest value. Taking the current
  // crowd and cash as baselines keeps a load from showing a popup or a coin count-up.
  if (sceneLoads != loads_) {
    loads_ = sceneLoads;
    lastCrowd_ = crowd;
    startZ_ = front.z;
    shownCoins_ = static_cast<float>(cash);
    countRate_ = 0.0f;
    popups_.clear();
    sparks_.clear();
    shown_ = {};
  }

  // Ageing runs before new popups are added, so a new one is first drawn at age 0.
  for (Popup& p : popups_) p.age += dt;
  std::erase_if(popups_, [](const Popup& p) { return p.age >= kPopupSeconds; });
  shown_.bubblePop = std::max(0.0f, shown_.bubblePop - dt / 0.3f);
  // A crowd that appears from nothing or falls to none gives no popup.
  if (crowd != lastCrowd_ && crowd > 0 && lastCrowd_ > 0) {
    popUp(crowd - lastCrowd_);
    if (crowd > lastCrowd_) shown_.bubblePop = 1.0f;
  }
  lastCrowd_ = crowd;

  // The coin total counts up to what was paid in, quickly for a big prize.
  const float target = static_cast<float>(cash);
  if (target > shownCoins_ + 0.5f) {
    // A rate of 0 means no count is running, so the rate and the sparks are set once per count.
    // 100 new coins run at 125 a second for 0.8 s; 8 coins take the floor of 20 a second, 0.4 s.
    if (countRate_ <= 0.0f) {
      countRate_ = std::max(20.0f, (target - shownCoins_) / kCountUpSeconds);
      for (int i = 0; i < 10; ++i) {
        // The unsigned product wraps by design. Bits 8 to 23 pick the angle, because the lowest
        // bits of such a generator repeat quickly.
        sparkSeed_ = sparkSeed_ * 1103515245u + 12345u;
        const float a = static_cast<float>(sparkSeed_ >> 8 & 0xffff) / 65535.0f * 6.2832f;
        sparks_.push_back({kCoinsAt - Vec2{40.0f, 0.0f}, Vec2{std::cos(a), std::sin(a)} * 160.0f, 0.0f});
      }
    }
    shownCoins_ = std::min(target, shownCoins_ + countRate_ * dt);
  } else {
    shownCoins_ = target;  // spent: the total drops at once
    countRate_ = 0.0f;
  }
  for (Spark& s : sparks_) {
    s.age += dt;
    s.position += s.velocity * dt;
  }
  std::erase_if(sparks_, [](const Spark& s) { return s.age >= 0.5f; });

  // Only the game scene, with its arena, has a level to show.
  const platorm* arena = platorm::instance.get();
  shown_.visible = arena != nullptr;
  shown_.crowd = crowd;
  // The small addition keeps a float sum such as 41.9999 from showing one coin too few.
  shown_.coins = static_cast<int>(std::floor(shownCoins_ + 0.001f));
  shown_.coinTarget = cash;
  shown_.level = std::max(1, store.getInt(keys::LevelNo));
  if (arena) {
    // The finish is the arena's near edge: centre 100 and length 20 give 90, so from a start at 0
    // a front member at 45 is halfway.
    const float finish = arena->gameObject().position().z - arena->gameObject().lossyScale().z * 0.5f;
    const float span = finish - startZ_;
    // A span of 1 or less is skipped to keep the division sound, and the maximum stops the bar
    // sliding back when the leaders are lost.
    if (crowd > 0 && span > 1.0f)
      shown_.progress = std::max(shown_.progress, std::clamp((front.z - startZ_) / span, 0.0f, 1.0f));
    // Hidden while the battle's gauges are up, and over the win or defeat scene's flag.
    const GameObject* end = arena->towin.get();
    const Camera* endView = end ? end->get<Camera>() : nullptr;
    shown_.levelBar = !shownObject(arena->playernosslider.get()) && !(endView && endView->enabled);
  }

  shown_.bubble = false;
  const GameObject* cam = scene.mainCamera();
  const Camera* camera = cam ? cam->get<Camera>() : nullptr;
  if (crowd > 0 && camera) {
    // A little above the front member's head on the screen, however near the camera is.
    const Vec3 p = camera->worldToScreen(Vec3{front.x, top + kBubbleHeight, front.z}, kScreen);
    const Vec2 at{p.x, p.y + kBubbleLift};
    // The upper limit, about 1075, is level with the lower edge of the coin pill at 1074, so the
    // bubble's centre stays out of the top strip.
    if (p.z > 0.0f && at.x > 0.0f && at.x < kScreen.x && at.y > 0.0f && at.y < kScreen.y * 0.84f) {
      shown_.bubble = true;
      shown_.bubbleAt = at;
    }
  }
}

void HudOverlay::draw(const ScreenFit& fit, const WidgetPainter& painter, ImDrawList& list) const {
  if (!shown_.visible) return;
  const float s = fit.scale;
  auto at = [&fit](Vec2 game) {
    const Vec2 w = fit.toWindow(game);
    return ImVec2(w.x, w.y);
  };
  const Vec2 tl = fit.toWindow({0.0f, fit.game.y});
  const Vec2 br = fit.toWindow({fit.game.x, 0.0f});
  list.PushClipRect(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), true);

  if (shown_.bubble) {
    const float grow = 1.0f + 0.35f * shown_.bubblePop;
    const std::string n = std::to_string(shown_.crowd);
    const float px = 34.0f * grow;
    // Half the width in game pixels, by digit count: three digits give 52 at rest and about 70 at
    // the height of the pop.
    const float half = (22.0f + 10.0f * static_cast<float>(n.size())) * grow;
    const ImVec2 c = at(shown_.bubbleAt);
    const ImVec2 lo(c.x - half * s, c.y - 24.0f * grow * s), hi(c.x + half * s, c.y + 24.0f * grow * s);
    list.AddTriangleFilled(ImVec2(c.x - 9.0f * s, hi.y - 1.0f), ImVec2(c.x + 9.0f * s, hi.y - 1.0f),
                           ImVec2(c.x, hi.y + 12.0f * s), UiTheme::colour(Colour{1.0f}));
    list.AddRectFilled(lo, hi, UiTheme::colour(Colour{1.0f}), 24.0f * grow * s);
    list.AddRect(lo, hi, UiTheme::colour(Colour{0.1f, 0.1f, 0.2f, 0.5f}), 24.0f * grow * s, 0, 2.0f * s);
    painter.text(list, n.c_str(), c, px * s, Colour{0.12f, 0.16f, 0.3f, 1.0f}, 0.0f);
    for (const Popup& p : popups_) {
      const float t = p.age / kPopupSeconds;
      const std::string label = (p.amount > 0 ? "+" : "-") + std::to_string(std::abs(p.amount));
      Colour colour = p.amount > 0 ? kJoin : kLoss;
      colour.w = 1.0f - t * t;
      // `half` is still unscaled here, so the offset is added in game pixels before mapping; the
      // label climbs from 10 to 100 above the bubble's centre.
      const Vec2 g = shown_.bubbleAt + Vec2{half + 34.0f, 10.0f + 90.0f * t};
      painter.text(list, label.c_str(), at(g), 40.0f * s, colour, 0.0f);
    }
  }

  if (shown_.levelBar) {
    const std::string caption = "LEVEL " + std::to_string(shown_.level);
    painter.text(list, caption.c_str(), at(kLevelAt), 30.0f * s, Colour{1.0f}, 0.0f);
    const ImVec2 a = at(kLevelAt + Vec2{-kBarHalf, -22.0f}), b = at(kLevelAt + Vec2{kBarHalf, -38.0f});
    list.AddRectFilled(a, b, UiTheme::colour(Colour{0.0f, 0.0f, 0.0f, 0.35f}), 8.0f * s);
    if (shown_.progress > 0.0f)
      list.AddRectFilled(a, ImVec2(a.x + (b.x - a.x) * shown_.progress, b.y), UiTheme::colour(Colour{1.0f}), 8.0f * s);
    list.AddRect(a, b, UiTheme::colour(Colour{1.0f, 1.0f, 1.0f, 0.9f}), 8.0f * s, 0, 2.0f * s);
    list.AddCircleFilled(ImVec2(b.x + 14.0f * s, (a.y + b.y) * 0.5f), 9.0f * s, UiTheme::colour(kGold), 16);
  }

  {
    const ImVec2 lo = at(kCoinsAt + Vec2{-72.0f, 22.0f}), hi = at(kCoinsAt + Vec2{72.0f, -22.0f});
    list.AddRectFilled(lo, hi, UiTheme::colour(Colour{0.0f, 0.0f, 0.0f, 0.35f}), 22.0f * s);
    const ImVec2 coin = at(kCoinsAt - Vec2{48.0f, 0.0f});
    list.AddCircleFilled(coin, 15.0f * s, UiTheme::colour(kGold), 24);
    list.AddCircle(coin, 10.0f * s, UiTheme::colour(Colour{0.8f, 0.55f, 0.05f, 1.0f}), 24, 2.5f * s);
    const std::string n = std::to_string(shown_.coins);
    painter.text(list, n.c_str(), at(kCoinsAt + Vec2{16.0f, 0.0f}), 30.0f * s, Colour{1.0f}, 96.0f * s);
    for (const Spark& sp : sparks_) {
      Colour c = kGold;
      // This 0.5 is the lifetime at which update erases sparks; change both together, or sparks
      // vanish half faded or get a negative alpha.
      c.w = 1.0f - sp.age / 0.5f;
      list.AddCircleFilled(at(sp.position), 4.0f * s, UiTheme::colour(c), 8);
    }
  }
  list.PopClipRect();
}

}  // namespace crowdrun
