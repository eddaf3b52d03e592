// win fireworks: three effects at each of the two launch points, in template order
#include "level/fireworks.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace crowdrun {
namespace {

// A copy of what one launched object looked like when launched() ran. parent is not owned and is
// only compared with null.
struct Launch {
  std::string name;
  Vec3 position;
  Quat rotation;
  GameObject* parent;
};

class Fireworks : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.addScene(1, "game", [this](Scene& s, std::string&) {
      for (const char* t : {"burst1", "burst2", "burst3"})
        s.registerTemplate(t, [t](Scene& sc) -> GameObject& { return sc.create(std::string(t) + " copy"); });
      // The launch points sit under a turned parent: the copies go to their world positions.
      auto& rig = s.create("rig");
      rig.setPosition(Vec3{0.0f, 1.0f, 100.0f});
      // The quarter turn moves the points' sideways offset of 3 into z: their world positions are
      // near x 0, y 1 + 2 = 3 and z 100 plus or minus 3. Copies placed by local position, or given
      // the points' rotation, would therefore fail the checks.
      rig.setEulerAngles(Vec3{0.0f, 90.0f, 0.0f});
      auto& left = s.create("left", &rig);
      left.setLocalPosition(Vec3{-3.0f, 2.0f, 0.0f});
      auto& right = s.create("right", &rig);
      right.setLocalPosition(Vec3{3.0f, 2.0f, 0.0f});
      // A third point that must stay unused. Launching at all points would give nine effects where
      // the test expects six.
      auto& spare = s.create("spare", &rig);
      spare.setLocalPosition(Vec3{0.0f, 9.0f, 0.0f});
      auto& fw = s.create("fireworks").addBehaviour<fireworks>();
      fw.pointss = {&left, &right, &spare};
      fw.fireworktemplate1 = {"burst1"};
      fw.fireworktemplate2 = {"burst2"};
      fw.fireworktemplate3 = {"burst3"};
      s.create("fireworks2").addBehaviour<fireworks>();  // a second one is not the shared one
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
    engine.frame(1.0 / 60);
  }

  // What the last call added to the scene, in creation order.
  std::vector<Launch> launched() const {
    std::vector<Launch> out;
    // Templates name their copies with the suffix " copy", which separates them from the objects
    // the scene was built with.
    for (const auto& o : engine.scene()->objects())
      if (o->name().ends_with(" copy")) out.push_back({o->name(), o->position(), o->rotation(), o->parent()});
    return out;
  }

  Engine engine{Services{}};
};

TEST_F(Fireworks, SixEffectsAtTheTwoLaunchPointsInTemplateOrder) {
  ASSERT_TRUE(fireworks::instance);
  fireworks::instance->fireee();
  const Vec3 left = engine.scene()->findByName("left")->position();
  const Vec3 right = engine.scene()->findByName("right")->position();
  // Guards the order check below: if both points fell together, effects launched at the wrong one
  // would pass unnoticed. They are 6 apart.
  ASSERT_GT(glm::length(left - right), 1.0f);

  const std::vector<Launch> got = launched();
  ASSERT_EQ(got.size(), 6u);
  const struct {
    const char* name;
    Vec3 at;
  } want[] = {{"burst1 copy", left},  {"burst2 copy", left},  {"burst3 copy", left},
              {"burst1 copy", right}, {"burst2 copy", right}, {"burst3 copy", right}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_NEAR(glm::length(got[i].position - want[i].at), 0.0f, 1e-4f);
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(got[i].rotation, Quat{1.0f, 0.0f, 0.0f, 0.0f})), 1.0f, 1e-5f) << "identity";
    EXPECT_EQ(got[i].parent, nullptr);
  }
}

TEST_F(Fireworks, EachCallAddsSixMoreAndLeavesTheEarlierOnes) {
  fireworks::instance->fireee();
  engine.frame(1.0 / 60);
  fireworks::instance->fireee();
  EXPECT_EQ(launched().size(), 12u);
}

TEST_F(Fireworks, TheFirstCreatedIsTheSharedInstanceInEveryLoad) {
  // The first pass checks the load done by SetUp. The second reloads, which destroys the earlier
  // holder, and the frame lets the requested load take place.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    if (load) {
      engine.loadScene(1);
      engine.frame(1.0 / 60);
    }
    ASSERT_TRUE(fireworks::instance) << "claimed anew after a reload";
    EXPECT_EQ(fireworks::instance.get(), engine.scene()->findByName("fireworks")->behaviour<fireworks>());
  }
}

}  // namespace
}  // namespace crowdrun
