// advertising glue
#include "rewards/Testing.h"

#include <cassert>

#include "core/keys.h"
#include "platform/store.h"
#include "rewards/Adss.h"

namespace crowdrun {

// Connects the game's operations to the advertising service and records requests as events. A
// rewarded video goes from showrewarded through the service's callback to CompleteMethod, and a
// watched one on to payCompleted, which has the Adss ledger pay its immediate rewards and leaves
// the others as store values for that ledger's next frame. Interstitials and banners pay nothing.
// The scene must hold an Adss by the time a video is paid.
SharedInstance<Testing> Testing::instance;

// The lambdas hold a bare `this`, so an operation may run only while this object lives.
void Testing::bindOperations(OperationTable& ops) {
  ops.add("showrewarded", [this] { showrewarded(); });
  ops.add("showInter", [this] { showInter(); });
  ops.add("showbannerbelow", [this] { showbannerbelow(); });
  ops.add("showbannertop", [this] { showbannertop(); });
  ops.add("hidebanner", [this] { hidebanner(); });
  ops.add("switchaa", [this] { switchaa(); });
  ops.add("RemoveaddTrue", [this] { RemoveaddTrue(); });
  ops.add("RemoveaddFalse", [this] { RemoveaddFalse(); });
  ops.add("asssssdddd", [this] { asssssdddd(); });
}

void Testing::onCreate() { instance.claim(this); }

void Testing::onStart() { ctx().ads().initialise(); }

void Testing::showrewarded() {
  AdvertisingService& ads = ctx().ads();
  if (!ads.rewardedAvailable()) {
    // The ledger pays only on 1, so 2 leaves a mark in the store without granting a key.
    store().setInt(keys::AdmobReward, 2);
    ctx().events().record("advert requested", {{"advert", "video"}, {"result", "none available"}});
    return;
  }
  isreadyyy = true;
  ctx().events().record("advert requested", {{"advert", "video"}, {"result", "shown"}});
  // The callback comes on the frame loop once the video is closed; it reaches the glue only
  // while the scene that asked lives.
  ads.showRewarded([self = Ref<Behaviour>(this)](bool completed, const std::string& advertiser) {
    // The cast down from Behaviour holds because the captured object was this Testing. If it is
    // gone or destroyed, the result is dropped and nothing is paid.
    if (auto* t = static_cast<Testing*>(self.get()); t && !t->destroyed()) t->CompleteMethod(completed, advertiser);
  });
}

void Testing::CompleteMethod(bool completed, const std::string& advertiser) {
  const std::string line =
      "Closed rewarded from: " + advertiser + " -> Completed " + std::string(completed ? "True" : "False");
  log(line);
  ctx().ads().diagnosticText(line);
  ctx().events().record("advert closed", {{"advert", "video"}, {"result", completed ? "watched" : "closed early"}});
  // A video closed early has been logged and recorded by now, but pays nothing.
  if (!completed) return;
  log("rewarded video completed");
  log("paying the rewards asked for");
  payCompleted();
}

void Testing::payCompleted() {
  Adss* ledger = Adss::Instance.get();
  assert(ledger && "a scene that shows rewarded videos holds an Adss");
  // Upgrades and the 400 coins are paid, and their flags lowered, inside this call; the three
  // requests below are paid later.
  ledger->checkreward(true);
  // Each pending grant goes into the store for the ledger's next frame, and its request is
  // then done with: a later video pays only what it was asked for.
  if (ledger->coinswin) {
    // For example, a raised coinswin becomes a stored CoinWin of 1; the write moves the store's
    // revision, so Adss::onFrame looks again, pays the coins and writes 0.
    store().setInt(keys::CoinWin, 1);
    ledger->coinswin = false;
  }
  if (ledger->assd) {
    store().setInt(keys::AdmobReward, 1);
    ledger->assd = false;
  }
  if (ledger->assdhealth) {
    store().setInt(keys::AdmobRewardHealth, 1);
    ledger->assdhealth = false;
  }
}

void Testing::showInter() {
  AdvertisingService& ads = ctx().ads();
  if (!ads.interstitialAvailable()) {
    ctx().events().record("advert requested", {{"advert", "interstitial"},
                                               {"result", ads.adsRemoved() ? "ads removed" : "none available"}});
    return;
  }
  ctx().events().record("advert requested", {{"advert", "interstitial"}, {"result", "shown"}});
  // The callback may come after this scene is gone; it reaches the glue only while it lives.
  ads.showInterstitial([self = Ref<Behaviour>(this)](const std::string& advertiser) {
    if (auto* t = static_cast<Testing*>(self.get()); t && !t->destroyed()) t->InterstitialClosed(advertiser);
  });
}

void Testing::InterstitialClosed(const std::string& advertiser) {
  // Closing an interstitial has no effect on the game here; the text serves diagnostics alone.
  if (!ctx().ads().diagnosticMode()) return;
  const std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
  log(line);
  ctx().ads().diagnosticText(line);
}

void Testing::banner(BannerPosition position) {
  AdvertisingService& ads = ctx().ads();
  // Availability is tested first, so "ads removed" is given only as the reason a banner is not
  // available. The result is just for the event: showBanner is called below in every case.
  const char* result = ads.bannerAvailable() ? "shown" : ads.adsRemoved() ? "ads removed" : "none available";
  ctx().events().record(
      "advert requested",
      {{"advert", "banner"}, {"position", position == BannerPosition::Top ? "top" : "bottom"}, {"result", result}});
  ads.showBanner(position);
}

void Testing::showbannerbelow() { banner(BannerPosition::Bottom); }
void Testing::showbannertop() { banner(BannerPosition::Top); }
void Testing::hidebanner() {
  ctx().ads().hideBanner();
  ctx().events().record("advert hidden", {{"advert", "banner"}});
}

void Testing::switchaa() {
  // The side is used before it is flipped, so repeated calls alternate: with `bottom` true this
  // one shows below and the next on top.
  banner(bottom ? BannerPosition::Bottom : BannerPosition::Top);
  bottom = !bottom;
}

void Testing::RemoveaddTrue() { ctx().ads().removeAds(true); }
void Testing::RemoveaddFalse() { ctx().ads().removeAds(false); }

// Takes the same payout path as a watched video, so it pays just the requests already raised in
// the ledger, and nothing if there are none.
void Testing::asssssdddd() {
  log("paying a video without a video");
  payCompleted();
}

}  // namespace crowdrun
