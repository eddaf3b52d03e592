// recording and simulated services
#include "platform/services.h"

#include <algorithm>
#include <cctype>

#include "platform/store.h"

namespace crowdrun {

namespace {

// Only `s` is lowered, so `prefix` must be given in lower case. The cast keeps std::tolower
// defined for bytes above 0x7f.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool isWebLink(std::string_view url) {
  std::size_t rest = 0;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  const std::string_view host = url.substr(rest, url.find_first_of("/?#", rest) - rest);
  if (host.empty()) return false;
  // The whole link is tested, not just the host. As a signed char, a UTF-8 byte would be negative
  // and count as a control character, hence the conversion.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// ---- advertising ------------------------------------------------------------------------
bool parseAdsMode(std::string_view text, AdsMode& mode) {
  // Matching is exact, case included, against adsModeName, so the spellings live in one place. A
  // new mode must join this list too; on failure `mode` keeps its value.
  for (AdsMode m : {AdsMode::Watched, AdsMode::Closed, AdsMode::None})
    if (text == adsModeName(m)) {
      mode = m;
      return true;
    }
  return false;
}

std::string_view adsModeName(AdsMode mode) {
  switch (mode) {
    case AdsMode::Watched: return "watched";
    case AdsMode::Closed: return "closed";
    case AdsMode::None: return "none";
  }
  return "watched";
}

// None leaves watchToEnd true, which does no harm: showRewarded combines it with `available`, so
// the video still ends unwatched.
void SimulatedAdvertising::setMode(AdsMode mode) {
  available = mode != AdsMode::None;
  watchToEnd = mode != AdsMode::Closed;
}

void SimulatedAdvertising::showRewarded(RewardedClosed onClosed) {
  // The glue asks for availability first; a video asked for regardless still ends, unwatched.
  ++videosShown;
  // The callback is stored only after this hook, so videoShowing() does not yet report this video
  // inside onShown.
  if (onShown) onShown("video");
  pendingVideo_ = std::move(onClosed);
  // With autoFinish off and adverts available, the video stays pending until the driver calls
  // finishVideo.
  if (autoFinish || !available) finishVideo(available && watchToEnd);
}

bool SimulatedAdvertising::interstitialAvailable() const { return available && !adsRemoved(); }

void SimulatedAdvertising::showInterstitial(InterstitialClosed onClosed) {
  // Unlike a refused video, a refused interstitial drops onClosed without running it, so a caller
  // that waits for it must check interstitialAvailable() first.
  if (adsRemoved() || !available) return;
  ++interstitialsShown;
  if (onShown) onShown("interstitial");
  pendingInterstitial_ = std::move(onClosed);
  if (autoFinish) closeInterstitial();
}

void SimulatedAdvertising::showBanner(BannerPosition position) {
  // Counted before the availability check, so refused requests show up here as well.
  ++bannerRequests;
  if (!bannerAvailable()) return;
  bannerShown = true;
  bannerPosition = position;
  if (onShown) onShown("banner");
}

void SimulatedAdvertising::removeAds(bool removed) {
  store_.setInt("RemoveAds", removed ? 1 : 0);
  // Passing false later does not bring the banner back; that takes another showBanner.
  if (removed) bannerShown = false;
}

bool SimulatedAdvertising::adsRemoved() const { return store_.getInt("RemoveAds") == 1; }

// Moves the callback from pending to the ended queue. The explicit null matters because a
// moved-from std::function has an unspecified state, and videoShowing() reads it; a second call
// then finds nothing and queues nothing.
void SimulatedAdvertising::finishVideo(bool watchedToEnd) {
  auto cb = std::move(pendingVideo_);
  pendingVideo_ = nullptr;
  if (!cb) return;
  // The advertiser is copied now, so changing it before delivery does not alter this report.
  ended_.push_back([cb = std::move(cb), watchedToEnd, who = advertiser] { cb(watchedToEnd, who); });
}

void SimulatedAdvertising::closeInterstitial() {
  auto cb = std::move(pendingInterstitial_);
  pendingInterstitial_ = nullptr;
  if (!cb) return;
  ended_.push_back([cb = std::move(cb), who = advertiser] { cb(who); });
}

void SimulatedAdvertising::deliverCallbacks() {
  // A callback may show the next advert; that one's callback waits for the next delivery.
  std::vector<std::function<void()>> due;
  // Looping over ended_ itself would break when a callback ends another advert, since push_back
  // may reallocate the list being walked.
  due.swap(ended_);
  for (auto& cb : due) cb();
}

// ---- sharing ----------------------------------------------------------------------------
namespace {

// The values of the send intent's static fields on a phone.
const std::pair<std::string_view, std::string_view> kIntentFields[] = {
    {"ACTION_SEND", "android.intent.action.SEND"},
    {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
    {"EXTRA_TEXT", "android.intent.extra.TEXT"},
};
constexpr std::string_view kIntentClass = "android.content.Intent";

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

}  // namespace

// References are positions counted from 1: reference 1 is objects_[0], while 0, negatives and
// numbers past the end give null. The pointer holds only until the next add(), which may move the
// objects.
RecordingShare::Obj* RecordingShare::object(JavaRef r) {
  return r >= 1 && r <= static_cast<JavaRef>(objects_.size()) ? &objects_[static_cast<std::size_t>(r - 1)] : nullptr;
}

JavaRef RecordingShare::add(Obj o) {
  objects_.push_back(std::move(o));
  // The size after the push is the new object's reference. Nothing erases objects, so references
  // stay valid.
  return static_cast<JavaRef>(objects_.size());
}

std::string RecordingShare::describe(const JavaValue& v) const {
  switch (v.kind) {
    case JavaValue::Kind::None: return "null";
    case JavaValue::Kind::Text: return "\"" + v.text + "\"";
    case JavaValue::Kind::Object: return "#" + std::to_string(v.object);
  }
  return "null";
}

JavaRef RecordingShare::findClass(const std::string& name) {
  // Logged before the android check, so failed lookups are recorded too.
  calls.push_back("class " + name);
  if (!android) return 0;
  return add({"class", name, {}, {}, {}, {}, 0});
}

JavaRef RecordingShare::newObject(JavaRef cls) {
  Obj* c = object(cls);
  calls.push_back("new #" + std::to_string(cls));
  if (!c || c->kind != "class") return 0;
  // The name is copied into the new object before add() can move what `c` points to.
  return add({c->name == kIntentClass ? "intent" : "object", c->name, {}, {}, {}, {}, 0});
}

JavaValue RecordingShare::staticField(JavaRef cls, const std::string& field) {
  Obj* c = object(cls);
  calls.push_back("static #" + std::to_string(cls) + "." + field);
  if (!c || c->name != kIntentClass) return {};
  for (const auto& [name, value] : kIntentFields)
    if (name == field) return JavaValue::of(std::string(value));
  return {};
}

JavaValue RecordingShare::call(JavaRef target, const std::string& method, const std::vector<JavaValue>& args) {
  std::vector<std::string> shown;
  for (const auto& a : args) shown.push_back(describe(a));
  calls.push_back("#" + std::to_string(target) + "." + method + "(" + joined(shown) + ")");
  Obj* o = object(target);
  if (!o) return {};
  // A missing argument, or one holding an object, reads as empty text.
  auto text = [&](std::size_t i) { return i < args.size() ? args[i].text : std::string(); };
  if (o->kind == "intent") {
    if (method == "setAction") o->action = text(0);
    if (method == "setType") o->type = text(0);
    if (method == "putExtra") o->extras.emplace_back(text(0), text(1));
    return JavaValue::of(target);  // the intent's setters hand back the intent
  }
  if (o->kind == "activity" && method == "startActivity" && !args.empty()) {
    // Follows the chooser's `wraps` back to the intent: a chooser with wraps 3 leads to reference
    // 3. An intent started directly has wraps 0, finds no object and counts as no share.
    const Obj* chooser = object(args[0].object);
    const Obj* intent = chooser ? object(chooser->wraps) : nullptr;
    if (intent && intent->action == "android.intent.action.SEND") {
      Shared s;
      s.chooserTitle = chooser->chooserTitle;
      // When a key was put twice, the later value wins.
      for (const auto& [k, v] : intent->extras) {
        if (k == "android.intent.extra.SUBJECT") s.subject = v;
        if (k == "android.intent.extra.TEXT") s.text = v;
      }
      shared.push_back(std::move(s));
    }
  }
  return {};
}

JavaValue RecordingShare::callStatic(JavaRef cls, const std::string& method, const std::vector<JavaValue>& args) {
  std::vector<std::string> shown;
  for (const auto& a : args) shown.push_back(describe(a));
  calls.push_back("#" + std::to_string(cls) + "::" + method + "(" + joined(shown) + ")");
  Obj* c = object(cls);
  if (!c || c->name != kIntentClass || method != "createChooser" || args.empty()) return {};
  // `wraps` is the link that startActivity follows in call(); a text argument leaves it 0.
  Obj chooser{"intent", std::string(kIntentClass), {}, {}, {}, {}, args[0].object};
  chooser.chooserTitle = args.size() > 1 ? args[1].text : std::string();
  return JavaValue::of(add(std::move(chooser)));
}

JavaRef RecordingShare::currentActivity() {
  calls.push_back("activity");
  if (!android) return 0;
  // Made once and reused, so repeated calls return the same reference; 0 can mean "not made yet"
  // because references start at 1.
  if (!activity_) activity_ = add({"activity", "activity", {}, {}, {}, {}, 0});
  return activity_;
}

void RecordingShare::share(const std::string& subject, const std::string& text, const std::string& chooserTitle) {
  calls.push_back("share \"" + text + "\"");
  // Lands in the same list as shares made through a chooser, whatever `android` says.
  shared.push_back({subject, text, chooserTitle});
}

// An empty `clip` matches every clip: after plays of "a", "b", "a", count("play") is 3 and
// count("play", "a") is 2.
int RecordingAudio::count(std::string_view what, std::string_view clip) const {
  int n = 0;
  for (const auto& c : calls)
    if (c.what == what && (clip.empty() || c.clip == clip)) ++n;
  return n;
}

}  // namespace crowdrun
