// advertising glue: banner positions, interstitials only when one can be had, rewarded videos
// and their closing line, the remove-ads switch kept by the service under "RemoveAds"
#include "rewards/Testing.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "rewards/Adss.h"

namespace crowdrun {
namespace {

// Runs the advertising behaviours in a real engine, on an in-memory store and a simulated
// advertising service, and checks the service, the store and the logs after operations called by
// name. SetUp opens the store once for each test and boots the application; a test may boot again
// to see what a restart keeps. A boot replaces the engine and the service object, so counters and
// diagnostic lines start afresh while the stored values stay.
class AdvertisingGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // An in-memory SQLite database lasts as long as its connection, so this one object has to be
    // kept over every boot of the test.
    store = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store) << error;
    boot();
  }
  // A start of the application on the same store, with the same advertising service.
  void boot() {
    // The engine goes first because it was given a plain pointer to the service that the next line
    // replaces.
    engine.reset();
    ads = std::make_unique<SimulatedAdvertising>(*store);
    Services s;
    s.store = store.get();
    s.ads = ads.get();
    engine = std::make_unique<Engine>(s);
    engine->addScene(1, "game", [](Scene& sc, std::string&) {
      auto& glue = sc.create("ads");
      glue.addBehaviour<Testing>();
      glue.addBehaviour<Adss>();
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
    engine->frame(1.0 / 60);
    // A failed ASSERT leaves only the function it stands in. When a test calls boot itself, the
    // test body carries on after such a failure.
    ASSERT_TRUE(Testing::instance);
  }
  // Looks the scene up at the time of the call, so it also works after a reload or a new boot.
  void press(const char* operation) {
    std::string error;
    ASSERT_TRUE(engine->scene()->invoke(operation, "", "", error)) << error;
  }

  // Members are destroyed in reverse order: the engine first, then the service, then the store
  // that the service was built on. Reordering these lines would leave pointers to dead objects
  // during teardown.
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<SimulatedAdvertising> ads;
  std::unique_ptr<Engine> engine;
};

// boot has already run one frame, so a second initialisation in that frame would make this 2.
TEST_F(AdvertisingGlue, InitialisesTheServiceBeforeTheFirstFrame) { EXPECT_EQ(ads->initialiseCalls, 1); }

TEST_F(AdvertisingGlue, BannersGoWhereTheyAreAskedFor) {
  press("Testing.showbannertop");
  EXPECT_TRUE(ads->bannerShown);
  EXPECT_EQ(ads->bannerPosition, BannerPosition::Top);
  press("Testing.showbannerbelow");
  EXPECT_EQ(ads->bannerPosition, BannerPosition::Bottom);
  press("Testing.hidebanner");
  EXPECT_FALSE(ads->bannerShown);
}

TEST_F(AdvertisingGlue, SwitchaaAlternatesStartingAtTheBottomInEveryLoad) {
  const BannerPosition want[] = {BannerPosition::Bottom, BannerPosition::Top, BannerPosition::Bottom};
  // The sequence has an odd length on purpose of the check: after Bottom, Top, Bottom a state that
  // survived the reload would give Top first in the second round.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    if (load) {
      engine->loadScene(1);
      engine->frame(1.0 / 60);
    }
    // A banner asked for elsewhere does not move the alternation.
    press("Testing.showbannertop");
    for (std::size_t i = 0; i < std::size(want); ++i) {
      SCOPED_TRACE(i);
      press("Testing.switchaa");
      EXPECT_TRUE(ads->bannerShown);
      EXPECT_EQ(ads->bannerPosition, want[i]);
    }
  }
}

TEST_F(AdvertisingGlue, AnInterstitialOnlyWhenOneIsAvailableAndAdsAreOn) {
  const struct {
    const char* name;
    bool available, removed, shown;
  } cases[] = {{"available", true, false, true},
               {"none available", false, false, false},
               {"ads removed", true, true, false},
               {"both", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ads->available = c.available;
    // The switch is set in both directions because all cases share one store; otherwise the
    // removal of one case would carry over into the next.
    press(c.removed ? "Testing.RemoveaddTrue" : "Testing.RemoveaddFalse");
    // The counter runs on over the cases, so the difference is compared.
    const int before = ads->interstitialsShown;
    press("Testing.showInter");
    EXPECT_EQ(ads->interstitialsShown - before, c.shown ? 1 : 0);
  }
}

TEST_F(AdvertisingGlue, AClosedInterstitialIsReportedOnlyInDiagnosticMode) {
  const std::string line = "Interstitial closed from: simulated -> Resume Game ";
  press("Testing.showInter");
  engine->frame(1.0 / 60);
  EXPECT_FALSE(engine->context().log().contains(line));
  EXPECT_TRUE(ads->diagnosticLines.empty());
  // The first interstitial was closed with this off and left no line, so the single line expected
  // at the end belongs to the second one.
  ads->diagnostics = true;
  press("Testing.showInter");
  EXPECT_TRUE(ads->diagnosticLines.empty()) << "the closing call comes on the next frame";
  engine->frame(1.0 / 60);
  EXPECT_TRUE(engine->context().log().contains(line));
  ASSERT_EQ(ads->diagnosticLines.size(), 1u);
  EXPECT_EQ(ads->diagnosticLines[0], line);
}

TEST_F(AdvertisingGlue, AnInterstitialClosedAfterTheSceneWasLeftIsHarmless) {
  // The retry button reloads the scene, then asks for the interstitial; it closes later.
  ads->autoFinish = false;
  // With diagnostics on, an empty list at the end shows that the closing was not reported, and not
  // merely that reporting was off.
  ads->diagnostics = true;
  press("Testing.showInter");
  ASSERT_TRUE(ads->interstitialShowing());
  engine->loadScene(1);
  engine->frame(1.0 / 60);
  ads->closeInterstitial();
  engine->frame(1.0 / 60);
  EXPECT_TRUE(ads->diagnosticLines.empty()) << "the glue that asked is gone";
}

TEST_F(AdvertisingGlue, ARewardedVideoIsShownOnlyWhenOneCanBeHadAndItsClosingIsReported) {
  const struct {
    const char* name;
    AdsMode mode;
    int admobReward;
    const char* line;  // empty: no video, no closing line
  } cases[] = {{"watched", AdsMode::Watched, 0, "Closed rewarded from: simulated -> Completed True"},
               {"closed early", AdsMode::Closed, 0, "Closed rewarded from: simulated -> Completed False"},
               {"none to be had", AdsMode::None, 2, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service starts with no videos and no lines, so the counts below belong to one case.
    // The store survives the boot, which is why the reward value is reset by hand next.
    boot();
    store->setInt(keys::AdmobReward, 0);
    ads->setMode(c.mode);
    press("Testing.showrewarded");
    engine->frame(1.0 / 60);
    EXPECT_EQ(store->getInt(keys::AdmobReward), c.admobReward);
    // The first character of the line decides: an empty text starts with the terminating zero and
    // stands for a case without a video.
    EXPECT_EQ(Testing::instance->isreadyyy, *c.line != 0);
    EXPECT_EQ(ads->videosShown, *c.line ? 1 : 0);
    if (*c.line) {
      EXPECT_TRUE(engine->context().log().contains(c.line));
      EXPECT_EQ(ads->diagnosticLines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(ads->diagnosticLines.empty());
    }
  }
}

TEST_F(AdvertisingGlue, EveryBannerRequestIsReportedWithWhatCameOfIt) {
  press("Testing.showbannerbelow");
  press("Testing.RemoveaddTrue");
  press("Testing.showbannertop");
  // Ads are switched on again so that the last request fails for want of an advert and not because
  // of the removal.
  press("Testing.RemoveaddFalse");
  ads->setMode(AdsMode::None);
  // The first switchaa of a load asks for the bottom, whatever the direct request for the top did,
  // hence "banner bottom" in the third entry.
  press("Testing.switchaa");
  std::vector<std::string> got;
  for (const auto& e : engine->context().events().ofKind("advert requested"))
    got.push_back(e.field("advert") + " " + e.field("position") + " " + e.field("result"));
  EXPECT_EQ(
      got, (std::vector<std::string>{"banner bottom shown", "banner top ads removed", "banner bottom none available"}));
}

TEST_F(AdvertisingGlue, RemovingAdsIsStoredUnderRemoveAdsAndOutlivesARestart) {
  press("Testing.showbannerbelow");
  press("Testing.RemoveaddTrue");
  EXPECT_EQ(store->getInt(keys::RemoveAds), 1);
  EXPECT_FALSE(ads->bannerShown) << "the banner goes at once";

  // Engine and service are built anew, so the store is the only carrier of the switch into the
  // following checks.
  boot();
  press("Testing.showbannerbelow");
  press("Testing.switchaa");
  EXPECT_FALSE(ads->bannerShown);
  press("Testing.showInter");
  EXPECT_EQ(ads->interstitialsShown, 0);

  press("Testing.RemoveaddFalse");
  EXPECT_EQ(store->getInt(keys::RemoveAds), 0);
  press("Testing.showbannerbelow");
  EXPECT_TRUE(ads->bannerShown);
  press("Testing.showInter");
  // Counted from the second boot: the refused request above added nothing, so this press brings it
  // from 0 to 1.
  EXPECT_EQ(ads->interstitialsShown, 1);
}

}  // namespace
}  // namespace crowdrun
