// self-hiding notices, self-destroying objects and the close control: what they hide or remove,
// and exactly when, in game time
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/NewBehaviourScript.h"
#include "menus/btnoff.h"
#include "menus/cccc.h"
#include "menus/closepanal.h"
#include "menus/destroysplash.h"
#include "menus/gffhg.h"
#include "menus/ne.h"
#include "menus/newa.h"
#include "menus/timmmm.h"
#include "platform/engine.h"

namespace crowdrun {
namespace {

constexpr double kDt = 0.25;  // exact in binary: every wait ends on a frame

struct Notice {
  std::string name;
  std::function<void(GameObject&)> attach;
  double wait;
  std::string restart;                    // the button operation that starts the hide routine again
  std::function<Behaviour*()> shared;     // the shared instance, for those that have one
  std::function<void()> startOnInstance;  // what the shop does: start the instance's hide routine
};

void PrintTo(const Notice& n, std::ostream* os) { *os << n.name; }

template <class T>
Notice withInstance(double wait) {
  return {std::string(T::kClassName),
          [](GameObject& o) { o.addBehaviour<T>(); },
          wait,
          std::string(T::kClassName) + ".asd",
          [] { return static_cast<Behaviour*>(T::instance.get()); },
          [] { T::instance->startRoutine("hide", T::instance->hide()); }};
}

const Notice kNotices[] = {
    withInstance<NewBehaviourScript>(2.0),
    withInstance<gffhg>(2.0),
    withInstance<newa>(2.0),
    withInstance<ne>(2.0),
    {"btnoff", [](GameObject& o) { o.addBehaviour<btnoff>(); }, 2.0, "", nullptr, nullptr},
    {"cccc", [](GameObject& o) { o.addBehaviour<cccc>(); }, 3.5, "cccc.ccc", nullptr, nullptr},
};

class Notices : public ::testing::TestWithParam<Notice> {
 protected:
  // The notice on "notice" (with a line of text under it), shown or hidden at load.
  void load(bool shown) {
    engine.addScene(1, "game", [shown](Scene& s, std::string&) {
      auto& o = s.create("notice");
      GetParam().attach(o);
      s.create("text", &o);
      o.setActive(shown);
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(kDt);
  }
  int framesOf(double seconds) const { return static_cast<int>(seconds / kDt + 0.5); }
  GameObject& notice() const { return *engine.scene()->findByName("notice"); }
  bool shown() const { return notice().activeSelf(); }
  void restart() {
    std::string error;
    ASSERT_TRUE(engine.scene()->invoke(GetParam().restart, "notice", "", error)) << error;
  }

  Engine engine{Services{}};
};

TEST_P(Notices, HidesExactlyItsWaitAfterItsFirstFrame) {
  load(true);
  run(1);  // t = 0.25: started
  run(framesOf(GetParam().wait) - 1);
  EXPECT_TRUE(shown()) << "one frame before the wait is over";
  EXPECT_TRUE(engine.scene()->findByName("text")->activeInHierarchy());
  run(1);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(engine.scene()->findByName("text")->activeInHierarchy());
  EXPECT_NE(engine.scene()->findByName("notice"), nullptr) << "hidden, not destroyed";
}

TEST_P(Notices, StandsStillWhileTimeIsStopped) {
  load(true);
  run(4);  // t = 1.0: 0.75 s of the wait have run
  engine.time().timeScale = 0.0f;
  run(100);
  EXPECT_TRUE(shown());
  engine.time().timeScale = 1.0f;
  run(framesOf(GetParam().wait - 0.75) - 1);
  EXPECT_TRUE(shown());
  run(1);
  EXPECT_FALSE(shown());
}

TEST_P(Notices, ShownAgainItStaysUntilItsRoutineIsStartedAgain) {
  load(true);
  run(1 + framesOf(GetParam().wait));
  ASSERT_FALSE(shown());
  notice().setActive(true);
  run(framesOf(10.0));
  EXPECT_TRUE(shown()) << "its start step ran once in its life";
  if (GetParam().restart.empty()) return;

  restart();
  run(framesOf(GetParam().wait) - 1);
  EXPECT_TRUE(shown());
  run(1);
  EXPECT_FALSE(shown());
}

// Those with a restart operation.
class RestartableNotices : public Notices {};

TEST_P(RestartableNotices, ARestartWhileShownDoesNotExtendIt) {
  load(true);
  run(1 + framesOf(1.0));  // t = 1.25
  restart();               // would end at t = 3.25 (2 s waits)
  run(framesOf(GetParam().wait - 1.0));
  EXPECT_FALSE(shown()) << "hidden at the end of the first wait";
  // Shown again before the second wait would have ended: that routine died with the hiding.
  notice().setActive(true);
  run(framesOf(3.0));
  EXPECT_TRUE(shown());
}

// Those with a shared instance, which the shop reaches them through.
class SharedNotices : public Notices {};

TEST_P(SharedNotices, TheShopShowsItAndStartsItThroughTheSharedInstance) {
  load(false);
  run(3);
  EXPECT_EQ(GetParam().shared(), nullptr) << "empty until the notice is first shown";
  // A purchase at t = 0.75 shows the notice and starts its routine on the shared instance; a
  // second one a second later does the same through the restart operation.
  notice().setActive(true);
  Behaviour* instance = GetParam().shared();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance, notice().behaviours().front().get());
  GetParam().startOnInstance();
  run(framesOf(1.0));
  notice().setActive(true);
  restart();
  run(framesOf(1.0) - 1);
  EXPECT_TRUE(shown());
  run(1);
  EXPECT_FALSE(shown()) << "at t = 2.75, not extended by the second purchase";
}

std::vector<Notice> noticesWith(bool (*has)(const Notice&)) {
  std::vector<Notice> out;
  for (const Notice& n : kNotices)
    if (has(n)) out.push_back(n);
  return out;
}
std::string noticeName(const ::testing::TestParamInfo<Notice>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(Family, Notices, ::testing::ValuesIn(kNotices), noticeName);
INSTANTIATE_TEST_SUITE_P(Family, RestartableNotices,
                         ::testing::ValuesIn(noticesWith([](const Notice& n) { return !n.restart.empty(); })),
                         noticeName);
INSTANTIATE_TEST_SUITE_P(Family, SharedNotices,
                         ::testing::ValuesIn(noticesWith([](const Notice& n) { return static_cast<bool>(n.shared); })),
                         noticeName);

// ---- objects that remove themselves -------------------------------------------------------------------
struct Remover {
  std::string name;
  std::function<void(GameObject&)> attach;
};

void PrintTo(const Remover& r, std::ostream* os) { *os << r.name; }

class Removers : public ::testing::TestWithParam<Remover> {};

TEST_P(Removers, TheObjectIsGoneTwoSecondsAfterItsFirstFrame) {
  Engine engine{Services{}};
  engine.addScene(0, "splash", [](Scene& s, std::string&) {
    auto& o = s.create("splash");
    GetParam().attach(o);
    s.create("logo", &o);
    return true;
  });
  ASSERT_TRUE(engine.loadNow(0)) << engine.lastError();
  const ObjectRef splash = engine.scene()->findByName("splash");
  const ObjectRef logo = engine.scene()->findByName("logo");
  for (int i = 0; i < 8; ++i) engine.frame(kDt);  // first frame at t = 0.25, now t = 2.0
  EXPECT_TRUE(splash && logo);
  engine.frame(kDt);
  EXPECT_FALSE(splash);
  EXPECT_FALSE(logo);
}

INSTANTIATE_TEST_SUITE_P(Splash, Removers,
                         ::testing::Values(Remover{"destroysplash",
                                                   [](GameObject& o) { o.addBehaviour<destroysplash>(); }},
                                           Remover{"timmmm", [](GameObject& o) { o.addBehaviour<timmmm>(); }}),
                         [](const ::testing::TestParamInfo<Remover>& p) { return p.param.name; });

// ---- the close control -------------------------------------------------------------------------------
TEST(ClosePanel, TheCloseButtonHidesThePanelItSitsOn) {
  Engine engine{Services{}};
  engine.addScene(1, "game", [](Scene& s, std::string&) {
    auto& panel = s.create("panel");
    panel.addBehaviour<closepanal>();
    s.create("content", &panel);
    s.create("hud");
    return true;
  });
  ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
  engine.frame(1.0 / 60);
  std::string error;
  ASSERT_TRUE(engine.scene()->invoke("closepanal.close", "panel", "", error)) << error;
  EXPECT_FALSE(engine.scene()->findByName("panel")->activeSelf());
  EXPECT_FALSE(engine.scene()->findByName("content")->activeInHierarchy());
  EXPECT_TRUE(engine.scene()->findByName("hud")->activeSelf());
}

}  // namespace
}  // namespace crowdrun
