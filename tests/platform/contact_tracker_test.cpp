// contact bookkeeping: a step's pairs in any order of discovery give the reports a sorted list would
#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace crowdrun::physics_detail {
namespace {

struct Pair {
  BodyId a = 0, b = 0;
  float distance = 0.0f;
};

// The reports as they should come out: pairs by (lower id, higher id), each pair's deepest touch,
// the first found of equally deep ones.
std::vector<ContactEvent> expected(const std::vector<Pair>& found) {
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) {
    const BodyId lo = std::min(found[i].a, found[i].b), hi = std::max(found[i].a, found[i].b);
    return std::uint64_t(lo) << 32 | hi;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
  std::vector<ContactEvent> out;
  std::uint64_t last = 0;
  float deepest = 0.0f;
  for (std::size_t i : order) {
    const Pair& p = found[i];
    const bool flipped = p.a > p.b;
    ContactEvent e;
    e.a = std::min(p.a, p.b);
    e.b = std::max(p.a, p.b);
    e.phase = ContactPhase::Enter;
    // The normal tells which touch was kept.
    e.normal = glm::vec3(0.0f, flipped ? -float(i) : float(i), 0.0f);
    e.point = glm::vec3(float(i));
    if (!out.empty() && key(i) == last) {
      if (p.distance < deepest) {
        out.back() = e;
        deepest = p.distance;
      }
      continue;
    }
    out.push_back(e);
    last = key(i);
    deepest = p.distance;
  }
  return out;
}

std::vector<ContactEvent> reported(const std::vector<Pair>& found) {
  ContactTracker tracker;
  tracker.begin();
  for (std::size_t i = 0; i < found.size(); ++i)
    tracker.touch(found[i].a, found[i].b, false, false, found[i].distance, glm::vec3(0.0f, float(i), 0.0f),
                  glm::vec3(float(i)));
  std::vector<ContactEvent> events;
  tracker.finish(events);
  return events;
}

// The ground (id 1) and a second static (2) against members 10.. in the order they are kept.
std::vector<Pair> groundRun(int members) {
  std::vector<Pair> found;
  for (int s = 1; s <= 2; ++s)
    for (int m = 0; m < members; ++m) found.push_back({BodyId(s), BodyId(10 + m), -0.001f});
  return found;
}

TEST(ContactTracker, PairsFoundInAnyOrderAreReportedSortedWithTheirDeepestTouch) {
  std::mt19937 random(7);
  std::vector<std::vector<Pair>> cases;
  cases.push_back(groundRun(200));  // in order already
  {
    // Bodies moved into removed ones' places: a few high ids among the low ones, at the start,
    // inside and at the end of a run.
    std::vector<Pair> c = groundRun(200);
    c[0].b = 205;
    c[57].b = 260;
    c[58].b = 259;
    c[199].b = 300;
    c[250].b = 211;
    cases.push_back(c);
  }
  {
    // A low id out of turn, and pairs met twice (from either side), deeper or as deep the second time.
    std::vector<Pair> c = groundRun(120);
    c[40].b = 3;
    c.push_back({15, 1, -0.002f});
    c.push_back({30, 1, -0.001f});
    c.push_back({2, 50, -0.001f});
    c.insert(c.begin() + 5, {77, 2, -0.003f});
    cases.push_back(c);
  }
  {
    std::vector<Pair> c = groundRun(150);  // backwards: more out of turn than worth merging
    std::reverse(c.begin(), c.end());
    cases.push_back(c);
  }
  for (int n : {3, 40, 400}) {
    // Shuffled a little (neighbours swapped) and with repeats.
    std::vector<Pair> c = groundRun(n);
    for (int k = 0; k < n / 10 + 1; ++k) {
      const std::size_t i = random() % (c.size() - 1);
      std::swap(c[i], c[i + 1]);
      c.push_back({c[i].b, c[i].a, (random() % 3) * -0.001f});
    }
    cases.push_back(c);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reported(cases[i]), expected(cases[i]));
  }
}

}  // namespace
}  // namespace crowdrun::physics_detail
