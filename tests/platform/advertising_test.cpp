// the simulated advertising service: what each mode offers, callbacks held for the frame loop,
// the mode names; and the links the recording device hands on
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/services.h"
#include "platform/store.h"

namespace crowdrun {
namespace {

// In None mode a rewarded request still gets its answer, with completed false, while an
// interstitial request gets no callback at all.
TEST(SimulatedAdvertising, EachModeOffersWhatItSays) {
  struct Case {
    AdsMode mode;
    bool available;
    bool watched;  // how a shown video ends
  };
  const Case cases[] = {{AdsMode::Watched, true, true}, {AdsMode::Closed, true, false}, {AdsMode::None, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(adsModeName(c.mode)));
    auto store = makeMemoryStore();
    SimulatedAdvertising ads(*store);
    ads.setMode(c.mode);
    EXPECT_EQ(ads.rewardedAvailable(), c.available);
    EXPECT_EQ(ads.interstitialAvailable(), c.available);
    EXPECT_EQ(ads.bannerAvailable(), c.available);
    ads.showBanner(BannerPosition::Top);
    EXPECT_EQ(ads.bannerShown, c.available);
    // Both callbacks write to locals, so counts taken before and after deliverCallbacks() show
    // when they ran.
    int interstitials = 0;
    ads.showInterstitial([&](const std::string&) { ++interstitials; });
    std::vector<bool> endings;
    ads.showRewarded([&](bool completed, const std::string&) { endings.push_back(completed); });
    EXPECT_TRUE(endings.empty()) << "nothing before the frame loop takes it";
    EXPECT_EQ(interstitials, 0);
    ads.deliverCallbacks();
    EXPECT_EQ(endings, std::vector<bool>{c.watched});
    EXPECT_EQ(interstitials, c.available ? 1 : 0);
    // The second delivery finds an empty queue; a callback left in it would make endings grow to
    // 2.
    ads.deliverCallbacks();
    EXPECT_EQ(endings.size(), 1u) << "once";
  }
}

// Removal is written to the store as 1 and lifted as 0. Rewarded videos stay available, since the
// player asks for them.
TEST(SimulatedAdvertising, RemovedAdsStopBannersAndInterstitialsButNotVideos) {
  auto store = makeMemoryStore();
  SimulatedAdvertising ads(*store);
  ads.removeAds(true);
  EXPECT_EQ(store->getInt("RemoveAds"), 1);
  EXPECT_FALSE(ads.bannerAvailable());
  EXPECT_FALSE(ads.interstitialAvailable());
  EXPECT_TRUE(ads.rewardedAvailable());
  ads.removeAds(false);
  EXPECT_EQ(store->getInt("RemoveAds"), 0);
  EXPECT_TRUE(ads.bannerAvailable());
}

// Guards against an endless frame: a callback that asks for another advert must not have it
// answered in the same delivery.
TEST(SimulatedAdvertising, TheEngineDeliversCallbacksAtTheStartOfAFrameAndANewAdvertWaitsForTheNext) {
  auto store = makeMemoryStore();
  SimulatedAdvertising ads(*store);
  Services s;
  s.store = store.get();
  s.ads = &ads;
  Engine engine(s);
  engine.addScene(1, "empty", [](Scene&, std::string&) { return true; });
  ASSERT_TRUE(engine.loadNow(1));
  std::vector<std::uint64_t> deliveredIn;
  // The function refers to itself, so it needs a named std::function that outlives both
  // deliveries; the size check ends the chain after two.
  std::function<void(bool, const std::string&)> again = [&](bool, const std::string&) {
    deliveredIn.push_back(engine.time().frameCount);
    if (deliveredIn.size() < 2) ads.showRewarded(again);
  };
  ads.showRewarded(again);
  EXPECT_EQ(ads.callbacksWaiting(), 1u);
  engine.frame(1.0 / 60);
  engine.frame(1.0 / 60);
  // The first request was made before frame 1 and is answered there; the one made inside that
  // callback waits for frame 2.
  EXPECT_EQ(deliveredIn, (std::vector<std::uint64_t>{1, 2}));
}

// Names must match exactly, including case and trailing spaces, and a refused name leaves the
// output argument as it was.
TEST(AdsModeNames, ReadBackAndRefuseOthers) {
  for (AdsMode m : {AdsMode::Watched, AdsMode::Closed, AdsMode::None}) {
    AdsMode back = AdsMode::Watched;
    ASSERT_TRUE(parseAdsMode(adsModeName(m), back));
    EXPECT_EQ(back, m);
  }
  AdsMode m = AdsMode::Closed;
  for (const char* bad : {"", "Watched", "no", "none "}) EXPECT_FALSE(parseAdsMode(bad, m)) << bad;
  EXPECT_EQ(m, AdsMode::Closed);
}

// A refused link returns false and is kept in its own list, so it never mixes with the links
// handed on.
TEST(RecordingDevice, HandsOnOnlyWebLinks) {
  RecordingDevice device;
  EXPECT_TRUE(device.openLink("https://example.org"));
  EXPECT_FALSE(device.openLink("market://details?id=1"));
  EXPECT_EQ(device.links, std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(device.refusedLinks, std::vector<std::string>{"market://details?id=1"});
}

}  // namespace
}  // namespace crowdrun
