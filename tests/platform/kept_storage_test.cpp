// Storage kept for reuse: the block pools a scene's objects, components and behaviours come from,
// and where a template's copies put their parts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

using enginetest::CaseName;
using enginetest::EngineHarness;

std::uintptr_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// ---- block pools
struct BlockCase {
  std::string name;
  std::size_t size, align, count;
};

class KeptBlocks : public ::testing::TestWithParam<BlockCase> {};

// Every block handed out is aligned, none overlaps another (each is filled with its own number and
// read back once all are out), and blocks given back are the ones handed out next. The large
// counts reach the pools' huge-page chunks.
TEST_P(KeptBlocks, AreAlignedApartAndReused) {
  const BlockCase& c = GetParam();
  BlockPools pools;
  // A pool of the same size but a smaller alignment is kept apart from the one under test.
  void* other = pools.take(c.size, alignof(std::max_align_t) < c.align ? alignof(std::max_align_t) : 8);
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < c.count; ++i) {
    void* b = pools.take(c.size, c.align);
    ASSERT_EQ(at(b) % c.align, 0u) << "block " << i;
    std::memset(b, static_cast<int>(i % 251), c.size);
    blocks.push_back(b);
  }
  for (std::size_t i = 0; i < c.count; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
    ASSERT_TRUE(std::all_of(bytes, bytes + c.size, [&](unsigned char v) { return v == i % 251; })) << "block " << i;
  }
  std::vector<void*> sorted = blocks;
  sorted.push_back(other);
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(at(sorted[i]) - at(sorted[i - 1]), c.size);

  for (void* b : blocks) pools.give(b, c.size, c.align);
  std::vector<void*> again;
  for (std::size_t i = 0; i < c.count; ++i) again.push_back(pools.take(c.size, c.align));
  std::sort(again.begin(), again.end());
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(again, blocks) << "blocks given back are handed out again before any new ones";
  for (void* b : again) pools.give(b, c.size, c.align);
  pools.give(other, c.size, alignof(std::max_align_t) < c.align ? alignof(std::max_align_t) : 8);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeptBlocks,
                         ::testing::Values(BlockCase{"Link", 8, 8, 100}, BlockCase{"Node", 40, 8, 70000},
                                           BlockCase{"Aligned", 40, 32, 5000}, BlockCase{"Object", 448, 16, 12000},
                                           BlockCase{"CacheLines", 192, 64, 9000}, BlockCase{"Large", 5000, 16, 900}),
                         CaseName{});

// ---- a template's copies
// A crowd member as the game makes them: a body with behaviours, and props made switched off with
// renderers on their parts. Copy after copy, the members' objects and behaviours lie next to each
// other, not a copy's worth of props apart; the props work as any object once switched on.
TEST(KeptStorage, CopiesLieTogetherApartFromTheirSwitchedOffParts) {
  EngineHarness h;
  GameObject* crowd = nullptr;
  h.load([&](Scene& s) {
    s.registerTemplate("member", [&h](Scene& sc) -> GameObject& {
      auto& o = sc.create("member");
      o.add<Renderer>();
      h.probe(o, "member").traceTicks = false;
      for (const char* prop : {"hat", "bag", "flag"}) {
        auto& p = sc.create(prop, &o);
        for (int part = 0; part < 3; ++part) {
          auto& piece = sc.create(std::string(prop) + "-part", &p);
          piece.add<Renderer>();
          if (part == 0) h.probe(piece, std::string(prop) + "-part").traceTicks = false;
        }
        p.setActive(false);
      }
      return o;
    });
    crowd = &s.create("crowd");
  });
  std::vector<GameObject*> members;
  for (int i = 0; i < 60; ++i)
    members.push_back(&h.scene().instantiate(TemplateRef{"member"}, Vec3{float(i), 0, 0}, kIdentity, crowd));
  h.frames(1);

  // From the second copy on (the first shows which parts are switched off), one member's storage
  // follows the last one's at the same small step.
  auto stepsOf = [&](auto address) {
    std::vector<std::ptrdiff_t> steps;
    for (std::size_t i = 2; i < members.size(); ++i)
      steps.push_back(static_cast<std::ptrdiff_t>(address(*members[i]) - address(*members[i - 1])));
    return steps;
  };
  const std::vector<std::pair<std::string, std::ptrdiff_t>> near = {
      {"object", static_cast<std::ptrdiff_t>(sizeof(GameObject)) + 128},
      {"renderer", static_cast<std::ptrdiff_t>(sizeof(Renderer)) + 64},
      {"behaviour", static_cast<std::ptrdiff_t>(sizeof(enginetest::Probe)) + 128}};
  for (const auto& [what, most] : near) {
    const auto steps = stepsOf([&](const GameObject& m) {
      if (what == "object") return at(&m);
      if (what == "renderer") return at(m.get<Renderer>());
      return at(m.behaviours().front().get());
    });
    // Where a pool takes a new chunk, a step may be anything.
    std::vector<std::ptrdiff_t> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const std::ptrdiff_t usual = sorted[sorted.size() / 2];
    const auto same = std::count(steps.begin(), steps.end(), usual);
    SCOPED_TRACE(what + ": " + ::testing::PrintToString(steps));
    EXPECT_GE(same * 10, static_cast<std::ptrdiff_t>(steps.size()) * 9);
    EXPECT_GT(usual, 0);
    EXPECT_LE(usual, most);
  }

  // A prop switched on later gets its behaviours' steps, and goes with its member.
  EXPECT_EQ(h.trace.count("hat-part.create"), 0);
  GameObject* hat = members[30]->findChild("hat");
  hat->setActive(true);
  h.frames(1);
  EXPECT_TRUE(hat->child(0)->activeInHierarchy());
  EXPECT_EQ(h.trace.count("hat-part.create"), 1);
  EXPECT_EQ(h.trace.count("hat-part.start"), 1);
  const std::size_t before = h.scene().objects().size();
  for (int i = 20; i < 40; ++i) h.scene().destroy(*members[static_cast<std::size_t>(i)]);
  h.frames(1);
  EXPECT_EQ(h.scene().objects().size(), before - 20 * 13);
  // Their storage is taken again by new copies.
  for (int i = 0; i < 20; ++i) h.scene().instantiate(TemplateRef{"member"}, Vec3{0}, kIdentity, crowd);
  h.frames(1);
  EXPECT_EQ(h.scene().objects().size(), before);
  EXPECT_EQ(h.trace.count("member.start"), 80);
}

}  // namespace
}  // namespace crowdrun
