// recording and simulated services
#include "platform/services.h"

#include "platform/store.h"

namespace crowdrun {

void SimulatedAdvertising::showRewarded(RewardedClosed onClosed) {
  ++videosShown;
  if (onShown) onShown("video");
  pendingVideo_ = std::move(onClosed);
  if (autoFinish) finishVideo(true);
}

bool SimulatedAdvertising::interstitialAvailable() const { return available && !adsRemoved(); }

void SimulatedAdvertising::showInterstitial(InterstitialClosed onClosed) {
  if (adsRemoved()) return;
  ++interstitialsShown;
  if (onShown) onShown("interstitial");
  pendingInterstitial_ = std::move(onClosed);
  if (autoFinish) closeInterstitial();
}

void SimulatedAdvertising::showBanner(BannerPosition position) {
  ++bannerRequests;
  if (adsRemoved()) return;
  bannerShown = true;
  bannerPosition = position;
  if (onShown) onShown("banner");
}

void SimulatedAdvertising::removeAds(bool removed) {
  store_.setInt("RemoveAds", removed ? 1 : 0);
  if (removed) bannerShown = false;
}

bool SimulatedAdvertising::adsRemoved() const { return store_.getInt("RemoveAds") == 1; }

void SimulatedAdvertising::finishVideo(bool watchedToEnd) {
  auto cb = std::move(pendingVideo_);
  pendingVideo_ = nullptr;
  if (cb) cb(watchedToEnd, advertiser);
}

void SimulatedAdvertising::closeInterstitial() {
  auto cb = std::move(pendingInterstitial_);
  pendingInterstitial_ = nullptr;
  if (cb) cb(advertiser);
}

int RecordingAudio::count(std::string_view what, std::string_view clip) const {
  int n = 0;
  for (const auto& c : calls)
    if (c.what == what && (clip.empty() || c.clip == clip)) ++n;
  return n;
}

}  // namespace crowdrun
