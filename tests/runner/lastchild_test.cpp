// interface order: lastchild keeps its object after its siblings, also after new ones arrive
#include "runner/lastchild.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"

namespace crowdrun {
namespace {

using enginetest::EngineHarness;

// Names in the order the parent holds its children, which is the order the test compares.
std::vector<std::string> order(const GameObject& parent) {
  std::vector<std::string> names;
  for (const GameObject* c : parent.children()) names.push_back(c->name());
  return names;
}

// "label" is created after the panel, so the panel starts second of three and has to be moved to
// pass.
TEST(LastChild, StaysLastAmongItsSiblingsWhereItStands) {
  EngineHarness h;
  GameObject *canvas = nullptr, *panel = nullptr;
  h.load([&](Scene& s) {
    canvas = &s.create("canvas");
    canvas->setPosition(Vec3{1.0f, 2.0f, 3.0f});
    s.create("gauge", canvas);
    panel = &s.create("panel", canvas);
    panel->setLocalPosition(Vec3{5.0f, 0.0f, 0.0f});
    panel->addBehaviour<lastchild>();
    s.create("label", canvas);
  });
  h.frames(1);
  EXPECT_EQ(order(*canvas), (std::vector<std::string>{"gauge", "label", "panel"}));
  // The canvas at (1, 2, 3) plus the local (5, 0, 0) gives (6, 2, 3): the reordering must not
  // shift the panel.
  EXPECT_EQ(panel->position(), (Vec3{6.0f, 2.0f, 3.0f}));
  EXPECT_EQ(panel->parent(), canvas);

  // Arrives behind the panel after the first frame, so one move at the start would not be enough.
  h.scene().create("notice", canvas);
  h.frames(1);
  EXPECT_EQ(order(*canvas), (std::vector<std::string>{"gauge", "label", "notice", "panel"}));
}

TEST(LastChild, AnObjectWithoutAParentIsLeftAlone) {
  EngineHarness h;
  GameObject* root = nullptr;
  h.load([&](Scene& s) {
    root = &s.create("root");
    root->addBehaviour<lastchild>();
    s.create("after");
  });
  h.frames(2);
  EXPECT_EQ(root->parent(), nullptr);
  // The root was created first and must still head the scene's list after two frames, ahead of
  // "after".
  EXPECT_EQ(h.scene().objects().front().get(), root);
}

}  // namespace
}  // namespace crowdrun
