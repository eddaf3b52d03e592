// adverts on screen: the simulated advertising service drawn over the game as a phone shows it
#pragma once

#include <functional>
#include <string>

#include "platform/services.h"

namespace crowdrun {

class DesktopShare;

// A rectangle in window pixels, top-left origin (as ImGui counts).
struct ScreenRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What is on screen and when a video ends, apart from the drawing. A rewarded video counts down
// in real time (the game may be frozen under it) and is finished as watched when the countdown
// runs out; closed before that (by its close button, or halfway when the service's videos are
// closed early, `--ads closed`) it is finished as not watched. Callbacks come with the engine's
// next frame. Banners and interstitials are not
// shown while adverts are removed; rewarded videos are, since removing adverts never touches them.
class AdvertScreen {
 public:
  static constexpr double kVideoSeconds = 5.0;
  static constexpr double kClosedAfterSeconds = kVideoSeconds / 2;  // with `--ads closed`
  enum class Cover { None, Interstitial, Video };
  struct View {
    bool banner = false;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    Cover cover = Cover::None;
    double videoSecondsLeft = 0.0;  // while a video covers the screen
  };

  // Brings the state up to `now` (seconds of real time) and says what to show.
  View update(SimulatedAdvertising& ads, double now);
  // The close button of whatever covers the screen was pressed at `now`.
  void close(SimulatedAdvertising& ads, double now);

 private:
  bool tracking_ = false;  // a video is counting down
  int videoNumber_ = 0;    // `videosShown` when it began, to tell a new video from the last one
  double videoStart_ = 0.0;
};

class AdvertOverlay {
 public:
  using Clock = std::function<double()>;

  // `share`, when given, has its notice drawn too; `clock` in seconds of real time
  // (desktopSeconds() unless given).
  explicit AdvertOverlay(const DesktopShare* share = nullptr, Clock clock = {});

  // Inside an ImGui frame, after the game's own widgets: draws the banner, the interstitial or
  // the video over `screen` (the game's picture in the window; the whole display by default)
  // and handles their close buttons.
  void draw(SimulatedAdvertising& ads);
  void draw(SimulatedAdvertising& ads, ScreenRect screen);
  // True while an interstitial or a video covers the game: it gets no touches then.
  bool covering() const { return last_.cover != AdvertScreen::Cover::None; }
  // The banner's strip, opaque, as the last draw put it on the screen (none: zero size).
  ScreenRect covered() const { return covered_; }

  // Where things go on a screen; drawing and tests share these.
  static ScreenRect bannerRect(ScreenRect screen, BannerPosition position);
  static ScreenRect closeButtonRect(ScreenRect screen);

 private:
  const DesktopShare* share_;
  Clock clock_;
  AdvertScreen state_;
  AdvertScreen::View last_;
  ScreenRect covered_;
};

}  // namespace crowdrun
