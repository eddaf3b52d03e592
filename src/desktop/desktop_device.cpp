// device services on the desktop: rumble or shake, links through a launcher process, quit
#include "desktop/desktop_device.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Turns the game's device requests into SDL and POSIX calls. Open controllers stay in one list,
// filled at construction and then by plug events, which vibration walks; when none of them
// rumbles, a start time is stored and the view's offset is computed from it on each query. Links
// become child processes whose pids are kept until they are reaped, at the next link or at
// destruction. SDL's controller subsystem must be up before construction for controllers already
// attached to be opened there.
extern char** environ;

namespace crowdrun {

namespace {

// The link as it may be printed: control characters shown as '?'.
std::string printable(std::string_view s) {
  std::string out(s.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

SDL_JoystickID instanceOf(SDL_GameController* c) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)); }

}  // namespace

double desktopSeconds() { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }

DesktopDevice::DesktopDevice(Clock clock, std::string launcher)
    : clock_(clock ? std::move(clock) : Clock(desktopSeconds)), launcher_(std::move(launcher)) {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
}

DesktopDevice::~DesktopDevice() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  reapLaunches();  // helpers still running are left to finish on their own
}

void DesktopDevice::vibrate() {
  bool rumbled = false;
  for (SDL_GameController* c : controllers_)
    if (SDL_GameControllerHasRumble(c) && SDL_GameControllerRumble(c, 0xC000, 0xC000, kRumbleMilliseconds) == 0)
      rumbled = true;
  // A call during a shake restarts it at full strength.
  if (!rumbled) shakeStart_ = clock_();
}

Vec2 DesktopDevice::shakeOffset(double now) const {
  if (shakeStart_ < 0.0) return Vec2{0.0f};
  const double t = now - shakeStart_;
  if (t < 0.0 || t >= kShakeSeconds) return Vec2{0.0f};
  constexpr double kTwoPi = 6.283185307179586;
  // The swing falls with the square of the time left: at 0.175 s, half of 0.35, fall is 0.5 and
  // the amplitude 12 * 0.25 = 3 pixels.
  const double fall = 1.0 - t / kShakeSeconds;
  const double a = kShakePixels * fall * fall;
  return Vec2{static_cast<float>(a * std::sin(kTwoPi * 29.0 * t)),
              static_cast<float>(0.6 * a * std::cos(kTwoPi * 23.0 * t))};
}

void DesktopDevice::handleEvent(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // An added event carries a device index but a removed one an instance id, so the index is
    // translated before comparing. Without the check a controller opened by the constructor could
    // enter the list twice.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
    for (SDL_GameController* c : controllers_)
      if (instanceOf(c) == id) return;  // opened already
    if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) controllers_.push_back(c);
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    std::erase_if(controllers_, [&](SDL_GameController* c) {
      if (instanceOf(c) != event.cdevice.which) return false;
      SDL_GameControllerClose(c);
      return true;
    });
  }
}

bool DesktopDevice::openLink(const std::string& url) {
  reapLaunches();
  if (!isWebLink(url)) {
    std::cerr << "crowdrun: not opening '" << printable(url) << "': only http and https links are opened\n";
    lastLink_ = LinkOutcome::Refused;
    return false;
  }
  // The launcher gets the link as its one argument: no shell ever sees it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv takes pointers to writable characters, hence the copies.
  std::string program = launcher_;
  std::string link = url;
  char* argv[] = {program.data(), link.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, launcher_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    std::cerr << "crowdrun: cannot open '" << printable(url) << "': " << launcher_ << ": " << std::strerror(rc) << "\n";
    lastLink_ = LinkOutcome::Failed;
    return false;
  }
  launches_.push_back(pid);
  lastLink_ = LinkOutcome::Opened;
  return true;
}

void DesktopDevice::reapLaunches() {
  std::erase_if(launches_, [](pid_t pid) {
    int status = 0;
    // WNOHANG gives 0 for a helper still running, which keeps its pid for the next pass; ECHILD
    // means there is no such child left to wait for, so the pid is dropped.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

void DesktopDevice::waitForLaunches() {
  for (pid_t pid : launches_) {
    int status = 0;
    // A signal can interrupt the blocking wait, which is then repeated for the same pid.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  launches_.clear();
}

}  // namespace crowdrun
