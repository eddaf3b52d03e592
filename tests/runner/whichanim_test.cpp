// dancer: whichanim sets "whichdance" to the number it draws, 1 to 9, and leaves the
// controller's own value when it draws 0
#include "runner/whichanim.h"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/tags.h"
#include "platform/engine_harness.h"

namespace crowdrun {
namespace {

using enginetest::EngineHarness;

constexpr int kControllerDefault = -7;

// The dancer's "whichdance" after its start, with the random source seeded with `seed`.
int danceFor(std::uint64_t seed) {
  Random random(seed);
  Services services;
  services.random = &random;
  EngineHarness h(services);
  GameObject* dancer = nullptr;
  h.load([&](Scene& s) {
    dancer = &s.create("dancer");
    Animator& a = dancer->add<Animator>();
    a.declare(std::string(anim::WhichDance), Animator::Kind::Int);
    a.setInteger(anim::WhichDance, kControllerDefault);
    dancer->addBehaviour<whichanim>();
  });
  h.frames(1);
  return dancer->get<Animator>()->getInteger(anim::WhichDance);
}

// The number whichanim draws first from a source seeded with `seed`.
int drawFor(std::uint64_t seed) { return Random(seed).range(0, 10); }

TEST(WhichAnim, SetsTheDrawnDanceAndLeavesItUnsetOnZero) {
  std::optional<std::uint64_t> zeroSeed;
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const int drawn = drawFor(seed);
    ASSERT_TRUE(drawn >= 0 && drawn <= 9) << drawn;
    seen.insert(drawn);
    if (drawn == 0 && !zeroSeed) zeroSeed = seed;
    EXPECT_EQ(danceFor(seed), drawn == 0 ? kControllerDefault : drawn) << "seed " << seed;
  }
  ASSERT_TRUE(zeroSeed) << "no seed drew 0";
  EXPECT_EQ(seen.size(), 10u) << "every dance, and 0, turns up";
}

}  // namespace
}  // namespace crowdrun
