// desktop device services: which links are opened and how (one argument, no shell), the screen
// shake standing in for vibration, quitting, and sharing through the clipboard with its notice
#include "desktop/desktop_device.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/desktop_share.h"
#include "platform/engine.h"
#include "scenes/game_data.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;

using testsupport::TempFolder;

// Reads the bytes as they are, embedded NULs included, which the launcher's args file depends on.
// A file that is missing gives an empty string rather than an error, so a launch that wrote
// nothing shows up as a failed comparison in the caller.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A stand-in for the browser launcher: writes how many arguments it got and each of them,
// NUL-terminated, beside itself.
std::string makeLauncher(const TempFolder& dir) {
  // The script finds its own folder through $0, so count and args land in the test's TempFolder
  // whatever the working directory is.
  const std::string path = dir / "launcher";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before it is made executable and run.
  std::ofstream(path) << "#!/bin/sh\n"
                         "here=$(dirname \"$0\")\n"
                         "printf '%s' \"$#\" > \"$here/count\"\n"
                         "for a; do printf '%s\\0' \"$a\"; done > \"$here/args\"\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// One row of the link table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores only; web is the answer expected from isWebLink.
struct LinkCase {
  const char* name;
  std::string url;
  bool web;
};

class WebLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(WebLinks, OnlyAbsoluteHttpAndHttpsLinksWithAHostAreOpened) {
  EXPECT_EQ(isWebLink(GetParam().url), GetParam().web) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, WebLinks,
    testing::Values(LinkCase{"https", "https://example.com/games?id=1", true},
                    LinkCase{"http", "http://example.com", true},
                    LinkCase{"schemeInCapitals", "HTTPS://example.com/", true},
                    LinkCase{"hostWithPort", "https://example.com:8443/x", true},
                    LinkCase{"storeApp", "market://details?id=YOUR_ID", false},
                    LinkCase{"file", "file:///etc/passwd", false}, LinkCase{"javascript", "javascript:alert(1)", false},
                    LinkCase{"option", "--help", false}, LinkCase{"optionAfterScheme", "-https://example.com", false},
                    LinkCase{"noHost", "https:///path", false}, LinkCase{"schemeOnly", "https://", false},
                    LinkCase{"relative", "example.com/page", false},
                    LinkCase{"space", "https://example.com/a b", false},
                    LinkCase{"newline", "https://example.com/\nrm -rf ~", false},
                    LinkCase{"tab", "https://example.com/\tx", false}, LinkCase{"empty", "", false}),
    [](const testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

// The links use ${IFS} where a shell command would need a space, because a link with a real space
// is refused before any launch, as the table above shows. A shell expanding the text would split
// it there and run touch.
TEST(DesktopDeviceLinks, TheLauncherGetsTheLinkAsItsOneArgumentAndNoShellReadsIt) {
  TempFolder dir;
  const std::string launcher = makeLauncher(dir);
  const std::string marker = dir / "pwned";
  // Each would create the marker if a shell read the link.
  const std::vector<std::string> links = {
      "https://example.com/a;touch${IFS}" + marker,
      "https://example.com/$(touch${IFS}" + marker + ")",
      "https://example.com/`touch${IFS}" + marker + "`&x=1|y>" + marker,
      "http://example.com/it's\"quoted\"",
  };
  for (const auto& url : links) {
    SCOPED_TRACE(url);
    // Without this, a launch that wrote nothing could pass on the args left by the link before it.
    // On the first round there is no file yet, and remove then just returns false.
    fs::remove(dir / "args");
    DesktopDevice device({}, launcher);
    device.openLink(url);
    EXPECT_EQ(device.lastLink(), DesktopDevice::LinkOutcome::Opened);
    // The launcher runs as a process of its own, so its files are complete only after this wait.
    // The outcome checked above is already known once openLink returns.
    device.waitForLaunches();
    EXPECT_EQ(readText(dir / "count"), "1");
    // The script ends each argument with a NUL, so one argument reads back as the link plus one
    // NUL. The byte is built by count because a "\0" literal would convert to an empty string.
    EXPECT_EQ(readText(dir / "args"), url + std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(marker));
  }
}

TEST(DesktopDeviceLinks, RefusedLinksNeverReachTheLauncher) {
  TempFolder dir;
  const std::string launcher = makeLauncher(dir);
  for (const std::string url : {"market://details?id=YOUR_ID", "file:///etc/passwd", "--version", "https://x/ y"}) {
    SCOPED_TRACE(url);
    DesktopDevice device({}, launcher);
    testing::internal::CaptureStderr();
    device.openLink(url);
    const std::string said = testing::internal::GetCapturedStderr();
    // If a launch had been started after all, this gives it time to write count, so the check for
    // the missing file below can't pass merely by being early.
    device.waitForLaunches();
    EXPECT_EQ(device.lastLink(), DesktopDevice::LinkOutcome::Refused);
    EXPECT_NE(said.find("only http and https links"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "count"));
  }
}

// The link itself is acceptable here, so the outcome is Failed and not Refused: the two tell a
// launcher that could not be started from a link that was turned down.
TEST(DesktopDeviceLinks, AMissingLauncherIsReportedAndNothingElseHappens) {
  TempFolder dir;
  DesktopDevice device({}, dir / "no-such-launcher");
  testing::internal::CaptureStderr();
  device.openLink("https://example.com/");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(device.lastLink(), DesktopDevice::LinkOutcome::Failed);
  EXPECT_NE(said.find("cannot open"), std::string::npos) << said;
}

TEST(DesktopDeviceVibration, WithoutARumblingControllerTheViewShakesBrieflyAndSettles) {
  // The device reads this variable through its clock when vibrate is called, while shakeOffset is
  // given the time to answer for. The test can therefore ask about any moment without waiting.
  double now = 10.0;
  DesktopDevice device([&] { return now; });
  EXPECT_EQ(device.shakeOffset(10.05), Vec2(0.0f)) << "no shake before any vibration";
  device.vibrate();
  float strongest = 0.0f;
  for (double t = 10.0; t < 10.0 + DesktopDevice::kShakeSeconds; t += 0.01) {
    const Vec2 o = device.shakeOffset(t);
    EXPECT_LE(std::abs(o.x), DesktopDevice::kShakePixels);
    EXPECT_LE(std::abs(o.y), DesktopDevice::kShakePixels);
    // Adds both axes, so a shake mostly along one of them still counts; the sum can reach twice
    // kShakePixels, and half of it once is enough.
    strongest = std::max(strongest, std::abs(o.x) + std::abs(o.y));
  }
  EXPECT_GT(strongest, DesktopDevice::kShakePixels * 0.5f);
  // It fades: the last tenth of the shake moves less than the first.
  EXPECT_LT(std::abs(device.shakeOffset(10.0 + DesktopDevice::kShakeSeconds * 0.95).x),
            DesktopDevice::kShakePixels * 0.1f);
  // The shake has an end and a start: just past kShakeSeconds the offset is exactly zero, and so
  // it is for a time before the vibration.
  EXPECT_EQ(device.shakeOffset(10.0 + DesktopDevice::kShakeSeconds + 1e-6), Vec2(0.0f));
  EXPECT_EQ(device.shakeOffset(9.0), Vec2(0.0f));

  // A second vibration starts the shake again from its own moment.
  now = 20.0;
  device.vibrate();
  EXPECT_NE(device.shakeOffset(20.01), Vec2(0.0f));
  // 10.01 lay inside the first shake, but only the latest start is kept, and measured from 20.0 it
  // comes before the shake.
  EXPECT_EQ(device.shakeOffset(10.01), Vec2(0.0f));
}

TEST(DesktopDeviceQuit, QuitRaisesTheFlagTheMainLoopReads) {
  DesktopDevice device;
  EXPECT_FALSE(device.quitRequested());
  device.quit();
  EXPECT_TRUE(device.quitRequested());
}

// SDL's video, on the offscreen driver, for the clipboard; the environment is left as it was.
class OffscreenVideo {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
  // driver has to be set before SDL_InitSubSystem, since SDL picks its video driver there.
  OffscreenVideo() {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) {
      old_ = old;
      had_ = true;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    up_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  ~OffscreenVideo() {
    // SDL counts subsystem starts, so only a start that succeeded is paired with a quit.
    if (up_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (had_)
      ::setenv("SDL_VIDEODRIVER", old_.c_str(), 1);
    else
      ::unsetenv("SDL_VIDEODRIVER");
  }
  // A copy would quit the subsystem and restore the variable a second time.
  OffscreenVideo(const OffscreenVideo&) = delete;
  OffscreenVideo& operator=(const OffscreenVideo&) = delete;
  bool up() const { return up_; }

 private:
  std::string old_;
  // Tells a variable that was set to empty text from one that was not set at all, which must be
  // unset again.
  bool had_ = false;
  bool up_ = false;
};

TEST(DesktopShareClipboard, SharedTextGoesToTheClipboardWithANoticeForAWhile) {
  OffscreenVideo video;
  ASSERT_TRUE(video.up()) << SDL_GetError();
  double now = 5.0;
  DesktopShare share([&] { return now; });
  EXPECT_EQ(share.notice(5.0), "");
  share.share("Trundalo - Free Running Games", "https://example.com/game", "Share Via");
  // SDL hands over an allocated copy, which the caller releases with SDL_free. Only the second
  // argument of share is expected in it, not the subject or the title.
  char* text = SDL_GetClipboardText();
  EXPECT_STREQ(text, "https://example.com/game");
  SDL_free(text);
  EXPECT_EQ(share.notice(5.0), DesktopShare::kCopied);
  EXPECT_EQ(share.notice(5.0 + DesktopShare::kNoticeSeconds * 0.9), DesktopShare::kCopied);
  // The end is exclusive: the notice is still there at nine tenths of kNoticeSeconds and gone at
  // exactly kNoticeSeconds.
  EXPECT_EQ(share.notice(5.0 + DesktopShare::kNoticeSeconds), "");

  now = 50.0;
  share.share("s", "second", "t");
  EXPECT_EQ(share.notice(50.1), DesktopShare::kCopied);
  text = SDL_GetClipboardText();
  EXPECT_STREQ(text, "second");
  SDL_free(text);
}

TEST(DesktopShareClipboard, TheGamesShareButtonPutsTheGamesPageOnTheClipboard) {
  OffscreenVideo video;
  ASSERT_TRUE(video.up()) << SDL_GetError();
  DesktopShare share([] { return 1.0; });
  EXPECT_EQ(share.findClass("android.content.Intent"), 0) << "no Android classes here";
  std::string error;
  auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
  ASSERT_TRUE(data) << error;
  Services services;
  // The engine gets a bare pointer, so share is declared before the engine and outlives it.
  services.share = &share;
  Engine engine(services);
  GameData::addScenes(engine, data);
  ASSERT_TRUE(engine.loadNow(kGameScene)) << engine.lastError();
  engine.frame(1.0 / 60);
  GameObject* button = engine.scene()->findByName("sharebtn");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(engine.scene()->press(*button, error)) << error;
  engine.frame(1.0 / 60);
  char* text = SDL_GetClipboardText();
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(std::string(text).rfind("https://", 0), 0u) << text;
  EXPECT_EQ(share.lastShared(), text);
  SDL_free(text);
  EXPECT_EQ(share.notice(1.0), DesktopShare::kCopied);
}

TEST(DesktopShareClipboard, WithoutVideoTheNoticeSaysTheCopyFailed) {
  // With video up the copy could succeed, and the failure expected here would not happen.
  // OffscreenVideo shuts video down as each test above ends.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL's video is up in this process";
  DesktopShare share([] { return 1.0; });
  testing::internal::CaptureStderr();
  share.share("s", "text", "t");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(share.notice(1.5), DesktopShare::kNotCopied);
  EXPECT_NE(said.find("clipboard"), std::string::npos) << said;
}

}  // namespace
}  // namespace crowdrun
