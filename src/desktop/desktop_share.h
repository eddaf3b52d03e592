// sharing on the desktop: the shared text goes to the clipboard, with a short notice on screen
#pragma once

#include <functional>
#include <string>

#include "platform/services.h"

namespace crowdrun {

// A desktop system has no Android classes; the share button falls back to share().
class DesktopShare : public PlainShareBridge {
 public:
  using Clock = std::function<double()>;
  static constexpr double kNoticeSeconds = 2.5;
  static constexpr const char* kCopied = "Copied to the clipboard";
  static constexpr const char* kNotCopied = "Could not copy to the clipboard";

  // `clock` in seconds of real time (desktopSeconds() unless given).
  explicit DesktopShare(Clock clock = {});

  // Puts `text` on the clipboard (needs SDL's video to be up) and raises the notice.
  void share(const std::string& subject, const std::string& text, const std::string& chooserTitle) override;
  // The notice to show at `now`, or empty once it has had its time.
  std::string notice(double now) const;
  const std::string& lastShared() const { return lastShared_; }

 private:
  Clock clock_;
  std::string notice_;
  double noticeStart_ = 0.0;
  std::string lastShared_;
};

}  // namespace crowdrun
