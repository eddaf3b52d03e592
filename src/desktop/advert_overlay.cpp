// adverts on screen: the banner strip, the interstitial, the rewarded video and the share notice
#include "desktop/advert_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "desktop/desktop_device.h"
#include "desktop/desktop_share.h"

namespace crowdrun {

// ---- what is on screen ---------------------------------------------------------------------------
AdvertScreen::View AdvertScreen::update(SimulatedAdvertising& ads, double now) {
  View v;
  if (ads.videoShowing()) {
    // A different `videosShown` restarts the count even if no update came between two videos;
    // otherwise the second would inherit the first one's start time and could end at once.
    if (!tracking_ || ads.videosShown != videoNumber_) {
      tracking_ = true;
      videoNumber_ = ads.videosShown;
      videoStart_ = now;
    }
    const double shown = now - videoStart_;
    // With `--ads closed` the viewer never sits a video out: it is closed halfway.
    const bool closedEarly = !ads.watchToEnd && shown >= kClosedAfterSeconds;
    // With the 5-second video, 2.4 s shown leaves 2.6 s to go. With `--ads closed`, 2.5 s falls
    // through and finishes it as not watched, as does any later time.
    if (shown < kVideoSeconds && !closedEarly) {
      v.cover = Cover::Video;
      v.videoSecondsLeft = kVideoSeconds - shown;
      return v;
    }
    // No return after this: the same call goes on to the interstitial and the banner, so what
    // comes after the video is shown without an empty frame between.
    tracking_ = false;
    // The callback comes with the engine's next frame.
    ads.finishVideo(!closedEarly);
  }
  tracking_ = false;
  if (ads.interstitialShowing()) {
    // Adverts removed while one was up: it goes at once, and its closing call still comes.
    if (ads.adsRemoved())
      ads.closeInterstitial();
    else {
      v.cover = Cover::Interstitial;
      return v;
    }
  }
  // Reached only with nothing covering the screen, so a view never holds both a cover and a
  // banner.
  v.banner = ads.bannerShown && ads.bannerAvailable();
  v.bannerPosition = ads.bannerPosition;
  return v;
}

// Tests the video before the interstitial, in the order update() shows them, so one press ends one
// advert, the one on top.
void AdvertScreen::close(SimulatedAdvertising& ads, double now) {
  if (ads.videoShowing()) {
    // The time counts only if it belongs to this very video. One that update() has not begun to
    // time is finished as not watched, whatever `videoStart_` still holds.
    const bool watched = tracking_ && ads.videosShown == videoNumber_ && now - videoStart_ >= kVideoSeconds;
    tracking_ = false;
    ads.finishVideo(watched);
    return;
  }
  if (ads.interstitialShowing()) ads.closeInterstitial();
}

// ---- layout ----------------------------------------------------------------------------------------
ScreenRect AdvertOverlay::bannerRect(ScreenRect s, BannerPosition position) {
  // A phone's banner: the full width, about 50 points high on a 1280-pixel-high screen.
  const float h = std::round(s.h * 0.078f);
  // On a 1280-pixel-high screen h is 99.84 rounded to 100, so a bottom banner starts 1180 pixels
  // below the screen's top.
  return {s.x, position == BannerPosition::Top ? s.y : s.y + s.h - h, s.w, h};
}

ScreenRect AdvertOverlay::closeButtonRect(ScreenRect s) {
  // The floor of 32 keeps the button large enough to press on screens less than about 533 pixels
  // high. At 720 by 1280 the size is 77 and the margin 26, giving a button 169.4 wide at x 524.6.
  const float size = std::round(std::max(32.0f, s.h * 0.06f));
  const float margin = std::round(s.h * 0.02f);
  return {s.x + s.w - margin - size * 2.2f, s.y + margin, size * 2.2f, size};
}

// ---- drawing ---------------------------------------------------------------------------------------
namespace {

constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                    ImGuiWindowFlags_NoScrollWithMouse;

ImVec2 at(float x, float y) { return ImVec2(x, y); }

// Text of `size` pixels centred on x at height y.
void centredText(ImDrawList* dl, float size, float cx, float y, ImU32 colour, const char* text) {
  ImFont* font = ImGui::GetFont();
  // The huge maximum width and the zero wrap width measure the text as one uncut line.
  const ImVec2 extent = font->CalcTextSizeA(size, 1e6f, 0.0f, text);
  dl->AddText(font, size, at(cx - extent.x * 0.5f, y), colour, text);
}

void drawBanner(ScreenRect screen, BannerPosition position) {
  const ScreenRect r = AdvertOverlay::bannerRect(screen, position);
  // The picture goes on the foreground list so that no game panel hides it; the empty window
  // takes the clicks on the strip, as a phone's banner does.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // The fill must stay opaque: DesktopApp leaves out the part of the scene under this strip, so a
  // translucent one would show pixels that were not drawn.
  dl->AddRectFilled(at(r.x, r.y), at(r.x + r.w, r.y + r.h), IM_COL32(246, 244, 236, 255));
  dl->AddRect(at(r.x, r.y), at(r.x + r.w, r.y + r.h), IM_COL32(190, 186, 170, 255));
  const float badge = r.h * 0.36f;
  dl->AddRectFilled(at(r.x + 8, r.y + 6), at(r.x + 8 + badge * 1.5f, r.y + 6 + badge), IM_COL32(240, 180, 40, 255),
                    3.0f);
  dl->AddText(ImGui::GetFont(), badge * 0.8f, at(r.x + 8 + badge * 0.25f, r.y + 6 + badge * 0.1f),
              IM_COL32(40, 40, 40, 255), "Ad");
  centredText(dl, r.h * 0.34f, r.x + r.w * 0.5f, r.y + r.h * 0.32f, IM_COL32(50, 50, 60, 255),
              "Simulated banner advert");
  ImGui::SetNextWindowPos(at(r.x, r.y));
  ImGui::SetNextWindowSize(at(r.w, r.h));
  ImGui::SetNextWindowBgAlpha(0.0f);
  // Appearing must not take the focus from a window the player is using.
  ImGui::Begin("##advert banner", nullptr, kFixed | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::End();
}

// A full-screen window on top of everything; returns true when its close button was pressed.
bool drawCover(ScreenRect s, ImU32 background, const char* closeLabel, const std::function<void(ImDrawList*)>& body) {
  ImGui::SetNextWindowPos(at(s.x, s.y));
  ImGui::SetNextWindowSize(at(s.w, s.h));
  // Asked for each frame, so the cover comes back to the front even if another window was opened
  // or focused since.
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(background));
  ImGui::Begin("##advert cover", nullptr, kFixed);
  body(ImGui::GetWindowDrawList());
  const ScreenRect c = AdvertOverlay::closeButtonRect(s);
  // Label text about half the button's height: a 77-pixel button with a 13-pixel font gives a
  // scale near 2.96.
  ImGui::SetWindowFontScale(std::max(1.0f, c.h * 0.5f / ImGui::GetFontSize()));
  ImGui::SetCursorScreenPos(at(c.x, c.y));
  const bool closed = ImGui::Button(closeLabel, at(c.w, c.h));
  // ImGui keeps a window's scale between frames; left in place, it would enter the next frame's
  // GetFontSize() and spoil the ratio above.
  ImGui::SetWindowFontScale(1.0f);
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  return closed;
}

// Drawn on the foreground list without a window, so it shows over a cover too and takes no clicks.
void drawNotice(ScreenRect s, const std::string& text) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float size = std::max(14.0f, s.h * 0.026f);
  const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, 1e6f, 0.0f, text.c_str());
  const float cx = s.x + s.w * 0.5f, y = s.y + s.h * 0.8f;
  dl->AddRectFilled(at(cx - extent.x * 0.5f - size, y - size * 0.5f),
                    at(cx + extent.x * 0.5f + size, y + extent.y + size * 0.5f), IM_COL32(20, 20, 24, 220), size);
  centredText(dl, size, cx, y, IM_COL32(255, 255, 255, 255), text.c_str());
}

}  // namespace

// `share` is kept as a plain pointer and must outlive the overlay. An empty `clock` tests false
// and gives way to desktopSeconds().
AdvertOverlay::AdvertOverlay(const DesktopShare* share, Clock clock)
    : share_(share), clock_(clock ? std::move(clock) : Clock(desktopSeconds)) {}

void AdvertOverlay::draw(SimulatedAdvertising& ads) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  draw(ads, ScreenRect{0.0f, 0.0f, size.x, size.y});
}

void AdvertOverlay::draw(SimulatedAdvertising& ads, ScreenRect s) {
  const double now = clock_();
  last_ = state_.update(ads, now);
  // Worked out before any close press is handled: if that press brings the banner back, the strip
  // stays zero until a draw has really painted it.
  covered_ =
      last_.cover == AdvertScreen::Cover::None && last_.banner ? bannerRect(s, last_.bannerPosition) : ScreenRect{};
  bool closed = false;
  switch (last_.cover) {
    case AdvertScreen::Cover::Interstitial:
      closed = drawCover(s, IM_COL32(28, 34, 52, 255), "Close##interstitial", [&](ImDrawList* dl) {
        centredText(dl, s.h * 0.05f, s.x + s.w * 0.5f, s.y + s.h * 0.40f, IM_COL32(255, 255, 255, 255),
                    "Advertisement");
        centredText(dl, s.h * 0.025f, s.x + s.w * 0.5f, s.y + s.h * 0.48f, IM_COL32(190, 200, 220, 255),
                    "A simulated full-screen advert");
      });
      break;
    case AdvertScreen::Cover::Video: {
      const double left = last_.videoSecondsLeft;
      closed = drawCover(s, IM_COL32(0, 0, 0, 255), "Close##video", [&](ImDrawList* dl) {
        char line[64];
        // Rounded up, so 4.2 s left reads 5 and the line never says 0 while the video is still up.
        std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>(std::ceil(left)));
        centredText(dl, s.h * 0.045f, s.x + s.w * 0.5f, s.y + s.h * 0.38f, IM_COL32(255, 255, 255, 255),
                    "Rewarded video");
        centredText(dl, s.h * 0.03f, s.x + s.w * 0.5f, s.y + s.h * 0.46f, IM_COL32(255, 210, 80, 255), line);
        // The share already played: 2 s left of 5 fills 0.6 of the bar. The clamp below keeps the
        // bar in its track if the clock steps back.
        const float frac = static_cast<float>(1.0 - left / AdvertScreen::kVideoSeconds);
        const float bx = s.x + s.w * 0.15f, bw = s.w * 0.7f, by = s.y + s.h * 0.53f, bh = s.h * 0.012f;
        dl->AddRectFilled(at(bx, by), at(bx + bw, by + bh), IM_COL32(70, 70, 70, 255), bh * 0.5f);
        dl->AddRectFilled(at(bx, by), at(bx + bw * std::clamp(frac, 0.0f, 1.0f), by + bh), IM_COL32(255, 210, 80, 255),
                          bh * 0.5f);
        centredText(dl, s.h * 0.02f, s.x + s.w * 0.5f, s.y + s.h * 0.58f, IM_COL32(160, 160, 160, 255),
                    "Closing it now forfeits the reward");
      });
      break;
    }
    case AdvertScreen::Cover::None:
      if (last_.banner) drawBanner(s, last_.bannerPosition);
      break;
  }
  // Acted on after drawing, so the cover stays in this frame's picture. The second update makes
  // covering() right at once, and the next frame's touches reach the game unless another advert is
  // up.
  if (closed) {
    state_.close(ads, now);
    last_ = state_.update(ads, now);
  }
  if (share_) {
    const std::string notice = share_->notice(now);
    // An empty notice means there is nothing to say; drawing it would leave a bare plate.
    if (!notice.empty()) drawNotice(s, notice);
  }
}

}  // namespace crowdrun
