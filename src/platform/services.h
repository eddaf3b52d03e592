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
// True for an absolute http or https link with a host and nothing a launcher could misread:
// no spaces, no control characters. The only links a device hands to the system.
bool isWebLink(std::string_view url);

class Device {
 public:
  virtual ~Device() = default;
  virtual void vibrate() = 0;
  // Hands an http(s) link to the system (browser or store); anything else is refused. True when
  // the link was handed over.
  virtual bool openLink(const std::string& url) = 0;
  virtual void quit() = 0;
};

class RecordingDevice : public Device {
 public:
  void vibrate() override { ++vibrations; }
  bool openLink(const std::string& url) override {
    if (!isWebLink(url)) {
      refusedLinks.push_back(url);
      return false;
    }
    links.push_back(url);
    return true;
  }
  void quit() override { quitRequested = true; }

  int vibrations = 0;
  std::vector<std::string> links;
  std::vector<std::string> refusedLinks;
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
  // False while ads are switched off or none can be had.
  virtual bool bannerAvailable() const = 0;
  virtual void showBanner(BannerPosition position) = 0;
  virtual void hideBanner() = 0;
  virtual void removeAds(bool removed) = 0;
  virtual bool adsRemoved() const = 0;
  virtual bool diagnosticMode() const = 0;
  virtual void diagnosticText(const std::string& text) = 0;
  // Runs the callbacks of adverts that have ended since the last call. The engine calls it once
  // per frame, before the frame's physics steps, so callbacks reach the game on its frame loop
  // and never in the middle of a behaviour's step.
  virtual void deliverCallbacks() = 0;
};

// How the simulated service behaves for a whole run (`--ads MODE`).
enum class AdsMode {
  Watched,  // every kind of advert can be had; videos are watched to the end
  Closed,   // every kind can be had; videos are closed before their end
  None,     // no advert of any kind can be had
};
// "watched", "closed", "none"; false for any other text.
bool parseAdsMode(std::string_view text, AdsMode& mode);
std::string_view adsModeName(AdsMode mode);

// The advertising service as a headless run or a desktop window plays it: adverts are
// available or not by a switch; a shown video ends (watched or closed early) when the driver
// says so, or at once when `autoFinish` is set. Either way its callback waits for the next
// deliverCallbacks(). The remove-ads state lives in the preference store under "RemoveAds", as
// the real service keeps it.
class SimulatedAdvertising : public AdvertisingService {
 public:
  explicit SimulatedAdvertising(PreferenceStore& store) : store_(store) {}

  void initialise() override { ++initialiseCalls; }
  bool rewardedAvailable() const override { return available; }
  void showRewarded(RewardedClosed onClosed) override;
  bool interstitialAvailable() const override;
  void showInterstitial(InterstitialClosed onClosed) override;
  bool bannerAvailable() const override { return available && !adsRemoved(); }
  void showBanner(BannerPosition position) override;
  void hideBanner() override { bannerShown = false; }
  void removeAds(bool removed) override;
  bool adsRemoved() const override;
  bool diagnosticMode() const override { return diagnostics; }
  void diagnosticText(const std::string& text) override { diagnosticLines.push_back(text); }
  void deliverCallbacks() override;

  void setMode(AdsMode mode);

  // Driver side: end the video or interstitial on screen. Its callback comes with the next
  // deliverCallbacks().
  bool videoShowing() const { return static_cast<bool>(pendingVideo_); }
  bool interstitialShowing() const { return static_cast<bool>(pendingInterstitial_); }
  void finishVideo(bool watchedToEnd);
  void closeInterstitial();
  // Callbacks of ended adverts not yet delivered.
  std::size_t callbacksWaiting() const { return ended_.size(); }

  bool available = true;   // an advert of every kind can be had (banners too)
  bool watchToEnd = true;  // shown videos are watched to the end, else closed before it
  bool autoFinish = true;  // videos end and interstitials close as soon as they are shown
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
  std::vector<std::function<void()>> ended_;  // callbacks of ended adverts, in the order they ended
};

// ---- sharing ----------------------------------------------------------------------------
// An object of the Android system classes as the bridge hands it out; 0 is no object.
using JavaRef = int;
// A value passed to or returned from the Android system classes: nothing, a text or an object.
struct JavaValue {
  enum class Kind { None, Text, Object };
  Kind kind = Kind::None;
  std::string text;
  JavaRef object = 0;

  static JavaValue of(std::string t) { return {Kind::Text, std::move(t), 0}; }
  static JavaValue of(JavaRef o) { return {Kind::Object, {}, o}; }
  bool operator==(const JavaValue&) const = default;
};

// The share bridge: the Android system classes reached by class, field and method name (as the
// game's share button drives the share sheet), and, for a system without them, a plain offer of
// a text to whatever that system shares with.
class ShareBridge {
 public:
  virtual ~ShareBridge() = default;
  // The class of that name, or 0 when the system has no such class (no Android classes at all
  // off a phone).
  virtual JavaRef findClass(const std::string& name) = 0;
  // A new object of the class, made with no constructor arguments.
  virtual JavaRef newObject(JavaRef cls) = 0;
  virtual JavaValue staticField(JavaRef cls, const std::string& field) = 0;
  virtual JavaValue call(JavaRef object, const std::string& method, const std::vector<JavaValue>& args) = 0;
  virtual JavaValue callStatic(JavaRef cls, const std::string& method, const std::vector<JavaValue>& args) = 0;
  // The application's activity on screen.
  virtual JavaRef currentActivity() = 0;

  // Offers `text` (with `subject`) to the system's way of sharing, titled `chooserTitle`.
  virtual void share(const std::string& subject, const std::string& text, const std::string& chooserTitle) = 0;
};

// A share bridge without the Android classes: every class lookup finds nothing.
class PlainShareBridge : public ShareBridge {
 public:
  JavaRef findClass(const std::string&) override { return 0; }
  JavaRef newObject(JavaRef) override { return 0; }
  JavaValue staticField(JavaRef, const std::string&) override { return {}; }
  JavaValue call(JavaRef, const std::string&, const std::vector<JavaValue>&) override { return {}; }
  JavaValue callStatic(JavaRef, const std::string&, const std::vector<JavaValue>&) override { return {}; }
  JavaRef currentActivity() override { return 0; }
};

// Records what the game asks of the bridge. With `android` set it plays the part of a phone's
// system classes: intents keep their action, type and extras, and starting a chooser activity
// for a send intent counts as a share. Every call is kept as a line of text in `calls`.
class RecordingShare : public ShareBridge {
 public:
  struct Shared {
    std::string subject, text, chooserTitle;
  };

  JavaRef findClass(const std::string& name) override;
  JavaRef newObject(JavaRef cls) override;
  JavaValue staticField(JavaRef cls, const std::string& field) override;
  JavaValue call(JavaRef object, const std::string& method, const std::vector<JavaValue>& args) override;
  JavaValue callStatic(JavaRef cls, const std::string& method, const std::vector<JavaValue>& args) override;
  JavaRef currentActivity() override;
  void share(const std::string& subject, const std::string& text, const std::string& chooserTitle) override;

  bool android = true;
  std::vector<std::string> calls;
  std::vector<Shared> shared;

 private:
  struct Obj {
    std::string kind;  // "class", "intent", "activity"
    std::string name;  // the class's name
    std::string action, type, chooserTitle;
    std::vector<std::pair<std::string, std::string>> extras;
    JavaRef wraps = 0;  // a chooser's intent
  };
  std::string describe(const JavaValue& v) const;
  Obj* object(JavaRef r);
  JavaRef add(Obj o);
  std::vector<Obj> objects_;
  JavaRef activity_ = 0;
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

// The sound output of a run nobody listens to (headless runs, an engine given none): plays
// nothing and keeps nothing, so a long run does not pile up every sound it made.
class SilentAudio : public AudioOut {
 public:
  void play(int, const std::string&, bool) override {}
  void playOnce(int, const std::string&) override {}
  void stop(int) override {}
  void setPaused(bool p) override { paused_ = p; }
  bool paused() const override { return paused_; }

 private:
  bool paused_ = false;
};

// Keeps every call, for tests that check what was played.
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
