// autopilot places: the built-in player's choice of where to slide the crowd, against the plain
// way of scoring every place (every member tested against every sight at every place)
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sim/autopilot.h"

namespace crowdrun {
namespace {

using Sight = Autopilot::Sight;

// The member radius and track half width are used by the reference scoring below, and kLoss is
// also the size of every hazard's negative worth in the drawn tracks and the edge cases. One loss
// outweighs any single gain drawn, the largest of which is 10.
constexpr float kMemberRadius = 0.35f;
constexpr float kTrackHalfWidth = 4.5f;
constexpr float kLoss = 1000.0f;

// The scoring written out the long way: the decisions the autopilot has always made.
float plainBestPlace(const std::vector<Vec3>& members, const std::vector<Sight>& sights, const AutopilotSkill& skill,
                     Autopilot::CrowdSpan crowd) {
  // The span must come from the same members and sights, as spanOf builds it: shifts are measured
  // from its centre, and the reach of hazards and gains from its front and back.
  const float centre = crowd.centre, front = crowd.front, back = crowd.back;
  std::vector<float> across;
  for (const Vec3& m : members) across.push_back(m.x);
  std::sort(across.begin(), across.end());
  // This bounds a member's centre, not its edge, so members count as on the track up to 4.7 either
  // side.
  constexpr float kOffTrack = kTrackHalfWidth + 0.2f;
  float best = centre, bestScore = -1e18f;
  // Tries 37 places from -4.5 to 4.5. Quarter steps are exact in binary floats, so no rounding
  // error builds up and the results can be compared bit for bit.
  for (float target = -kTrackHalfWidth; target <= kTrackHalfWidth + 1e-3f; target += 0.25f) {
    const float shift = target - centre;
    // Sliding costs little: 4 units cost 0.8, less than the smallest gain drawn (3), so it mainly
    // decides between places that are otherwise equal.
    float score = -0.2f * std::fabs(shift);
    for (float x : across)
      if (x + shift > kOffTrack || x + shift < -kOffTrack) score -= 3.0f * kLoss;
    for (const Sight& s : sights) {
      if (s.hazard) {
        if (s.zhi < back - 1.0f || s.zlo > front + skill.hazardAhead) continue;
        // Nearness is 1 at the limit of hazardAhead and 2 when the hazard starts level with the
        // front. It grows past 2 once the front is inside, as only the lower end is clamped.
        const float nearness = 1.0f + std::max(0.0f, 1.0f - (s.zlo - front) / skill.hazardAhead);
        for (const Vec3& m : members) {
          // Members more than 1 unit beyond the hazard's far edge can no longer be hit, even while
          // the rest of the crowd still can.
          if (s.zhi < m.z - 1.0f) continue;
          const float x = m.x + shift;
          if (x + kMemberRadius + skill.hazardMargin > s.xlo && x - kMemberRadius - skill.hazardMargin < s.xhi) {
            score += s.worth * nearness;
            // A hazard marked once costs a single loss however many members it touches; others
            // cost one for each member touched.
            if (s.once) break;
          }
        }
      } else {
        // Only gains starting within 3 units of the nearest one count, so a distant gain can't
        // pull the crowd off the next.
        if (s.zlo > crowd.nearestGain + 3.0f || s.zhi < front - 1.0f) continue;
        const float ahead = s.zlo - front;
        for (const Vec3& m : members) {
          const float x = m.x + shift;
          if (x + kMemberRadius > s.xlo && x - kMemberRadius < s.xhi) {
            // A gain pays once, and only if the sideways slide is at most the distance ahead plus
            // 1. A gain 0.5 ahead allows a slide of 1.5, so one needing 6.75 adds nothing.
            if (std::fabs(shift) <= ahead + 1.0f) score += s.worth;
            break;
          }
        }
      }
    }
    // The margin keeps the earlier, leftmost place when scores are practically equal.
    if (score > bestScore + 1e-3f) {
      bestScore = score;
      best = target;
    }
  }
  return best;
}

// Needs at least one member, since the centre is an average. The front must be final before the
// sights are read, because gains already passed are left out; with no gain ahead, nearestGain
// stays at 1e9.
Autopilot::CrowdSpan spanOf(const std::vector<Vec3>& members, const std::vector<Sight>& sights) {
  Autopilot::CrowdSpan c{0.0f, -1e9f, 1e9f, 1e9f};
  for (const Vec3& m : members) {
    c.centre += m.x;
    c.front = std::max(c.front, m.z);
    c.back = std::min(c.back, m.z);
  }
  c.centre /= static_cast<float>(members.size());
  for (const Sight& s : sights)
    if (!s.hazard && s.zhi > c.front - 1.0f) c.nearestGain = std::min(c.nearestGain, s.zlo);
  return c;
}

// Crowds and tracks drawn at random on a coarse grid, so that members share an x, edges of
// sights fall exactly where a member's edge lands at some place, and crowds reach off the track.
struct Draw {
  std::mt19937 random;
  // Picks a whole number of steps, both ends included: -3 to 3 by 0.25 gives 25 values. Rounding
  // stops an inexact quotient from dropping the last step.
  float grid(float lo, float hi, float step) {
    const int steps = static_cast<int>(std::lround((hi - lo) / step));
    return lo + step * static_cast<float>(std::uniform_int_distribution<int>(0, steps)(random));
  }
  // Never empty, as spanOf requires. The widest draw reaches 8.5 from the middle, well off the
  // track.
  std::vector<Vec3> crowd() {
    const int n = std::uniform_int_distribution<int>(1, 70)(random);
    const float spread = grid(0.5f, 5.5f, 0.5f);
    const float at = grid(-3.0f, 3.0f, 0.25f);
    std::vector<Vec3> members;
    for (int i = 0; i < n; ++i) members.push_back({at + grid(-spread, spread, 0.05f), 0.5f, grid(0.0f, 8.0f, 0.5f)});
    return members;
  }
  // May be empty. Some sights start behind the crowd, which exercises the rules for things already
  // passed.
  std::vector<Sight> track() {
    const int n = std::uniform_int_distribution<int>(0, 14)(random);
    const float worths[] = {10.0f, 3.0f, 6.0f};
    std::vector<Sight> sights;
    for (int i = 0; i < n; ++i) {
      const bool hazard = random() % 2 == 0;
      const float x = grid(-5.0f, 5.0f, 0.05f), z = grid(-4.0f, 60.0f, 0.5f);
      const float halfX = grid(0.3f, 3.5f, 0.05f), halfZ = grid(0.5f, 3.5f, 0.25f);
      Sight s{x - halfX, x + halfX, z - halfZ, z + halfZ, hazard ? -kLoss : worths[random() % 3], hazard};
      s.once = hazard && random() % 3 == 0;
      sights.push_back(s);
    }
    return sights;
  }
};

// Compares bit patterns, so even 0 and -0 would differ. The fixed seed gives both skills the same
// crowds and tracks, and the round in the message leads back to a failing draw.
TEST(AutopilotPlaces, ChoosesTheSamePlaceAsScoringEveryMemberAtEveryPlace) {
  const struct {
    const char* name;
    AutopilotSkill skill;
  } skills[] = {{"careful", AutopilotSkill::careful()}, {"casual", AutopilotSkill::casual()}};
  for (const auto& k : skills) {
    // One pilot plays all the rounds, so a choice that depended on an earlier call could show up
    // as a mismatch.
    Autopilot pilot(k.skill, 1);
    Draw draw{std::mt19937(20261225)};
    int moved = 0;
    for (int round = 0; round < 3000; ++round) {
      const std::vector<Vec3> members = draw.crowd();
      const std::vector<Sight> sights = draw.track();
      const Autopilot::CrowdSpan span = spanOf(members, sights);
      const float expected = plainBestPlace(members, sights, k.skill, span);
      const float got = pilot.bestPlace(members, sights, span);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
          << k.name << ", round " << round << ": " << members.size() << " members, " << sights.size() << " sights";
      if (got != span.centre) ++moved;
    }
    EXPECT_GT(moved, 1000) << k.name << ": the draws should mostly call for a move";
  }
}

// The cases at the edges, one at a time: members exactly at the edge of a sight at some place,
// a chaser that takes one member of many, members past a hazard, and a crowd half off the track.
TEST(AutopilotPlaces, EdgeCasesAgreeWithTheLongWay) {
  struct Case {
    const char* name;
    std::vector<Vec3> members;
    std::vector<Sight> sights;
  };
  Sight chaser{-3.5f, 3.5f, 8.0f, 15.0f, -kLoss, true};
  chaser.once = true;
  // In the half-off case the members span 9.2 of the 9.4 allowed, but no quarter step fits them
  // all: 1.25 loses the left one and 1.5 the right one. The smaller slide from the centre, about
  // 1.267, makes 1.25 the answer.
  const Case cases[] = {
      {"no sights", {{0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f}}, {}},
      {"a barrier edge on a member's edge",
       {{0.0f, 0.5f, 0.0f}, {0.25f, 0.5f, 0.0f}, {0.25f, 0.5f, 0.0f}},
       {{0.8f, 2.0f, 5.0f, 6.0f, -kLoss, true}}},
      {"a chaser takes one", {{-1.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}}, {chaser}},
      {"members past a hazard",
       {{0.0f, 0.5f, 10.0f}, {0.0f, 0.5f, 0.0f}},
       {{-1.0f, 1.0f, 2.0f, 4.0f, -kLoss, true}, {2.0f, 3.0f, 12.0f, 13.0f, 10.0f, false}}},
      {"half off the track", {{4.0f, 0.5f, 0.0f}, {4.5f, 0.5f, 0.0f}, {-4.7f, 0.5f, 0.0f}}, {}},
      {"a gain out of reach", {{-4.0f, 0.5f, 0.0f}}, {{3.0f, 4.0f, 0.5f, 1.5f, 10.0f, false}}},
  };
  for (const Case& c : cases)
    for (const AutopilotSkill& skill : {AutopilotSkill::careful(), AutopilotSkill::casual()}) {
      Autopilot pilot(skill, 1);
      const Autopilot::CrowdSpan span = spanOf(c.members, c.sights);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pilot.bestPlace(c.members, c.sights, span)),
                std::bit_cast<std::uint32_t>(plainBestPlace(c.members, c.sights, skill, span)))
          << c.name;
    }
}

}  // namespace
}  // namespace crowdrun
