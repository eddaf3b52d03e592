// track panels: a crowd member reaching them starts the "panal" animation of both
#include "level/panaldisappear.h"

#include <string>

#include <gtest/gtest.h>

#include "core/tags.h"
#include "platform/engine.h"

namespace crowdrun {
namespace {

ShapeDesc box(Vec3 half) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = half;
  return s;
}

struct Visitor {
  const char* tag;
  bool starts;
};

TEST(TrackPanels, OnlyACrowdMemberStartsBothPanels) {
  // Covers an unrelated tag, the enemy and the player besides the crowd's own tag, so a check that
  // lets in whatever touches the gate fails.
  const Visitor cases[] = {{"asd", false}, {"enemy", false}, {"Player", false}, {"Companion", true}};
  for (const Visitor& c : cases) {
    SCOPED_TRACE(c.tag);
    // A new engine for each tag, because a Bool set by one visitor would otherwise still be set
    // for the next.
    Engine engine{Services{}};
    engine.addScene(1, "game", [](Scene& s, std::string&) {
      auto panel = [&s](const char* name) {
        auto& o = s.create(name);
        o.add<Animator>().declare(std::string(anim::Panal), Animator::Kind::Bool);
        return &o;
      };
      auto& gate = s.create("gate");
      gate.addCollider(box(Vec3{2.0f, 1.0f, 0.5f}), true);
      auto& p = gate.addBehaviour<panaldisappear>();
      p.panal = panel("panal");
      p.panal2 = panel("panal2");
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
    auto& member = engine.scene()->create("member");
    member.setTag(c.tag);
    // The gate reaches 0.5 along z and the member 0.3, so they touch within 0.8 of each other. At
    // -5 they are apart, and moving to the origin puts the member inside.
    member.setPosition(Vec3{0.0f, 0.0f, -5.0f});
    member.addCollider(box(Vec3{0.3f}), false);
    // Kinematic, so gravity and contacts do not move it and its position is what the test sets.
    member.addRigidBody().setKinematic(true);
    auto panal = [&](const char* name) {
      return engine.scene()->findByName(name)->get<Animator>()->getBool(anim::Panal);
    };
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
    EXPECT_FALSE(panal("panal") || panal("panal2")) << "not yet touching";
    member.setPosition(Vec3{0.0f});
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(panal("panal"), c.starts);
    EXPECT_EQ(panal("panal2"), c.starts);
  }
}

}  // namespace
}  // namespace crowdrun
