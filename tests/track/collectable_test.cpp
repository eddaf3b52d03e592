// coin and key pick-ups: what one pick-up pays, with vibration and sound on or off, by either
// crowd tag; one payment however many members run in at once; nothing for other volumes
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "pickup_scene.h"
#include "track/collectablecoin.h"
#include "track/collectablekey.h"

namespace crowdrun {
namespace {

using crowdtest::CaseName;
using pickuptest::CrowdWorld;

constexpr Vec3 kPickupAt{0.0f, 1.0f, 20.0f};

enum class Kind { Coin, Key };

struct Take {
  std::string name;
  Kind kind;
  std::string tag;  // of the member running in
  bool vibration;
  bool sound;
  int before;  // "cash" or "keys" before
  int after;
  friend void PrintTo(const Take& c, std::ostream* os) { *os << c.name; }
};

class PickupTaken : public ::testing::TestWithParam<Take> {};

TEST_P(PickupTaken, PaysOnceVibratesByTheSwitchPlaysItsCueAndGoes) {
  const Take& c = GetParam();
  CrowdWorld w;
  w.load({Vec3{0.0f, 1.0f, 0.0f}}, [&c](Scene& s) {
    if (c.kind == Kind::Coin)
      pickuptest::makePickup<collectablecoin>(s, "pickup", kPickupAt);
    else
      pickuptest::makePickup<collectablekey>(s, "pickup", kPickupAt);
  });
  pickuptest::setPickupCues();
  const std::string_view key = c.kind == Kind::Coin ? keys::Cash : keys::Keys;
  pickuptest::store(w, key, c.before);
  w.settings().vibration = c.vibration;
  if (!c.sound) w.settings().settingss();  // the sound switch: all audio paused
  ASSERT_EQ(w.audio.paused(), !c.sound);
  AudioSource& source = *SoundManager::Instance->Sounds->get<AudioSource>();
  source.loop = true;
  w.arena().shield = c.tag == tags::Shielded;  // the steering re-tags the crowd accordingly
  w.frames(1);
  GameObject& member = w.member(0);
  ASSERT_EQ(member.tag(), c.tag);

  pickuptest::walkInto(w, member, kPickupAt);

  EXPECT_EQ(pickuptest::stored(w, key), c.after);
  if (c.kind == Kind::Key) {
    EXPECT_EQ(pickuptest::stored(w, keys::NoOfKey), 1);
  }
  EXPECT_EQ(w.device.vibrations, c.vibration ? 1 : 0);
  // The cue is asked for either way; a paused output keeps it silent.
  EXPECT_EQ(w.played(c.kind == Kind::Coin ? "coinscollected" : "rewardcollected"), 1);
  EXPECT_TRUE(source.loop) << "a pick-up plays straight on the source and leaves its loop flag alone";
  EXPECT_EQ(w.scene().findByName("pickup"), nullptr) << "taken pick-ups remove themselves";
  const auto events = w.engine->context().events().ofKind(c.kind == Kind::Coin ? "coin taken" : "key taken");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].field(c.kind == Kind::Coin ? "cash" : "keys"), std::to_string(c.after));
}

INSTANTIATE_TEST_SUITE_P(CoinsAndKeys, PickupTaken,
                         ::testing::Values(Take{"CoinEverythingOn", Kind::Coin, "Companion", true, true, 35, 55},
                                           Take{"CoinVibrationOff", Kind::Coin, "Companion", false, true, 35, 55},
                                           Take{"CoinSoundOff", Kind::Coin, "Companion", true, false, 0, 20},
                                           Take{"CoinBothOffShielded", Kind::Coin, "asd", false, false, 100, 120},
                                           Take{"KeyEverythingOn", Kind::Key, "Companion", true, true, 0, 1},
                                           Take{"KeyBothOff", Kind::Key, "Companion", false, false, 2, 3},
                                           Take{"KeyShieldedBeyondThree", Kind::Key, "asd", true, true, 3, 4},
                                           Take{"KeyAfterChestBelowZero", Kind::Key, "Companion", true, true, -1, 0}),
                         CaseName{});

// A crowd running in side by side enters a pick-up in one physics step, before the destroy at
// the end of the frame: the pick-up still pays only once.
TEST(PickupTaken, MembersEnteringTogetherAreOnePickUp) {
  CrowdWorld w;
  w.load({Vec3{-0.6f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.6f, 1.0f, 0.0f}}, [](Scene& s) {
    pickuptest::makePickup<collectablecoin>(s, "coin", kPickupAt);
    pickuptest::makePickup<collectablekey>(s, "key", kPickupAt + Vec3{0.0f, 0.0f, 10.0f});
  });
  pickuptest::setPickupCues();
  w.frames(1);

  w.crowd().setPosition(Vec3{0.0f, 0.0f, kPickupAt.z});
  w.frames(1);
  w.crowd().setPosition(Vec3{0.0f, 0.0f, kPickupAt.z + 10.0f});
  w.frames(1);

  EXPECT_EQ(pickuptest::stored(w, keys::Cash), 20);
  EXPECT_EQ(pickuptest::stored(w, keys::Keys), 1);
  EXPECT_EQ(w.device.vibrations, 2);
  EXPECT_EQ(w.played("coinscollected"), 1);
  EXPECT_EQ(w.played("rewardcollected"), 1);
}

// Only crowd members take pick-ups: an enemy or an untagged volume passes through.
TEST(PickupTaken, OtherVolumesLeaveItLying) {
  CrowdWorld w;
  std::vector<GameObject*> passers;
  w.load({Vec3{0.0f, 1.0f, 0.0f}}, [&passers](Scene& s) {
    pickuptest::makePickup<collectablecoin>(s, "coin", kPickupAt);
    pickuptest::makePickup<collectablekey>(s, "key", kPickupAt + Vec3{0.0f, 0.0f, 10.0f});
    for (std::string_view tag : {tags::Enemy, std::string_view{"Untagged"}, tags::Player}) {
      GameObject& v = crowdtest::makeVolume(s, tag, Vec3{-10.0f, 1.0f, -10.0f - 5.0f * passers.size()});
      crowdtest::floatingBody(v, true);
      passers.push_back(&v);
    }
  });
  pickuptest::setPickupCues();
  w.frames(1);

  for (GameObject* passer : passers) {
    pickuptest::walkInto(w, *passer, kPickupAt);
    pickuptest::walkInto(w, *passer, kPickupAt + Vec3{0.0f, 0.0f, 10.0f});
  }

  EXPECT_EQ(pickuptest::stored(w, keys::Cash), 0);
  EXPECT_EQ(pickuptest::stored(w, keys::Keys), 0);
  EXPECT_NE(w.scene().findByName("coin"), nullptr);
  EXPECT_NE(w.scene().findByName("key"), nullptr);
  EXPECT_EQ(w.device.vibrations, 0);
}

}  // namespace
}  // namespace crowdrun
