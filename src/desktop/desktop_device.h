// device services on the desktop: controller rumble or a screen shake, links in the browser, quit
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/math.h"
#include "platform/services.h"

union SDL_Event;
struct _SDL_GameController;

namespace crowdrun {

// Real time in seconds as the desktop front end counts it (SDL's ticks): the clock the screen
// shake, the share notice and the advert countdown run on unless given another.
double desktopSeconds();

class DesktopDevice : public Device {
 public:
  using Clock = std::function<double()>;
  static constexpr double kShakeSeconds = 0.35;
  static constexpr float kShakePixels = 12.0f;
  static constexpr unsigned kRumbleMilliseconds = 250;

  // `launcher` is the program handed a link as its one argument (found on PATH).
  explicit DesktopDevice(Clock clock = {}, std::string launcher = "xdg-open");
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  // Rumbles every attached controller that can; with none, shakes the view instead.
  void vibrate() override;
  // Hands an http(s) link to the launcher, never through a shell; refuses anything else.
  bool openLink(const std::string& url) override;
  void quit() override { quitRequested_ = true; }

  // The main loop passes SDL's events here so controllers plugged in or out are followed.
  void handleEvent(const SDL_Event& event);
  // How far, in pixels, the view is pushed at `now` (desktopSeconds() time); zero at rest.
  Vec2 shakeOffset(double now) const;
  bool quitRequested() const { return quitRequested_; }

  enum class LinkOutcome { None, Opened, Refused, Failed };
  LinkOutcome lastLink() const { return lastLink_; }
  // Waits for launched link helpers to end. The game never calls this; tests do.
  void waitForLaunches();

 private:
  void reapLaunches();

  Clock clock_;
  std::string launcher_;
  bool quitRequested_ = false;
  double shakeStart_ = -1.0;
  LinkOutcome lastLink_ = LinkOutcome::None;
  std::vector<pid_t> launches_;
  std::vector<_SDL_GameController*> controllers_;
};

}  // namespace crowdrun
