// device services, advertising service, share bridge and audio output as interfaces,
// each with a recording implementation that tests and the headless run inspect
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crowdrun {

class PreferenceStore;

// ---- device -----------------------------------------------------------------------------
class Device {
 public:
  virtual ~Device() = default;
  virtual void vibrate() = 0;
  virtual void openLink(const std::string& url) = 0;
  virtual void quit() = 0;
};

class RecordingDevice : public Device {
 public:
  void vibrate() override { ++vibrations; }
  void openLink(const std::string& url) override { links.push_back(url); }
  void quit() override { quitRequested = true; }

  int vibrations = 0;
  std::vector<std::string> links;
  bool quitRequested = false;
};

// ---- advertising ------------------------------------------------------------------------
enum class BannerPosition { Top, Bottom };

class AdvertisingService {
 public:
  using RewardedClosed = std::function<void(bool completed, const std::string& advertiser)>;
  using InterstitialClosed = std::function<void(const std::string& advertiser)>;
  virtual ~AdvertisingService() = default;
  virtual void initialise() = 0;
  virtual bool rewardedAvailable() const = 0;
  virtual void showRewarded(RewardedClosed onClosed) = 0;
  virtual bool interstitialAvailable() const = 0;
  virtual void showInterstitial(InterstitialClosed onClosed) = 0;
  virtual void showBanner(BannerPosition position) = 0;
  virtual void hideBanner() = 0;
  virtual void removeAds(bool removed) = 0;
  virtual bool adsRemoved() const = 0;
  virtual bool diagnosticMode() const = 0;
  virtual void diagnosticText(const std::string& text) = 0;
};

// The advertising service as a headless run or a desktop window plays it: adverts are
// available or not by a switch; a shown video finishes (or is closed early) when the
// driver says so, or at once when `autoFinish` is set. The remove-ads state lives in the
// preference store under "RemoveAds", as the real service keeps it.
class SimulatedAdvertising : public AdvertisingService {
 public:
  explicit SimulatedAdvertising(PreferenceStore& store) : store_(store) {}

  void initialise() override { ++initialiseCalls; }
  bool rewardedAvailable() const override { return available; }
  void showRewarded(RewardedClosed onClosed) override;
  bool interstitialAvailable() const override;
  void showInterstitial(InterstitialClosed onClosed) override;
  void showBanner(BannerPosition position) override;
  void hideBanner() override { bannerShown = false; }
  void removeAds(bool removed) override;
  bool adsRemoved() const override;
  bool diagnosticMode() const override { return diagnostics; }
  void diagnosticText(const std::string& text) override { diagnosticLines.push_back(text); }

  // Driver side: end the video or interstitial on screen.
  bool videoShowing() const { return static_cast<bool>(pendingVideo_); }
  bool interstitialShowing() const { return static_cast<bool>(pendingInterstitial_); }
  void finishVideo(bool watchedToEnd);
  void closeInterstitial();

  bool available = true;   // a rewarded video and an interstitial can be had
  bool autoFinish = true;  // videos are watched to the end at once, interstitials closed at once
  bool diagnostics = false;
  std::string advertiser = "simulated";
  int initialiseCalls = 0;
  bool bannerShown = false;
  BannerPosition bannerPosition = BannerPosition::Bottom;
  int bannerRequests = 0, interstitialsShown = 0, videosShown = 0;
  std::vector<std::string> diagnosticLines;
  std::function<void(std::string_view what)> onShown;  // "banner", "interstitial", "video"

 private:
  PreferenceStore& store_;
  RewardedClosed pendingVideo_;
  InterstitialClosed pendingInterstitial_;
};

// ---- sharing ----------------------------------------------------------------------------
class ShareBridge {
 public:
  virtual ~ShareBridge() = default;
  // Offers `text` (with `subject`) to the system's share sheet titled `chooserTitle`.
  virtual void share(const std::string& subject, const std::string& text, const std::string& chooserTitle) = 0;
};

class RecordingShare : public ShareBridge {
 public:
  struct Shared {
    std::string subject, text, chooserTitle;
  };
  void share(const std::string& subject, const std::string& text, const std::string& chooserTitle) override {
    shared.push_back({subject, text, chooserTitle});
  }
  std::vector<Shared> shared;
};

// ---- audio ------------------------------------------------------------------------------
// The sound output behind every audio source of a scene.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  virtual void play(int source, const std::string& clip, bool loop) = 0;  // (re)starts the source's clip
  virtual void playOnce(int source, const std::string& clip) = 0;         // overlaps whatever plays
  virtual void stop(int source) = 0;
  virtual void setPaused(bool paused) = 0;  // the global pause of all audio
  virtual bool paused() const = 0;
};

class RecordingAudio : public AudioOut {
 public:
  struct Call {
    std::string what;  // "play", "once", "stop"
    int source;
    std::string clip;
    bool loop;
  };
  void play(int source, const std::string& clip, bool loop) override { calls.push_back({"play", source, clip, loop}); }
  void playOnce(int source, const std::string& clip) override { calls.push_back({"once", source, clip, false}); }
  void stop(int source) override { calls.push_back({"stop", source, {}, false}); }
  void setPaused(bool p) override { paused_ = p; }
  bool paused() const override { return paused_; }
  int count(std::string_view what, std::string_view clip = {}) const;

  std::vector<Call> calls;

 private:
  bool paused_ = false;
};

}  // namespace crowdrun
