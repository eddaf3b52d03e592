// the moving bodies' grid: every overlapping pair met once, every box query answered, packed crowds and scattered
// bodies alike
#include "platform/physics/mover_grid.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace crowdrun::physics_detail {
namespace {

bool overlap(const Aabb& x, const Aabb& y) { return overlaps(x, y, 0.0f); }

Aabb around(glm::vec3 centre, glm::vec3 half) { return {centre - half, centre + half}; }

using Pairs = std::set<std::pair<std::uint32_t, std::uint32_t>>;

Pairs everyPair(const std::vector<Aabb>& boxes) {
  Pairs out;
  for (std::uint32_t i = 0; i < boxes.size(); ++i)
    for (std::uint32_t j = i + 1; j < boxes.size(); ++j)
      if (overlap(boxes[i], boxes[j])) out.insert({i, j});
  return out;
}

// A crowd packed in rows that touch (cells close together), the same crowd with a few bodies far
// off along the track (cells far apart), bodies scattered over a wide area, and wide bodies among
// them; the grid built twice over, as every step rebuilds it.
TEST(MoverGrid, MeetsEveryOverlappingPairOnceAndAnswersBoxQueries) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<std::vector<Aabb>> scenes;
  std::vector<Aabb> crowd;
  for (int i = 0; i < 900; ++i)
    crowd.push_back(around({float(i % 9) * 0.7f - 4.0f + 0.1f * unit(random), 1.0f, -float(i / 9) * 0.65f},
                           {0.355f, 1.005f, 0.355f}));
  scenes.push_back(crowd);
  std::vector<Aabb> spread = crowd;
  for (int i = 0; i < 6; ++i) spread.push_back(around({-20.0f, 1.0f, 300.0f + 40.0f * float(i)}, {0.6f, 1.0f, 2.6f}));
  scenes.push_back(spread);
  std::vector<Aabb> scattered;
  for (int i = 0; i < 400; ++i)
    scattered.push_back(around({unit(random) * 300.0f - 150.0f, unit(random), unit(random) * 300.0f - 150.0f},
                               {0.2f + unit(random), 0.5f, 0.2f + unit(random)}));
  for (int i = 0; i < 5; ++i)
    scattered.push_back(around({unit(random) * 100.0f - 50.0f, 0.5f, unit(random) * 100.0f - 50.0f},
                               {4.0f + 10.0f * unit(random), 1.0f, 3.0f}));
  scenes.push_back(scattered);
  MoverGrid grid(1.0f);
  for (std::size_t s = 0; s < scenes.size(); ++s) {
    SCOPED_TRACE(s);
    const std::vector<Aabb>& boxes = scenes[s];
    for (int round = 0; round < 2; ++round) {
      grid.clear();
      for (std::uint32_t i = 0; i < boxes.size(); ++i) grid.add(boxes[i], i);
      grid.build();
      Pairs met;
      std::size_t visits = 0;
      grid.pairs([&](std::uint32_t a, std::uint32_t b) {
        met.insert({std::min(a, b), std::max(a, b)});
        ++visits;
      });
      EXPECT_EQ(met, everyPair(boxes));
      EXPECT_EQ(visits, met.size()) << "a pair met twice";
      for (int q = 0; q < 20; ++q) {
        const Aabb box = boxes[random() % boxes.size()];
        const Aabb probe = {box.lo - glm::vec3(unit(random) * 3.0f), box.hi + glm::vec3(unit(random) * 3.0f)};
        std::set<std::uint32_t> found, expected;
        grid.query(probe, [&](std::uint32_t i) { EXPECT_TRUE(found.insert(i).second) << "an item met twice"; });
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
          if (overlap(probe, boxes[i])) expected.insert(i);
        EXPECT_EQ(found, expected);
      }
    }
  }
}

}  // namespace
}  // namespace crowdrun::physics_detail
