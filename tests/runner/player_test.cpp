// leader runner: the shared leader and its body, the half-second marker
#include "runner/player.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace crowdrun {
namespace {

struct LeaderCase {
  const char* name;
  std::vector<std::string> tags;  // objects in creation order; the last two carry a `player`
  // Index into `tags` of the object whose body is expected; empty when the players should report
  // no body.
  std::optional<std::size_t> found;
};

TEST(Leader, FirstCreatedPlayerLeadsWithTheFirstCompanionsBodyOrElseTheFirstShieldedOne) {
  const LeaderCase cases[] = {
      {"first companion", {"Untagged", "Companion", "Companion"}, 1},
      {"a companion beats an earlier shielded member", {"asd", "asd", "Companion"}, 2},
      {"no companion: the first shielded member", {"Untagged", "asd", "asd"}, 1},
      {"neither: no body", {"Untagged", "enemy", "Player"}, std::nullopt},
  };
  // Each case gets an engine of its own, but `player::instance` is static, so the check below also
  // shows that a new scene sets it afresh.
  for (const LeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine{Services{}};
    std::vector<GameObject*> objects;
    std::vector<player*> players;
    engine.addScene(1, "leader", [&](Scene& s, std::string&) {
      for (std::size_t i = 0; i < c.tags.size(); ++i) {
        GameObject& o = s.create("o" + std::to_string(i));
        o.setTag(c.tags[i]);
        o.addRigidBody().gravity = false;
        // Adding 2 to i, not taking 2 from the unsigned size, avoids wrapping on a short list.
        // With three tags, i = 1 and i = 2 get a `player`.
        if (i + 2 >= c.tags.size()) players.push_back(&o.addBehaviour<player>());
        objects.push_back(&o);
      }
      return true;
    });
    // Loading runs the callback that fills `players` and `objects`, so it has to succeed before
    // they are indexed.
    ASSERT_TRUE(engine.loadNow(1));
    engine.frame(1.0 / 60);
    ASSERT_TRUE(player::instance.is(players[0]));
    // Both players must report the same body, not the leader alone.
    for (player* p : players) {
      if (c.found)
        EXPECT_EQ(p->rigidbody(), objects[*c.found]->rigidBody());
      else
        EXPECT_EQ(p->rigidbody(), nullptr);
    }
  }
}

TEST(Leader, BodyReadsEmptyOnceItsMemberIsGone) {
  Engine engine{Services{}};
  GameObject* member = nullptr;
  engine.addScene(1, "leader", [&](Scene& s, std::string&) {
    member = &s.create("member");
    member->setTag("Companion");
    member->addRigidBody();
    member->addBehaviour<player>();
    // A second player that outlives the first, so that the body can still be asked for after the
    // leader is destroyed.
    s.create("other").addBehaviour<player>();
    return true;
  });
  ASSERT_TRUE(engine.loadNow(1));
  engine.frame(1.0 / 60);
  // Shows that a body was found first; without this the null check at the end would prove nothing.
  ASSERT_NE(player::instance->rigidbody(), nullptr);
  engine.scene()->destroy(*member);
  engine.frame(1.0 / 60);
  EXPECT_EQ(player::instance.get(), nullptr);  // the leader went with it
  EXPECT_EQ(engine.scene()->findByName("other")->behaviour<player>()->rigidbody(), nullptr);
}

struct MarkerCase {
  const char* name;
  double frameTime;
  std::vector<int> moves;  // frames (from 1) in which the marker is moved, up to frame 9
};

TEST(Leader, MarkerFollowsItsMemberInHalfSecondSteps) {
  // The wait starts again at 0.5 s after each move. At 0.2 s a frame it runs 0.3, 0.1, -0.1, so
  // frame 3 moves the marker; with the overshoot carried over, the next move would come at frame
  // 5, not 6.
  const MarkerCase cases[] = {
      {"0.2 s frames: the third frame, then three frames later", 0.2, {3, 6, 9}},
      {"0.25 s frames: at exactly zero left", 0.25, {2, 4, 6, 8}},
      {"0.3 s frames: the overshoot is not carried over", 0.3, {2, 4, 6, 8}},
      {"0.5 s frames: every frame", 0.5, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine{Services{}};
    GameObject *member = nullptr, *marker = nullptr;
    engine.addScene(1, "marker", [&](Scene& s, std::string&) {
      marker = &s.create("marker");
      // A z that no frame gives the member, so a marker that has not moved yet is told apart from
      // one that has.
      marker->setPosition({0, 0, -100});
      member = &s.create("member");
      member->addBehaviour<player>().wayPoint = marker;
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1));
    float expectedZ = -100;
    for (int f = 1; f <= 9; ++f) {
      // The member's z is the frame number, so the marker's z tells in which frame it was last
      // moved.
      member->setPosition({1, 2, static_cast<float>(f)});
      engine.frame(c.frameTime);
      // Between moves the expected value stays at the last move's frame, which also catches a
      // marker that moves too early.
      if (std::find(c.moves.begin(), c.moves.end(), f) != c.moves.end()) expectedZ = static_cast<float>(f);
      EXPECT_EQ(marker->position().z, expectedZ) << "frame " << f;
    }
    EXPECT_EQ(marker->position().x, 1.0f);
    // Switched off, the member no longer drops its marker.
    member->behaviour<player>()->setEnabled(false);
    // Another z not used before. Five frames last at least 1 s even at 0.2 s each, long enough for
    // a running timer to move the marker.
    member->setPosition({0, 0, 50});
    for (int f = 0; f < 5; ++f) engine.frame(c.frameTime);
    EXPECT_EQ(marker->position().z, expectedZ);
  }
}

}  // namespace
}  // namespace crowdrun
