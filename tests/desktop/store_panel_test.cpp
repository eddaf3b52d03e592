// `crowdrun play` on a store that cannot be opened: the window opens on a panel that says what
// happened (and where a damaged file was kept) instead of stopping before it opens
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace crowdrun
