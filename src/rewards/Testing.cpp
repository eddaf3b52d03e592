// advertising glue
#include "rewards/Testing.h"

namespace crowdrun {

SharedInstance<Testing> Testing::instance;

void Testing::bindOperations(OperationTable& ops) {
  ops.add("showInter", [this] { showInter(); });
  ops.add("showbannerbelow", [this] { showbannerbelow(); });
  ops.add("showbannertop", [this] { showbannertop(); });
  ops.add("hidebanner", [this] { hidebanner(); });
  ops.add("switchaa", [this] { switchaa(); });
  ops.add("RemoveaddTrue", [this] { RemoveaddTrue(); });
  ops.add("RemoveaddFalse", [this] { RemoveaddFalse(); });
}

void Testing::onCreate() { instance.claim(this); }

void Testing::onStart() { ctx().ads().initialise(); }

void Testing::showInter() {
  AdvertisingService& ads = ctx().ads();
  if (!ads.interstitialAvailable()) return;
  // The callback may come after this scene is gone; it reaches the glue only while it lives.
  ads.showInterstitial([self = Ref<Behaviour>(this)](const std::string& advertiser) {
    if (auto* t = static_cast<Testing*>(self.get()); t && !t->destroyed()) t->InterstitialClosed(advertiser);
  });
}

void Testing::InterstitialClosed(const std::string& advertiser) {
  if (!ctx().ads().diagnosticMode()) return;
  const std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
  log(line);
  ctx().ads().diagnosticText(line);
}

void Testing::showbannerbelow() { ctx().ads().showBanner(BannerPosition::Bottom); }
void Testing::showbannertop() { ctx().ads().showBanner(BannerPosition::Top); }
void Testing::hidebanner() { ctx().ads().hideBanner(); }

void Testing::switchaa() {
  ctx().ads().showBanner(bottom ? BannerPosition::Bottom : BannerPosition::Top);
  bottom = !bottom;
}

void Testing::RemoveaddTrue() { ctx().ads().removeAds(true); }
void Testing::RemoveaddFalse() { ctx().ads().removeAds(false); }

}  // namespace crowdrun
