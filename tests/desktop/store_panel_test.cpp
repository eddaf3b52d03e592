// `crowdrun play` on a store that cannot be opened: the window opens on a panel that says what
// happened (and where a damaged file was kept) instead of stopping before it opens
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop/store_notice.h"
#include "desktop_harness.h"
#include "platform/store.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using namespace desktoptest;
using testsupport::TempFolder;

const Colour kPanelBackground{0.1f, 0.12f, 0.18f, 1.0f};

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome play(const TempFolder& tmp, const std::vector<std::string>& args) {
  std::string cmd =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
      shellQuote(CROWDRUN_BINARY) + " play";
  for (const auto& a : args) cmd += " " + shellQuote(a);
  cmd += " 2>" + shellQuote(tmp / "stderr") + " >/dev/null";
  const int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(tmp / "stderr");
  std::stringstream s;
  s << in.rdbuf();
  o.err = s.str();
  return o;
}

TEST(StorePanel, ADamagedStoreOpensTheWindowOnThePanel) {
  TempFolder tmp;
  const std::string path = tmp / "crowdrun.db";
  {
    std::ofstream f(path);
    f << "not a store at all\n";
  }
  const Outcome o = play(tmp, {"--store", path, "--level", "1", "--frames", "3", "--screenshot", tmp / "panel.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(path + ".corrupt"), std::string::npos) << o.err;
  RgbImage img;
  std::string error;
  ASSERT_TRUE(Screenshot::readPng(tmp / "panel.png", img, error)) << error;
  EXPECT_GT(fractionNear(img, kPanelBackground, 4.0f), 0.5f) << "the panel covers the screen";
  keep(img, "store_panel_damaged");
  // The player has not chosen yet: no new store was made in its place.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
}

TEST(StorePanel, AStoreInUseIsExplainedNotFatal) {
  TempFolder tmp;
  const std::string path = tmp / "crowdrun.db";
  std::string error;
  auto held = openSqliteStore(path, error);
  ASSERT_NE(held, nullptr) << error;
  const Outcome o = play(tmp, {"--store", path, "--level", "1", "--frames", "3", "--screenshot", tmp / "panel.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("another copy of the game"), std::string::npos) << o.err;
  RgbImage img;
  ASSERT_TRUE(Screenshot::readPng(tmp / "panel.png", img, error)) << error;
  EXPECT_GT(fractionNear(img, kPanelBackground, 4.0f), 0.5f);
}

// What the panel offers: a damaged store can start again where it was; any other problem can be
// tried again; every panel lets the player play without saving or quit.
TEST(StorePanel, ChoicesFitTheProblem) {
  using P = StoreOpening::Problem;
  using C = StoreNotice::Choice;
  const auto has = [](P problem, C choice) {
    for (const auto& [c, label] : StoreNotice::choices(problem))
      if (c == choice) return true;
    return false;
  };
  for (P p : {P::SetAside, P::InUse, P::Unusable}) {
    EXPECT_TRUE(has(p, C::WithoutSaving));
    EXPECT_TRUE(has(p, C::Quit));
    EXPECT_EQ(has(p, C::NewStore), p == P::SetAside);
    EXPECT_EQ(has(p, C::TryAgain), p != P::SetAside);
  }
  StoreOpening aside;
  aside.problem = P::SetAside;
  aside.keptAs = "/somewhere/crowdrun.db.corrupt";
  aside.error = "the whole line";
  EXPECT_NE(StoreNotice::explanation(aside).find(aside.keptAs), std::string::npos);
  EXPECT_NE(StoreNotice::explanation(aside).find(aside.error), std::string::npos);
}

// A store whose disk can be made to fail: writes stay in memory while it is broken.
class FlakyStore : public PreferenceStore {
 public:
  std::int32_t getInt(std::string_view key) const override { return inner_->getInt(key); }
  float getFloat(std::string_view key) const override { return inner_->getFloat(key); }
  void setInt(std::string_view key, std::int32_t value) override {
    inner_->setInt(key, value);
    if (broken) unsaved_.emplace(key);
    retryUnsaved();
  }
  void setFloat(std::string_view key, float value) override {
    inner_->setFloat(key, value);
    if (broken) unsaved_.emplace(key);
    retryUnsaved();
  }
  std::vector<StoreEntry> entries() const override { return inner_->entries(); }
  bool healthy() const override { return unsaved_.empty(); }
  std::string lastError() const override { return unsaved_.empty() ? "" : "could not save: disk full"; }
  std::vector<std::string> unsavedKeys() const override { return {unsaved_.begin(), unsaved_.end()}; }
  bool retryUnsaved() override {
    ++retries;
    if (!broken) unsaved_.clear();
    return healthy();
  }

  bool broken = false;
  int retries = 0;

 private:
  std::unique_ptr<PreferenceStore> inner_ = makeMemoryStore();
  std::set<std::string, std::less<>> unsaved_;
};

// The rows (window points from the top) of the middles of the green buttons down the middle.
std::vector<int> buttonRows(const RgbImage& img) {
  const Colour faces[] = {{0.24f, 0.78f, 0.32f, 1.0f}, {0.32f, 0.87f, 0.40f, 1.0f}, {0.18f, 0.62f, 0.25f, 1.0f}};
  std::vector<int> rows;
  int start = -1;
  for (int y = 0; y <= img.height; ++y) {
    bool green = false;
    if (y < img.height) {
      const Rgb p = img.at(img.width * 12 / 100, y);  // left of the label
      for (const Colour& c : faces) green = green || distance(p, c) < 12.0f;
    }
    if (green && start < 0) start = y;
    if (!green && start >= 0) {
      if (y - start > 10) rows.push_back((start + y) / 2);
      start = -1;
    }
  }
  return rows;
}

class StoreOnScreen : public WindowTest {
 protected:
  void click(int x, int y) {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(app_->window());
        e.motion.x = x;
        e.motion.y = y;
      } else {
        e.button.windowID = SDL_GetWindowID(app_->window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
      }
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
      if (type != SDL_MOUSEBUTTONUP) {
        if (engine_) shoot(1);  // ImGui sees the press in one frame and the release in the next
      }
    }
  }
};

// Values that cannot be saved: a notice the first time, which the player closes and which does
// not come back; the front end retries every two seconds meanwhile.
TEST_F(StoreOnScreen, TheUnsavedNoticeComesOnceAndTheStoreIsRetried) {
  FlakyStore store;
  Services s = services();
  s.store = &store;
  makeEngine(
      [](Scene& scene, std::string&) {
        scene.create("camera").add<Camera>();
        return true;
      },
      s);
  app_->setStore(&store);
  EXPECT_TRUE(buttonRows(shoot(2)).empty()) << "nothing to say while all is saved";

  store.broken = true;
  store.setInt("cash", 500);
  const int retriesBefore = store.retries;
  RgbImage img = shoot(2);
  const std::vector<int> rows = buttonRows(img);
  ASSERT_EQ(rows.size(), 1u) << "the notice and its OK button";
  shoot(static_cast<int>(StoreNotice::kRetryFrames) * 2);
  EXPECT_GE(store.retries - retriesBefore, 2);

  click(360, rows[0]);
  shoot(2);
  EXPECT_TRUE(buttonRows(shoot(1)).empty()) << "closed";
  store.setInt("keys", 1);  // still failing: the player has been told
  EXPECT_TRUE(buttonRows(shoot(2)).empty());

  store.broken = false;
  shoot(static_cast<int>(StoreNotice::kRetryFrames) + 1);
  EXPECT_TRUE(store.healthy()) << "a retry saved everything once the disk worked again";
}

// The panel of a store that cannot be opened answers with the button pressed.
TEST_F(StoreOnScreen, ThePanelSaysWhichWayThePlayerWent) {
  StoreOpening opening;
  opening.problem = StoreOpening::Problem::SetAside;
  opening.keptAs = "/home/player/crowdrun.db.corrupt";
  opening.error = "preference store is damaged; kept it as \"/home/player/crowdrun.db.corrupt\"";
  const auto choices = StoreNotice::choices(opening.problem);
  for (std::size_t pick = 0; pick < choices.size(); ++pick) {
    SCOPED_TRACE(choices[pick].second);
    RgbImage img;
    EXPECT_EQ(app_->askAboutStore(opening, &img), StoreNotice::Choice::None);
    const std::vector<int> rows = buttonRows(img);
    ASSERT_EQ(rows.size(), choices.size());
    click(360, rows[pick]);
    StoreNotice::Choice got = StoreNotice::Choice::None;
    for (int frame = 0; frame < 4 && got == StoreNotice::Choice::None; ++frame) got = app_->askAboutStore(opening);
    EXPECT_EQ(got, choices[pick].first);
  }
}

}  // namespace
}  // namespace crowdrun
