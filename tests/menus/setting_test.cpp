// settings panel: the sound and vibration switches, kept in the store across loads and restarts,
// and the level label
#include "menus/setting.h"

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "level/GameManager.h"
#include "platform/engine.h"
#include "platform/store.h"

namespace crowdrun {
namespace {

// One switch: its button, its key, its flag, its picture and whether it pauses the audio.
struct Switch {
  const char* name;
  const char* operation;
  // A key that is absent or holds 0 means the switch is on, and 1 means it is off.
  std::string_view key;
  // A pointer to member, so a test can read the flag on whichever panel is live, with
  // panel().*sw.flag.
  bool setting::*flag;
  const char* image;
  const char* onPicture;
  const char* offPicture;
  bool pausesAudio;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const Switch& s, std::ostream* os) { *os << s.name; }

// The order matters: one test presses kSwitches[0] as sound and kSwitches[1] as vibration. The
// picture names must match those that boot() gives the panel.
const Switch kSwitches[] = {
    {"sound", "setting.settingss", keys::Sound, &setting::settings, "soundswitch", "sound-on", "sound-off", true},
    {"vibration", "setting.vibra", keys::Vib, &setting::vibration, "vibswitch", "vibration-on", "vibration-off", false},
};

class Settings : public ::testing::Test {
 protected:
  // A new ":memory:" database starts empty, so calling this again by hand gives a fresh install.
  void SetUp() override {
    std::string error;
    store = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store) << error;
  }

  // A start of the application: a new engine with its own audio output, on the same store.
  void boot() {
    audio = std::make_unique<RecordingAudio>();
    Services s;
    s.store = store.get();
    s.audio = audio.get();
    engine = std::make_unique<Engine>(s);
    // The builder runs again on every load, so a reload puts the pictures and the label back to
    // "placed".
    engine->addScene(1, "game", [](Scene& sc, std::string&) {
      // The level manager is here for the level number it reads at creation.
      sc.create("GameManager").addBehaviour<GameManager>().setEnabled(false);
      auto image = [&sc](const char* name, const char* placed) {
        auto& o = sc.create(name);
        // "placed" is none of the four switch pictures, so reading it back proves that the panel
        // has not set one.
        o.add<Image>().picture = placed;
        return &o;
      };
      auto& label = sc.create("levellabel");
      label.add<Text>().text = "placed";
      auto& set = sc.create("settingspanel").addBehaviour<setting>();
      set.sound = image("soundswitch", "placed");
      set.vib = image("vibswitch", "placed");
      set.settingson = "sound-on";
      set.settingsoff = "sound-off";
      set.vibrationon = "vibration-on";
      set.vibrationoff = "vibration-off";
      set.level = &label;
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
    // Loading runs the creation steps; the start steps need this first frame.
    engine->frame(1.0 / 60);
  }
  void reload() {
    engine->loadScene(1);  // at the end of this frame; the new scene's first frame follows
    engine->frame(1.0 / 60);
    engine->frame(1.0 / 60);
  }
  // The ASSERT leaves this helper and not the calling test.
  void press(const Switch& sw) {
    std::string error;
    ASSERT_TRUE(engine->scene()->invoke(sw.operation, "", "", error)) << error;
  }
  // Look the panel up again after each load, because a reload replaces the object. EXPECT is used
  // since ASSERT cannot appear in a function that returns a value.
  setting& panel() const {
    EXPECT_TRUE(setting::instance);
    return *setting::instance.get();
  }
  const std::string& picture(const char* image) const {
    return engine->scene()->findByName(image)->get<Image>()->picture;
  }
  // Tells a key that was never written from one holding 0, which getInt() reads alike.
  bool stored(std::string_view key) const {
    for (const StoreEntry& e : store->entries())
      if (e.key == key) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the engine goes before the audio and the store it
  // points to.
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<RecordingAudio> audio;
  std::unique_ptr<Engine> engine;
};

TEST_F(Settings, AFreshInstallStartsWithBothOnAndTouchesNothing) {
  boot();
  EXPECT_TRUE(panel().settings);
  EXPECT_TRUE(panel().vibration);
  EXPECT_FALSE(audio->paused());
  EXPECT_EQ(picture("soundswitch"), "placed") << "no picture is set for the on state at start";
  EXPECT_EQ(picture("vibswitch"), "placed");
  EXPECT_FALSE(stored(keys::Sound));
  EXPECT_FALSE(stored(keys::Vib));
  EXPECT_EQ(engine->scene()->findByName("levellabel")->get<Text>()->text, "1");
}

TEST_F(Settings, TheLabelShowsTheLevelBeingPlayed) {
  // Written before boot(), because the level number is read while the scene is created.
  store->setInt(keys::First, 1);
  store->setInt(keys::LevelNo, 17);
  boot();
  EXPECT_EQ(engine->scene()->findByName("levellabel")->get<Text>()->text, "17");
}

TEST_F(Settings, SwitchedOffStaysOffAcrossReloadsAndRestarts) {
  const struct {
    const char* name;
    bool soundOff, vibOff;
  } cases[] = {{"sound", true, false}, {"vibration", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine holds a plain pointer to the store that SetUp() is about to replace, so it has to
    // go first.
    engine.reset();
    SetUp();  // a fresh install for each case
    boot();
    if (c.soundOff) press(kSwitches[0]);
    if (c.vibOff) press(kSwitches[1]);
    // A reload keeps the audio output and its pause, while a restart brings a new one, so a pause
    // seen after the restart must come from the store.
    for (bool restart : {false, true, false}) {
      SCOPED_TRACE(restart ? "restart" : "reload");
      if (restart)
        boot();
      else
        reload();
      EXPECT_EQ(panel().settings, !c.soundOff);
      EXPECT_EQ(panel().vibration, !c.vibOff);
      EXPECT_EQ(audio->paused(), c.soundOff) << "the stored off state is applied again at each start";
      EXPECT_EQ(picture("soundswitch"), c.soundOff ? "sound-off" : "placed");
      EXPECT_EQ(picture("vibswitch"), c.vibOff ? "vibration-off" : "placed");
      EXPECT_EQ(store->getInt(keys::Sound), c.soundOff ? 1 : 0);
      EXPECT_EQ(store->getInt(keys::Vib), c.vibOff ? 1 : 0);
    }
  }
}

class EachSwitch : public Settings, public ::testing::WithParamInterface<Switch> {};

TEST_P(EachSwitch, OnePressSwitchesOffAndASecondBackOn) {
  const Switch& sw = GetParam();
  boot();
  press(sw);
  EXPECT_FALSE(panel().*sw.flag);
  EXPECT_EQ(store->getInt(sw.key), 1);
  EXPECT_EQ(picture(sw.image), sw.offPicture);
  EXPECT_EQ(audio->paused(), sw.pausesAudio);

  press(sw);
  EXPECT_TRUE(panel().*sw.flag);
  EXPECT_EQ(store->getInt(sw.key), 0);
  EXPECT_EQ(picture(sw.image), sw.onPicture);
  EXPECT_FALSE(audio->paused());
  // Either switch leaves the other alone.
  EXPECT_TRUE(panel().settings && panel().vibration);
}

// A plain flip of the flag would go from off to on here. The press must instead end with the flag
// false and the store at 1.
TEST_P(EachSwitch, APressWhileStoreAndFlagDisagreeSwitchesOff) {
  const Switch& sw = GetParam();
  boot();
  press(sw);
  store->setInt(sw.key, 0);  // the flag says off, the store says on
  press(sw);
  EXPECT_FALSE(panel().*sw.flag);
  EXPECT_EQ(store->getInt(sw.key), 1);
  EXPECT_EQ(picture(sw.image), sw.offPicture);
  EXPECT_EQ(audio->paused(), sw.pausesAudio);
}

// The switch name becomes the last part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Settings, EachSwitch, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<Switch>& p) { return std::string(p.param.name); });

// The store says sound is on, yet the starting panel must not unpause an output that something
// else paused.
TEST_F(Settings, ALoadNeverLiftsThePause) {
  boot();
  audio->setPaused(true);  // the audio output's pause outlives the scene
  reload();
  EXPECT_TRUE(audio->paused());
  EXPECT_TRUE(panel().settings);
}

}  // namespace
}  // namespace crowdrun
