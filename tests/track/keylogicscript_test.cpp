// key icons: lit from the stored key count, read afresh every frame
#include "track/keylogicscript.h"

#include <array>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "pickup_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CaseName;
using pickuptest::CrowdWorld;

// Checks that a row of three icons follows the key count in the store. Each case builds the row
// with keylogicscript, stores one count and runs a frame, then stores its own count and runs
// another before comparing each icon's active state with the expected one.
struct Icons {
  std::string name;
  int keys;
  std::array<bool, 3> lit;
  // GoogleTest finds this by argument-dependent lookup and prints the case name in failures.
  friend void PrintTo(const Icons& c, std::ostream* os) { *os << c.name; }
};

class KeyIcons : public ::testing::TestWithParam<Icons> {};

TEST_P(KeyIcons, LightOnePerKeyUpToThree) {
  const Icons& c = GetParam();
  CrowdWorld w;
  std::array<GameObject*, 3> icon{};
  w.load({Vec3{0.0f, 1.0f, 0.0f}}, [&icon](Scene& s) {
    GameObject& row = s.create("keyicons");
    auto& lights = row.addBehaviour<keylogicscript>();
    for (std::size_t n = 0; n < icon.size(); ++n) {
      icon[n] = &s.create("key" + std::to_string(n + 1), &row);
      icon[n]->setActive(n == 1);  // the scene's own state does not matter
      lights.keys.push_back(icon[n]);
    }
  });
  // A count that changes between frames shows in the next one.
  pickuptest::store(w, keys::Keys, 3 - c.keys);
  // The first count is 3 minus the case's, so -2 follows 5 and 4 follows -1; in each case at least
  // one icon must change between the two frames, and a count read only once would fail.
  w.frames(1);
  pickuptest::store(w, keys::Keys, c.keys);
  w.frames(1);

  for (std::size_t n = 0; n < icon.size(); ++n) EXPECT_EQ(icon[n]->activeSelf(), c.lit[n]) << "icon " << n;
}

INSTANTIATE_TEST_SUITE_P(ByKeyCount, KeyIcons,
                         ::testing::Values(Icons{"BelowZeroAfterTheChest", -2, {false, false, false}},
                                           Icons{"None", 0, {false, false, false}},
                                           Icons{"One", 1, {true, false, false}}, Icons{"Two", 2, {true, true, false}},
                                           Icons{"Three", 3, {true, true, true}},
                                           Icons{"FourStillThreeIcons", 4, {true, true, true}}),
                         CaseName{});

}  // namespace
}  // namespace crowdrun
