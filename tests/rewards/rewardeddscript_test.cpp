// key chest screen: the prize table, a chest paying and spending a key, the closing panel at
// exactly no keys, no draw without a key, the buttons that follow, and the tapped chest's pictures
#include "rewards/rewardeddscript.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "reward_scene.h"

namespace crowdrun {
namespace {

using rewardtest::RewardScene;

// Checks the key chest screen from its prize table to the objects that a single press changes.
// Tests put the number of keys into the store before the load, since the screen decides at start
// whether to open; those with fewer than three keys open it by hand. They then press chests and
// compare cash, keys, the index drawn and what is shown. The draw is not fixed by the tests, so
// they read the index back from the screen and look its prize up in the table.
TEST(ChestPrizes, DrawsPayTheirTable) {
  const int want[13] = {1000, 1000, 500, 750, 650, 350, 2000, 900, 100, 250, 300, 450, 400};
  for (int draw = 0; draw < 13; ++draw) EXPECT_EQ(rewardeddscript::kPrizes[static_cast<std::size_t>(draw)], want[draw]);
}

TEST(ChestScreen, OpensAtStartWithThreeKeysOnly) {
  for (int keysHeld : {2, 3, 5}) {
    SCOPED_TRACE(keysHeld);
    RewardScene s;
    s.store->setInt(keys::Keys, keysHeld);
    s.load();
    s.frames();
    EXPECT_EQ(s.shown("reward"), keysHeld >= 3);
  }
}

TEST(ChestScreen, EachChestSpendsAKeyAndPaysItsDrawUntilTheLastShowsTheClosure) {
  RewardScene s;
  s.store->setInt(keys::Keys, 3);
  s.load();
  s.frames();
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    // Taken anew for each chest, because the cash adds up from press to press.
    const int before = s.cash();
    s.press("chest" + std::to_string(c));
    const int draw = s.chests().a;
    // The range is asserted before the table is read; an index outside 0 to 12 would read past its
    // end.
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 12);
    EXPECT_EQ(s.cash() - before, rewardeddscript::kPrizes[static_cast<std::size_t>(draw)]);
    EXPECT_EQ(s.keys(), 3 - c);
    EXPECT_EQ(s.shown("closure"), c == 3);
    // The shop's coin total follows in the next frame.
    s.frames();
    EXPECT_EQ(s.shop().totalcash, s.cash());
  }
}

TEST(ChestScreen, EveryDrawComesUpAndPaysWhatTheTableSays) {
  RewardScene s;
  // 400 keys less 390 presses leave 10, so the supply never runs out and each press is a paid
  // draw.
  s.store->setInt(keys::Keys, 400);
  s.load();
  s.frames();
  std::set<int> seen;
  for (int i = 0; i < 390; ++i) {
    const int before = s.cash();
    s.press("chest1");
    seen.insert(s.chests().a);
    ASSERT_EQ(s.cash() - before, rewardeddscript::kPrizes[static_cast<std::size_t>(s.chests().a)]);
  }
  // 390 is thirty presses for each of the 13 draws. If they are equally likely, a given one stays
  // away with a chance of (12/13)^390, about 3 in 10^14.
  EXPECT_EQ(seen.size(), 13u);
  EXPECT_EQ(s.keys(), 10);
}

TEST(ChestScreen, NoDrawWithoutAKey) {
  // A negative count must be refused like zero and must stay as it is, neither reset nor lowered
  // further.
  for (int keysHeld : {0, -2}) {
    SCOPED_TRACE(keysHeld);
    RewardScene s;
    s.store->setInt(keys::Keys, keysHeld);
    s.store->setInt(keys::Cash, 50);
    s.load();
    // With fewer than three keys the screen does not open at start.
    s.object("reward").setActive(true);
    s.frames();
    // A mark set beforehand: a draw would overwrite the index, a refused press leaves it.
    s.chests().a = 6;
    s.call("rewardeddscript.btnforreward");
    EXPECT_EQ(s.keys(), keysHeld);
    EXPECT_EQ(s.cash(), 50);
    EXPECT_EQ(s.chests().a, 6) << "nothing drawn";
    EXPECT_FALSE(s.shown("closure")) << "the closure comes only when the last key is spent";
    EXPECT_EQ(s.events().ofKind("chest opened").size(), 0u);
    EXPECT_EQ(s.events().ofKind("chest refused").size(), 1u);
  }
}

TEST(ChestScreen, AfterTheLastKeyTheKeyVideoButtonThenTheLastButton) {
  RewardScene s;
  s.store->setInt(keys::Keys, 1);
  s.load();
  s.object("reward").setActive(true);
  s.frames();
  s.press("chest2");
  ASSERT_TRUE(s.shown("closure"));
  // Frames of 0.25 s; the first run starts in the next frame tick.
  auto framesUntil = [&s](const char* name) {
    // Counts the frames until the object shows. The limit of 100 ends the loop if it never does,
    // and the comparison with the expected count then fails.
    int n = 0;
    while (!s.shown(name) && n < 100) {
      s.frames();
      ++n;
    }
    return n;
  };
  // At 0.25 s a frame, 3.5 s are 14 frames, and one more goes to starting the run: 15.
  EXPECT_EQ(framesUntil("btnfoerkey"), 15) << "3.5 s of real time after the first run starts";
  // 4 s are 16 frames. This wait begins in the frame in which the first one ends, so no starting
  // frame is added.
  EXPECT_EQ(framesUntil("btnn"), 16) << "4 s of game time after that";
  s.call("rewardeddscript.waittt");
  EXPECT_FALSE(s.shown("reward"));
}

TEST(ChestScreen, TheKeyVideoAllowsOneMoreChest) {
  RewardScene s;
  s.store->setInt(keys::Keys, 1);
  s.load();
  s.object("reward").setActive(true);
  s.frames();
  s.press("chest1");
  // The same 15 frames after which the key video button appears in the timing test.
  s.frames(15);
  ASSERT_TRUE(s.shown("btnfoerkey"));
  s.call("Adss.rewardingadmob");
  s.frames();
  EXPECT_EQ(s.keys(), 1);
  const int before = s.cash();
  s.press("chest2");
  EXPECT_EQ(s.keys(), 0);
  EXPECT_GT(s.cash(), before);
  // The one key from the video is spent, so this press has to leave the count at 0 and not take it
  // to -1.
  s.press("chest3");
  EXPECT_EQ(s.keys(), 0);
}

TEST(ChestButton, TheTappedChestOpensAndShowsThePrizeDrawn) {
  RewardScene s;
  s.store->setInt(keys::Keys, 3);
  s.load();
  s.frames();
  s.press("chest2");
  const int draw = s.chests().a;
  GameObject& chest = s.object("chest2");
  EXPECT_EQ(chest.get<Image>()->picture, "chest-open");
  EXPECT_EQ(s.object("chest1").get<Image>()->picture, "chest") << "only the chest tapped";
  GameObject& prize = s.object("img" + std::to_string(draw));
  EXPECT_TRUE(prize.activeSelf());
  // The prize picture is moved onto the chest: chest2 stands at x = 2 with its anchor at 0.25 * 2
  // = 0.5 across, and the picture takes both.
  EXPECT_EQ(prize.position(), chest.position());
  EXPECT_EQ(prize.get<Widget>()->anchor, chest.get<Widget>()->anchor);
  // The opening effect, at the chest, on the chest screen.
  GameObject* burst = s.scene().findByName("burst");
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->position(), chest.position());
  EXPECT_EQ(burst->parent(), &s.object("reward"));
}

TEST(ChestButton, APressWithoutAKeyLeavesTheChestClosedAndShowsNoPrize) {
  RewardScene s;
  s.store->setInt(keys::Keys, 1);
  s.load();
  s.object("reward").setActive(true);
  s.frames();
  s.press("chest1");
  // The refused press below leaves the drawn index alone, so this is the picture that could
  // wrongly come up a second time.
  const std::string won = "img" + std::to_string(s.chests().a);
  s.object(won).setActive(false);  // as if the screen had tidied it away
  s.press("chest2");
  EXPECT_EQ(s.object("chest2").get<Image>()->picture, "chest");
  EXPECT_FALSE(s.object(won).activeSelf()) << "the last prize is not shown again";
  int bursts = 0;
  // Adds 1 for each object of that name; a second opening would have made another burst in the
  // scene.
  for (const auto& o : s.scene().objects()) bursts += o->name() == "burst";
  EXPECT_EQ(bursts, 1) << "one opening only";
}

}  // namespace
}  // namespace crowdrun
