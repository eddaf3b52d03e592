// share and rate: the Android share sheet driven call by call at the end of the frame, the
// plain share off a phone, nothing on iOS, and the two links through the device
#include "rewards/ShareAndRate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reward_scene.h"

namespace crowdrun {
namespace {

using rewardtest::RewardScene;

// Calls the share and link operations of a loaded reward scene by name, as its buttons would, and
// reads back what reached the recording share and device services. Each test builds and loads its
// own scene, runs frames where the work may be put off to the end of a frame, then compares the
// recorded calls, the shared items and the event log. The accessors cast the engine's services
// without a check, so they hold only while the scene is built with the recording classes, and the
// share object can be looked up only after the load.
struct ShareScene : RewardScene {
  RecordingShare& share() const { return static_cast<RecordingShare&>(engine->context().share()); }
  RecordingDevice& device() const { return static_cast<RecordingDevice&>(engine->context().device()); }
  ShareAndRate& links() const { return *scene().findByName("share")->behaviour<ShareAndRate>(); }
};

TEST(Share, DrivesTheAndroidShareSheetByNameAtTheEndOfTheFrame) {
  ShareScene s;
  s.load();
  s.frames();
  s.call("ShareAndRate.OnAndroidTextSharingClick");
  EXPECT_TRUE(s.share().calls.empty()) << "the sheet waits for the end of the frame";
  s.frames();
  // #1 the class, #2 the intent, #3 the activity, #4 the chooser.
  const std::vector<std::string> want = {
      "class android.content.Intent",
      "new #1",
      "static #1.ACTION_SEND",
      "#2.setAction(\"android.intent.action.SEND\")",
      "#2.setType(\"text/plain\")",
      "static #1.EXTRA_SUBJECT",
      "#2.putExtra(\"android.intent.extra.SUBJECT\", \"Trundalo - Free Running Games\")",
      "static #1.EXTRA_TEXT",
      "#2.putExtra(\"android.intent.extra.TEXT\", \"\")",
      "activity",
      "#1::createChooser(#2, \"Share Via\")",
      "#3.startActivity(#4)",
  };
  // The whole list is compared in order, so an added, dropped or reordered bridge call fails here
  // even if the resulting share looks the same.
  EXPECT_EQ(s.share().calls, want);
  ASSERT_EQ(s.share().shared.size(), 1u);
  EXPECT_EQ(s.share().shared[0].subject, "Trundalo - Free Running Games");
  EXPECT_EQ(s.share().shared[0].chooserTitle, "Share Via");
  EXPECT_EQ(s.events().ofKind("share").size(), 1u);
}

TEST(Share, TheSharedTextIsTheGamesPageFromTheScene) {
  ShareScene s;
  s.load();
  // Set as the data sets it: through the scene-set fields.
  struct Binder : FieldBinder {
    // An empty overload leaves its field as it was, so binding changes nothing but the one string
    // picked out by name below.
    void field(std::string_view, bool&) override {}
    void field(std::string_view, int&) override {}
    void field(std::string_view, float&) override {}
    void field(std::string_view n, std::string& v) override {
      if (n == "body") v = "https://example.org/game";
    }
    void field(std::string_view, Vec3&) override {}
    void field(std::string_view, Colour&) override {}
    void field(std::string_view, ObjectRef&) override {}
    void field(std::string_view, std::vector<ObjectRef>&) override {}
    void field(std::string_view, TemplateRef&) override {}
    void field(std::string_view, MaterialRef&) override {}
    void field(std::string_view, std::vector<MaterialRef>&) override {}
    void field(std::string_view, std::vector<int>&) override {}
    void field(std::string_view, std::vector<float>&) override {}
  } binder;
  s.links().bindFields(binder);
  // The order matters: the recorded calls and events pile up over both rounds, and the checks
  // after the loop read the last ones as those of the plain share.
  for (bool android : {true, false}) {
    SCOPED_TRACE(android);
    s.share().android = android;
    // Cleared so that the size of 1 below counts this round alone.
    s.share().shared.clear();
    s.call("ShareAndRate.OnAndroidTextSharingClick");
    s.frames();
    ASSERT_EQ(s.share().shared.size(), 1u);
    EXPECT_EQ(s.share().shared[0].text, "https://example.org/game");
    EXPECT_EQ(s.share().shared[0].chooserTitle, "Share Via");
  }
  // Off a phone the bridge found no class and shared plainly, nothing more.
  EXPECT_EQ(s.share().calls.back(), "share \"https://example.org/game\"");
  // One event came from each round, so index 1 is the round with android set to false.
  const auto shares = s.events().ofKind("share");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[1].fields[0], (std::pair<std::string, EventValue>{"via", "system"}));
}

TEST(Share, OnIOSTheButtonDoesNothing) {
  ShareScene s;
  s.load();
  s.frames();
  s.call("ShareAndRate.OniOSTextSharingClick");
  // The frames give a deferred share the chance to show up; a check straight after the call would
  // pass even if one were still waiting.
  s.frames(2);
  EXPECT_TRUE(s.share().calls.empty());
  EXPECT_TRUE(s.share().shared.empty());
}

TEST(Links, OpenThroughTheDeviceAndOnlyWebLinks) {
  ShareScene s;
  s.load();
  s.frames();
  s.call("ShareAndRate.onpenlink");
  s.call("ShareAndRate.RateUs");
  EXPECT_EQ(s.device().links, (std::vector<std::string>{"https://example.org/developer", "https://example.org/rate"}));
  // Neither new address is a web link. Both are written to the live behaviour, so the next calls
  // read them.
  s.links().ratelink = "market://details?id=YOUR_ID";
  s.links().developerpage = "javascript:alert(1)";
  s.call("ShareAndRate.RateUs");
  s.call("ShareAndRate.onpenlink");
  // Still the two from before: a refused link goes to the device's other list.
  EXPECT_EQ(s.device().links.size(), 2u);
  EXPECT_EQ(s.device().refusedLinks.size(), 2u);
  const auto opened = s.events().ofKind("link opened");
  // The log covers all four calls in order: 0 and 1 opened, 2 and 3 refused. The outcome is read
  // from the last field of the event.
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].fields.back().second, "opened");
  EXPECT_EQ(opened[2].fields.back().second, "refused");
}

}  // namespace
}  // namespace crowdrun
