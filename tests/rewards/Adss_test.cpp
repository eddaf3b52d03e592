// reward ledger: every entry point with a video watched, closed early or not to be had; each
// grant paid once per watched video; a grant still owed when the scene changes is paid by the
// next scene's ledger
#include "rewards/Adss.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reward_scene.h"

namespace crowdrun {
namespace {

using rewardtest::kWincoin;
using rewardtest::RewardScene;

// What the store and the scene look like after a rewarded entry point and its video.
struct Outcome {
  // The defaults describe an untouched store except for cash, which the table's baseline sets to
  // its own starting balance.
  int keys = 0, cash = 0, weapon = 0, sheild = 0, weaponcash = 0, shieldcash = 0, admobReward = 0;
  bool reloaded = false;
  std::string winLabel = "0";
  // Equality takes in all members, so one comparison in the table test also catches a grant that
  // changes something it should leave alone.
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Outcome; otherwise a failed comparison prints raw bytes instead of named values.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{keys " << o.keys << ", cash " << o.cash << ", weapon " << o.weapon << ", sheild " << o.sheild
      << ", weaponcash " << o.weaponcash << ", shieldcash " << o.shieldcash << ", AdmobReward " << o.admobReward
      << ", reloaded " << o.reloaded << ", label " << o.winLabel << "}";
}

// Starting above zero lets the table tell cash that was added from cash that was overwritten: a
// coin video must end at 1400, not 400.
constexpr int kCash = 1000;

struct EntryCase {
  const char* entry;
  AdsMode mode;
  Outcome want;
  // Only the last "advert requested" result is compared, but the "advert closed" list is compared
  // whole, so an empty list demands that no video was closed at all.
  std::vector<std::string> requested, closed;  // "advert requested" and "advert closed" results
};

// The rows below copy this while they are being initialized, so it must stay defined above
// kEntries.
const Outcome kNothing{0, kCash, 0, 0, 0, 0, 0, false, "0"};

// Builds an expectation by changing a copy of the baseline, so a row states only what differs. The
// parameter is a plain function pointer, which means the lambdas passed in cannot capture
// anything.
Outcome with(void (*change)(Outcome&)) {
  Outcome o = kNothing;
  change(o);
  return o;
}

// Rows with no video to be had still expect one change: AdmobReward is left at 2 and nothing is
// paid. A video closed early leaves the store at the baseline.
const EntryCase kEntries[] = {
    {"rewardingadmob", AdsMode::Watched, with([](Outcome& o) { o.keys = 1; }), {"shown"}, {"watched"}},
    {"rewardingadmob", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardingadmob", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewardwincoin",
     AdsMode::Watched,
     with([](Outcome& o) {
       o.cash += kWincoin;
       // The label shows double the win while the store gains kWincoin only once.
       o.winLabel = std::to_string(2 * kWincoin);
     }),
     {"shown"},
     {"watched"}},
    {"rewardwincoin", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardwincoin", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewardingadmobhealth", AdsMode::Watched, with([](Outcome& o) { o.reloaded = true; }), {"shown"}, {"watched"}},
    {"rewardingadmobhealth", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardingadmobhealth", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewardingweaponvidnet",
     AdsMode::Watched,
     with([](Outcome& o) {
       o.weapon = 1;
       o.weaponcash = 10;
     }),
     {"shown"},
     {"watched"}},
    {"rewardingweaponvidnet", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardingweaponvidnet", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewardingsheildvidnet",
     AdsMode::Watched,
     with([](Outcome& o) {
       o.sheild = 1;
       o.shieldcash = 100;
     }),
     {"shown"},
     {"watched"}},
    {"rewardingsheildvidnet", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardingsheildvidnet", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewardingcoinvidnet", AdsMode::Watched, with([](Outcome& o) { o.cash += 400; }), {"shown"}, {"watched"}},
    {"rewardingcoinvidnet", AdsMode::Closed, kNothing, {"shown"}, {"closed early"}},
    {"rewardingcoinvidnet", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
    {"rewarding", AdsMode::Watched, kNothing, {"shown"}, {"watched"}},
    {"rewarding", AdsMode::None, with([](Outcome& o) { o.admobReward = 2; }), {"none available"}, {}},
};

class LedgerEntryPoint : public testing::TestWithParam<EntryCase> {};

// The store is filled before load and the advert mode is set before the first frame, so the entry
// point is called on a scene that has already settled.
TEST_P(LedgerEntryPoint, PaysWhatItPromisesOnlyForAWatchedVideo) {
  const EntryCase& c = GetParam();
  RewardScene s;
  s.store->setInt(keys::Cash, kCash);
  s.load();
  s.ads().setMode(c.mode);
  s.frames();
  // Counted after the first load, so that only a load caused by the reward makes the numbers
  // differ.
  const auto loads = s.engine->scenesLoaded();
  s.call(std::string("Adss.") + c.entry);
  s.frames(3);
  Outcome got;
  got.keys = s.keys();
  got.cash = s.cash();
  got.weapon = s.store->getInt(keys::Weapon);
  got.sheild = s.store->getInt(keys::Sheild);
  got.weaponcash = s.store->getInt(keys::WeaponCash);
  got.shieldcash = s.store->getInt(keys::ShieldCash);
  got.admobReward = s.store->getInt(keys::AdmobReward);
  got.reloaded = s.engine->scenesLoaded() != loads;
  got.winLabel = s.label("wincoins");
  // A reload replaces the label that was read above, so its text is set to the baseline value and
  // does not decide the comparison.
  if (got.reloaded) got.winLabel = "0";  // the label of the new scene
  EXPECT_EQ(got, c.want);
  // Calling back() needs at least one recorded request; an entry point that reported none would
  // make this undefined rather than a plain failure.
  EXPECT_EQ(s.results("advert requested").back(), c.requested.back());
  EXPECT_EQ(s.results("advert closed"), c.closed);
  // A reward is reported as granted exactly when something was paid.
  EXPECT_EQ(s.events().ofKind("reward granted").size(), c.want == kNothing || c.mode != AdsMode::Watched ? 0u : 1u)
      << "rewarding pays nothing of its own";
  // Nothing of a reload is left pending for the next start.
  EXPECT_EQ(s.store->getInt(keys::AdmobRewardHealth), 0);
  EXPECT_EQ(s.store->getInt(keys::CoinWin), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LedgerEntryPoint, testing::ValuesIn(kEntries),
                         [](const testing::TestParamInfo<EntryCase>& p) {
                           // Test names must be unique, so a pair of entry point and mode can
                           // appear in the table only once.
                           return std::string(p.param.entry) + "_" + std::string(adsModeName(p.param.mode));
                         });

TEST(Ledger, AWatchedVideoPaysInTheFrameItsCallbackReachesTheGame) {
  RewardScene s;
  s.load();
  s.frames();
  s.call("Adss.rewardingadmob");
  EXPECT_EQ(s.keys(), 0) << "the callback waits for the frame loop";
  // The request flag is raised by the call itself, before any payment, and is what the later
  // callback pays from.
  EXPECT_TRUE(s.ledger().assd);
  s.frames();
  EXPECT_EQ(s.keys(), 1);
  EXPECT_EQ(s.store->getInt(keys::AdmobReward), 0);
}

// The ledger's request flags end with their grant: a later video pays only its own reward.
TEST(Ledger, EachWatchedVideoPaysOnlyWhatWasAskedForIt) {
  struct Case {
    const char* first;
    const char* second;
    int keys, cash, weapon;
  };
  // Each row gives the totals after both videos: a win followed by a coin video ends at 1000 +
  // kWincoin + 400, with no second kWincoin from a leftover flag.
  const Case cases[] = {
      {"rewardingadmob", "rewardingweaponvidnet", 1, kCash, 1},
      {"rewardingadmob", "rewardingadmob", 2, kCash, 0},
      {"rewardwincoin", "rewardingcoinvidnet", 0, kCash + kWincoin + 400, 0},
      {"rewardwincoin", "rewardwincoin", 0, kCash + 2 * kWincoin, 0},
      {"rewardingweaponvidnet", "rewardingadmob", 1, kCash, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    RewardScene s;
    s.store->setInt(keys::Cash, kCash);
    s.load();
    s.frames();
    s.call(std::string("Adss.") + c.first);
    // The first grant has to finish before the second request, or both flags would be up together
    // and the case would no longer show that they are cleared.
    s.frames(2);
    s.call(std::string("Adss.") + c.second);
    s.frames(2);
    EXPECT_EQ(s.keys(), c.keys);
    EXPECT_EQ(s.cash(), c.cash);
    EXPECT_EQ(s.store->getInt(keys::Weapon), c.weapon);
    EXPECT_FALSE(s.ledger().assd || s.ledger().coinswin || s.ledger().weapvidnet);
  }
}

TEST(Ledger, AWeakerEnemyVideoReloadsOnceAndALaterVideoDoesNotReloadAgain) {
  RewardScene s;
  s.load();
  s.frames();
  const auto loads = s.engine->scenesLoaded();
  s.call("Adss.rewardingadmobhealth");
  s.frames(2);
  EXPECT_EQ(s.engine->scenesLoaded(), loads + 1);
  s.call("Adss.rewardingcoinvidnet");
  s.frames(2);
  // The coin video's grant would load the scene a second time if the health request were still
  // standing.
  EXPECT_EQ(s.engine->scenesLoaded(), loads + 1);
  // The level start consumed the weakening.
  EXPECT_EQ(s.store->getInt(keys::Check), 0);
}

TEST(Ledger, ARequestLeftByAVideoClosedEarlyIsPaidByTheNextWatchedVideoOnce) {
  RewardScene s;
  s.load();
  s.ads().setMode(AdsMode::Closed);
  s.frames();
  s.call("Adss.rewardingadmob");
  s.frames(2);
  EXPECT_EQ(s.keys(), 0);
  EXPECT_TRUE(s.ledger().assd) << "still asked for";
  s.ads().setMode(AdsMode::Watched);
  s.call("Adss.rewardingadmob");
  s.frames(2);
  EXPECT_EQ(s.keys(), 1);
  // This entry point asks for no reward of its own, so a third-video key could only come from a
  // request flag that was not cleared.
  s.call("Adss.rewarding");
  s.frames(2);
  EXPECT_EQ(s.keys(), 1);
}

TEST(Ledger, AKeyStillOwedWhenTheSceneChangesIsPaidByTheNextScenesLedger) {
  RewardScene s;
  s.load();
  s.frames();
  // The video ends in the frame whose end changes the scene.
  s.ads().autoFinish = false;
  s.call("Adss.rewardingadmob");
  s.ads().finishVideo(true);
  // Requested in the same frame as the finished video, so the callback and the scene change
  // compete for one frame and the key must survive.
  s.engine->loadScene(1);
  s.frames();
  EXPECT_EQ(s.keys(), 1);
  // A key owed when the scene went (written, not yet paid) comes with the new scene's first tick.
  s.store->setInt(keys::AdmobReward, 1);
  s.engine->loadScene(1);
  s.frames();  // the load happens at the end of this frame, after this scene's ledger paid it
  EXPECT_EQ(s.keys(), 2);
  s.frames(3);
  EXPECT_EQ(s.keys(), 2) << "paid once";
}

TEST(Ledger, AKeyMessageLeftInTheStoreIsPaidInTheFirstFrameOfTheNextStart) {
  RewardScene s;
  s.store->setInt(keys::AdmobReward, 1);
  // Beginning with two keys shows that the pending message adds to the count: 2 + 1 = 3.
  s.store->setInt(keys::Keys, 2);
  s.load();
  s.frames();
  EXPECT_EQ(s.keys(), 3);
  EXPECT_EQ(s.store->getInt(keys::AdmobReward), 0);
  s.frames(4);
  EXPECT_EQ(s.keys(), 3);
}

TEST(Ledger, UpgradeVideosAtTheTopLevelPayNothingButAreDoneWith) {
  RewardScene s;
  // Levels count from zero, so with two of them a stored weapon of 1 is already the last.
  s.weaponLevels = 2;
  s.store->setInt(keys::Weapon, 1);
  s.store->setInt(keys::WeaponCash, 100);
  s.store->setInt(keys::Cash, 37);
  s.load();
  s.frames();
  s.call("Adss.rewardingweaponvidnet");
  s.frames(2);
  EXPECT_EQ(s.store->getInt(keys::Weapon), 1);
  EXPECT_EQ(s.store->getInt(keys::WeaponCash), 100);
  // The flag must drop even though nothing was paid, or the request would stay open for a later
  // video.
  EXPECT_FALSE(s.ledger().weapvidnet);
  EXPECT_EQ(s.shop().totalcash, 37);
}

TEST(Ledger, ThePayingStepsWithoutAVideoPayWhatWasAskedFor) {
  RewardScene s;
  s.load();
  s.ads().setMode(AdsMode::None);
  s.frames();
  s.call("Adss.rewardingcoinvidnet");  // none to be had: asked for, not paid
  s.call("Adss.rewardingadmob");
  s.frames();
  EXPECT_EQ(s.cash(), 0);
  // Runs the paying steps directly, and both open requests are settled together: 400 cash and one
  // key.
  s.call("Testing.asssssdddd");
  s.frames();
  EXPECT_EQ(s.cash(), 400);
  EXPECT_EQ(s.keys(), 1);
}

}  // namespace
}  // namespace crowdrun
