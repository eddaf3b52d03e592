// adverts on screen: the rewarded video's countdown and its two endings, the interstitial's close,
// the banner, nothing while adverts are removed, and the close buttons pressed through ImGui
#include "desktop/advert_overlay.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "desktop/desktop_share.h"
#include "platform/store.h"

namespace crowdrun {
namespace {

using Cover = AdvertScreen::Cover;

// The simulated service in the desktop's mode, with what its callbacks were told.
struct Adverts {
  // With autoFinish off an advert stays up until the screen logic ends it, which lets the tests
  // decide when that happens.
  Adverts() : store(makeMemoryStore()), ads(*store) { ads.autoFinish = false; }

  void showVideo() {
    // The callback keeps a pointer to this object, so the object must stay in place until the
    // callback has been delivered.
    ads.showRewarded([this](bool completed, const std::string& advertiser) {
      videoEndings.push_back(completed);
      EXPECT_EQ(advertiser, "simulated");
    });
  }
  void showInterstitial() {
    ads.showInterstitial([this](const std::string&) { ++interstitialsClosed; });
  }
  // What the engine's next frame does first.
  void deliver() { ads.deliverCallbacks(); }

  // Must stay declared above ads. Members are built in declaration order and ads is built from
  // *store; they are destroyed in reverse, so the store also outlives the service.
  std::unique_ptr<PreferenceStore> store;
  SimulatedAdvertising ads;
  std::vector<bool> videoEndings;
  int interstitialsClosed = 0;
};

TEST(AdvertScreenVideo, CountsDownInRealTimeAndIsWatchedWhenTheCountdownRunsOut) {
  Adverts a;
  AdvertScreen screen;
  a.showVideo();
  // The first update that sees the video starts its clock, here at 100, and so reports the full
  // length left.
  auto v = screen.update(a.ads, 100.0);
  EXPECT_EQ(v.cover, Cover::Video);
  EXPECT_DOUBLE_EQ(v.videoSecondsLeft, AdvertScreen::kVideoSeconds);
  v = screen.update(a.ads, 100.0 + AdvertScreen::kVideoSeconds - 0.5);
  EXPECT_EQ(v.cover, Cover::Video);
  EXPECT_NEAR(v.videoSecondsLeft, 0.5, 1e-9);
  EXPECT_TRUE(a.videoEndings.empty());
  // The end is inclusive: with exactly kVideoSeconds gone the video already counts as watched and
  // the cover goes.
  v = screen.update(a.ads, 100.0 + AdvertScreen::kVideoSeconds);
  EXPECT_EQ(v.cover, Cover::None);
  EXPECT_TRUE(a.videoEndings.empty()) << "the callback waits for the frame loop";
  a.deliver();
  EXPECT_EQ(a.videoEndings, std::vector<bool>{true});
  EXPECT_FALSE(a.ads.videoShowing());
  screen.update(a.ads, 200.0);
  a.deliver();
  EXPECT_EQ(a.videoEndings.size(), 1u) << "the callback comes once";
}

struct CloseCase {
  const char* name;
  double closeAfter;  // seconds after the video first showed
  bool updateFirst;   // the overlay saw a frame just before the press
  // The value the reward callback must receive.
  bool watched;
};

class AdvertScreenVideoClose : public testing::TestWithParam<CloseCase> {};

TEST_P(AdvertScreenVideoClose, ClosingBeforeTheEndForfeitsTheReward) {
  const CloseCase& c = GetParam();
  Adverts a;
  AdvertScreen screen;
  a.showVideo();
  // Starts the countdown at 10, so closeAfter is measured from here.
  screen.update(a.ads, 10.0);
  if (c.updateFirst) screen.update(a.ads, 10.0 + c.closeAfter);
  // The verdict comes from the time passed to close, not from the last update. In the last case no
  // update ran after the start, yet a press one second past the end still earns the reward.
  screen.close(a.ads, 10.0 + c.closeAfter);
  a.deliver();
  EXPECT_EQ(a.videoEndings, std::vector<bool>{c.watched});
  EXPECT_EQ(screen.update(a.ads, 10.0 + c.closeAfter).cover, Cover::None);
}

// The halfway case uses a plain 2.5 seconds, so it holds only while kVideoSeconds is greater than
// that.
INSTANTIATE_TEST_SUITE_P(Moments, AdvertScreenVideoClose,
                         testing::Values(CloseCase{"atOnce", 0.0, false, false}, CloseCase{"halfway", 2.5, true, false},
                                         CloseCase{"justBeforeTheEnd", AdvertScreen::kVideoSeconds - 0.01, true, false},
                                         // the countdown ran out between two frames and the press came first
                                         CloseCase{"afterTheEndBeforeAFrame", AdvertScreen::kVideoSeconds + 1.0, false,
                                                   true}),
                         [](const testing::TestParamInfo<CloseCase>& p) { return std::string(p.param.name); });

TEST(AdvertScreenVideo, ANewVideoStartsItsOwnCountdownEvenRightAfterTheLast) {
  Adverts a;
  AdvertScreen screen;
  // The first video's reward asks for another one straight away.
  a.ads.showRewarded([&](bool completed, const std::string&) {
    a.videoEndings.push_back(completed);
    // Asks for the next video from inside the delivery of the first one's callback, so the service
    // must accept a new request while it is delivering.
    a.showVideo();
  });
  screen.update(a.ads, 0.0);
  EXPECT_EQ(screen.update(a.ads, AdvertScreen::kVideoSeconds + 0.2).cover, Cover::None);
  a.deliver();
  EXPECT_EQ(a.videoEndings, std::vector<bool>{true});
  // No update runs between the delivery and this one, so the screen logic cannot count on an idle
  // frame to reset its clock. The countdown starts here in full, and the 0.2 seconds by which the
  // first video overran are not taken off.
  const auto v = screen.update(a.ads, AdvertScreen::kVideoSeconds + 0.3);
  EXPECT_EQ(v.cover, Cover::Video);
  EXPECT_DOUBLE_EQ(v.videoSecondsLeft, AdvertScreen::kVideoSeconds);
  // This is 0.7 seconds into the second video, which began at kVideoSeconds + 0.3, so it is
  // forfeited.
  screen.close(a.ads, AdvertScreen::kVideoSeconds + 1.0);
  a.deliver();
  EXPECT_EQ(a.videoEndings, (std::vector<bool>{true, false}));
}

TEST(AdvertScreenVideo, WithVideosClosedEarlyTheVideoGoesHalfwayAndPaysNothing) {
  Adverts a;
  // In this mode the video ends by itself at kClosedAfterSeconds, with no press, and its callback
  // receives false. The limit is inclusive, like the full countdown's.
  a.ads.setMode(AdsMode::Closed);
  AdvertScreen screen;
  a.showVideo();
  EXPECT_EQ(screen.update(a.ads, 0.0).cover, Cover::Video);
  EXPECT_EQ(screen.update(a.ads, AdvertScreen::kClosedAfterSeconds - 0.1).cover, Cover::Video);
  EXPECT_EQ(screen.update(a.ads, AdvertScreen::kClosedAfterSeconds).cover, Cover::None);
  a.deliver();
  EXPECT_EQ(a.videoEndings, std::vector<bool>{false});
}

TEST(AdvertScreenInterstitial, CoversTheScreenUntilClosed) {
  Adverts a;
  AdvertScreen screen;
  a.ads.showBanner(BannerPosition::Bottom);
  a.showInterstitial();
  auto v = screen.update(a.ads, 1.0);
  EXPECT_EQ(v.cover, Cover::Interstitial);
  EXPECT_FALSE(v.banner) << "a full-screen advert hides the banner";
  // Ten minutes on, the cover is still up: unlike a video, an interstitial has no time limit.
  v = screen.update(a.ads, 600.0);
  EXPECT_EQ(v.cover, Cover::Interstitial) << "an interstitial waits for its close";
  EXPECT_EQ(a.interstitialsClosed, 0);
  screen.close(a.ads, 600.0);
  a.deliver();
  EXPECT_EQ(a.interstitialsClosed, 1);
  // The banner asked for before the interstitial comes back without a second request, so covering
  // it did not cancel it.
  v = screen.update(a.ads, 600.0);
  EXPECT_EQ(v.cover, Cover::None);
  EXPECT_TRUE(v.banner);
  screen.close(a.ads, 601.0);
  a.deliver();
  EXPECT_EQ(a.interstitialsClosed, 1) << "a close with nothing up does nothing";
}

TEST(AdvertScreenBanner, ShowsAtTheAskedEdgeWhileShown) {
  Adverts a;
  AdvertScreen screen;
  EXPECT_FALSE(screen.update(a.ads, 0.0).banner);
  a.ads.showBanner(BannerPosition::Top);
  auto v = screen.update(a.ads, 0.0);
  EXPECT_TRUE(v.banner);
  EXPECT_EQ(v.bannerPosition, BannerPosition::Top);
  // A second request moves the banner that is already up; it need not be hidden first.
  a.ads.showBanner(BannerPosition::Bottom);
  EXPECT_EQ(screen.update(a.ads, 0.0).bannerPosition, BannerPosition::Bottom);
  a.ads.hideBanner();
  EXPECT_FALSE(screen.update(a.ads, 0.0).banner);
}

TEST(AdvertScreenRemoved, NoBannerOrInterstitialWhileAdvertsAreRemovedButVideosStillPlay) {
  Adverts a;
  AdvertScreen screen;
  a.ads.showBanner(BannerPosition::Bottom);
  a.showInterstitial();
  EXPECT_EQ(screen.update(a.ads, 0.0).cover, Cover::Interstitial);
  a.ads.removeAds(true);
  // The interstitial on screen goes at once; its closing call still comes.
  auto v = screen.update(a.ads, 0.1);
  EXPECT_EQ(v.cover, Cover::None);
  EXPECT_FALSE(v.banner);
  a.deliver();
  EXPECT_EQ(a.interstitialsClosed, 1);
  // Asked for after the removal, so this interstitial must never reach the screen, unlike the
  // first, which was taken down from it.
  a.showInterstitial();
  a.ads.showBanner(BannerPosition::Top);
  a.ads.bannerShown = true;  // even if the service thought it had one up
  v = screen.update(a.ads, 0.2);
  EXPECT_EQ(v.cover, Cover::None);
  EXPECT_FALSE(v.banner);
  // Removing adverts never touches rewarded videos: one asked for is shown and pays.
  a.showVideo();
  // This update starts the countdown at 1.0, so the next one, kVideoSeconds later, lands exactly
  // on the end.
  EXPECT_EQ(screen.update(a.ads, 1.0).cover, Cover::Video);
  screen.update(a.ads, 1.0 + AdvertScreen::kVideoSeconds);
  a.deliver();
  EXPECT_EQ(a.videoEndings, std::vector<bool>{true});
}

// ---- drawn through ImGui, without a window ---------------------------------------------------------
class HeadlessImGui : public testing::Test {
 protected:
  void SetUp() override {
    // Checks that the ImGui headers these tests were compiled with match the linked library in
    // version and struct sizes.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window settings, so no state passes from
    // one run to the next.
    io.IniFilename = nullptr;
    // No platform backend fills these in here, and NewFrame needs a valid display size and a
    // positive frame time.
    io.DisplaySize = ImVec2(720.0f, 1280.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, normally the renderer backend's job. NewFrame
    // asserts that it has been built; the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame with the mouse at `mouse`, its button down or not.
  void frame(AdvertOverlay& overlay, SimulatedAdvertising& ads, ImVec2 mouse, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    // The mouse state has to be set before NewFrame, which works out hovering, presses and
    // releases from it.
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    overlay.draw(ads);
    ImGui::Render();
    ads.deliverCallbacks();  // as the engine's frame after the drawing does
  }
  // A click: hover, press, release.
  void click(AdvertOverlay& overlay, SimulatedAdvertising& ads, ScreenRect at) {
    const ImVec2 centre(at.x + at.w * 0.5f, at.y + at.h * 0.5f);
    // An ImGui button fires on release, after a press that began on it, so the press and the
    // release need frames of their own. The hover frame comes first because the window under the
    // mouse is found from what earlier frames drew.
    frame(overlay, ads, centre, false);
    frame(overlay, ads, centre, true);
    frame(overlay, ads, centre, false);
  }

  // The clock that the overlay and the share read through their lambdas. It moves only when a test
  // changes it, so frames drawn in between take no time.
  double now = 0.0;
  const ScreenRect screen{0.0f, 0.0f, 720.0f, 1280.0f};
};

TEST_F(HeadlessImGui, TheCloseButtonEndsAVideoEarlyAndAnInterstitial) {
  Adverts a;
  DesktopShare share([this] { return now; });
  AdvertOverlay overlay(&share, [this] { return now; });
  a.showVideo();
  frame(overlay, a.ads, ImVec2(10, 600), false);
  EXPECT_TRUE(overlay.covering());
  now = 1.0;
  click(overlay, a.ads, AdvertOverlay::closeButtonRect(screen));
  // No separate delivery is needed, because each of the click's three frames ends by delivering
  // the callbacks.
  EXPECT_EQ(a.videoEndings, std::vector<bool>{false});
  EXPECT_FALSE(overlay.covering());

  a.showInterstitial();
  frame(overlay, a.ads, ImVec2(10, 600), false);
  EXPECT_TRUE(overlay.covering());
  // A click elsewhere on the advert does not close it.
  click(overlay, a.ads, ScreenRect{300, 700, 10, 10});
  EXPECT_EQ(a.interstitialsClosed, 0);
  click(overlay, a.ads, AdvertOverlay::closeButtonRect(screen));
  EXPECT_EQ(a.interstitialsClosed, 1);
  EXPECT_FALSE(overlay.covering());
}

TEST_F(HeadlessImGui, AVideoLeftToRunIsWatchedAndABannerTakesTheMouseOnItsStripOnly) {
  Adverts a;
  // The overlay accepts having no share, and then simply has no notice to draw.
  AdvertOverlay overlay(nullptr, [this] { return now; });
  a.showVideo();
  // A frame has to fall between the end of the countdown and 0.05 seconds after it. Quarter-second
  // steps do that when kVideoSeconds is a multiple of 0.25, so another length may need another
  // step.
  for (; now <= AdvertScreen::kVideoSeconds + 0.05; now += 0.25) frame(overlay, a.ads, ImVec2(10, 600), false);
  EXPECT_EQ(a.videoEndings, std::vector<bool>{true});

  a.ads.showBanner(BannerPosition::Bottom);
  const ScreenRect strip = AdvertOverlay::bannerRect(screen, BannerPosition::Bottom);
  EXPECT_EQ(strip.y + strip.h, screen.h);
  // On this 1280-pixel-high screen the strip must stay below 192 pixels.
  EXPECT_LT(strip.h, screen.h * 0.15f);
  // Drawn twice because ImGui settles who wants the mouse in NewFrame, from the windows of the
  // frame before. The first frame puts the banner there and the second can report it.
  frame(overlay, a.ads, ImVec2(360, strip.y + strip.h * 0.5f), false);
  frame(overlay, a.ads, ImVec2(360, strip.y + strip.h * 0.5f), false);
  EXPECT_TRUE(ImGui::GetIO().WantCaptureMouse);
  // The banner takes the mouse on its strip but does not count as covering the game.
  EXPECT_FALSE(overlay.covering());
  frame(overlay, a.ads, ImVec2(360, 400), false);
  frame(overlay, a.ads, ImVec2(360, 400), false);
  EXPECT_FALSE(ImGui::GetIO().WantCaptureMouse) << "the game under the banner keeps its touches";
}

TEST_F(HeadlessImGui, TheShareNoticeIsDrawnForItsTime) {
  Adverts a;
  DesktopShare share([this] { return now; });
  AdvertOverlay overlay(&share, [this] { return now; });
  share.share("s", "t", "c");  // without SDL's video: the notice says the copy failed
  auto drawn = [&] {
    frame(overlay, a.ads, ImVec2(0, 0), false);
    // After Render the foreground list still holds this frame's vertices. The notice is the one
    // thing drawn there in this test, so an empty buffer means that it has gone.
    return ImGui::GetForegroundDrawList()->VtxBuffer.Size > 0;
  };
  EXPECT_TRUE(drawn());
  // The text was shared at time 0, so this is a tenth of a second past the notice's life.
  now = DesktopShare::kNoticeSeconds + 0.1;
  EXPECT_FALSE(drawn());
}

}  // namespace
}  // namespace crowdrun
