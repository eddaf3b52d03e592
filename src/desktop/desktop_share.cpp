// sharing on the desktop: clipboard and notice
#include "desktop/desktop_share.h"

#include <iostream>

#include <SDL.h>

#include "desktop/desktop_device.h"

namespace crowdrun {

DesktopShare::DesktopShare(Clock clock) : clock_(clock ? std::move(clock) : Clock(desktopSeconds)) {}

void DesktopShare::share(const std::string&, const std::string& text, const std::string&) {
  // The message's text is what a share target receives; the subject only titles an e-mail.
  noticeStart_ = clock_();
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    std::cerr << "crowdrun: cannot copy the shared text to the clipboard: " << SDL_GetError() << "\n";
    notice_ = kNotCopied;
    return;
  }
  lastShared_ = text;
  notice_ = kCopied;
}

std::string DesktopShare::notice(double now) const {
  if (notice_.empty() || now < noticeStart_ || now - noticeStart_ >= kNoticeSeconds) return {};
  return notice_;
}

}  // namespace crowdrun
