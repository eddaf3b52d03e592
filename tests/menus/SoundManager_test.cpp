// sound cues: every cue plays once on the one audio source, overlapping; the loop flag
#include "menus/SoundManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace crowdrun {
namespace {

// Each test starts on a freshly loaded scene that has already run one frame. The cached sm and
// source point into that scene, so a test that loads again must look both up anew.
class SoundCues : public ::testing::Test {
 protected:
  void SetUp() override {
    Services s;
    s.audio = &audio;
    engine = std::make_unique<Engine>(s);
    engine->addScene(1, "game", [](Scene& sc, std::string&) {
      auto& sounds = sc.create("sounds");
      sounds.add<AudioSource>();
      auto& manager = sounds.addBehaviour<SoundManager>();
      manager.Sounds = &sounds;
      manager.crowd = "crowd.wav";
      manager.fireworks = "fireworks.wav";
      manager.enemydeath = "enemydeath.wav";
      // A second manager is not the shared one.
      auto& other = sc.create("other sounds");
      other.add<AudioSource>();
      other.addBehaviour<SoundManager>().Sounds = &other;
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
    engine->frame(1.0 / 60);
    // A fatal assertion here ends SetUp and makes gtest skip the test body, so no test runs with
    // sm still null.
    ASSERT_TRUE(SoundManager::Instance);
    sm = SoundManager::Instance.get();
    source = engine->scene()->findByName("sounds")->get<AudioSource>();
  }
  // Declared before engine because members are destroyed in reverse order: the engine is given a
  // pointer to this recorder and must go first.
  RecordingAudio audio;
  std::unique_ptr<Engine> engine;
  SoundManager* sm = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(SoundCues, TheFirstManagerCreatedPlaysOnItsSource) {
  EXPECT_EQ(sm, engine->scene()->findByName("sounds")->behaviour<SoundManager>());
  sm->soundplay(sm->enemydeath);
  // The recorder has not been cleared since SetUp, so a count of one also shows that loading and
  // the first frame played nothing.
  ASSERT_EQ(audio.calls.size(), 1u);
  EXPECT_EQ(audio.calls[0].what, "once") << "play-once, not the source's own clip";
  EXPECT_EQ(audio.calls[0].source, source->id);
  EXPECT_EQ(audio.calls[0].clip, "enemydeath.wav");
  EXPECT_FALSE(source->loop);
}

TEST_F(SoundCues, LoopFlagAfterEitherCall) {
  const struct {
    const char* name;
    std::vector<bool> loops;  // true: soundplayonloop, false: soundplay
    bool loopAfter;
  } cases[] = {{"soundplay", {false}, false},
               {"soundplayonloop", {true}, true},
               {"soundplay after soundplayonloop", {true, false}, false},
               {"soundplayonloop after soundplay", {false, true}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the recorder and the flag are reset each time. Without the
    // clear, the second case would count 2 plays where its single call expects 1.
    audio.calls.clear();
    source->loop = false;
    // The last call decides the flag: {true, false} turns it on, then off, and leaves two "once"
    // entries for crowd.wav.
    for (bool loop : c.loops) loop ? sm->soundplayonloop(sm->crowd) : sm->soundplay(sm->crowd);
    EXPECT_EQ(source->loop, c.loopAfter);
    // Neither call repeats the cue: each is a single play-once.
    EXPECT_EQ(audio.count("once", "crowd.wav"), static_cast<int>(c.loops.size()));
    EXPECT_EQ(audio.count("play"), 0);
    EXPECT_EQ(audio.count("stop"), 0);
  }
}

TEST_F(SoundCues, TwoCuesInOneFrameBothSound) {
  // The win: the crowd cheer, then the fireworks, from a button-bound call and a direct one.
  std::string error;
  ASSERT_TRUE(engine->scene()->invoke("SoundManager.soundplay", "", "crowd.wav", error)) << error;
  sm->soundplay(sm->fireworks);
  engine->frame(1.0 / 60);
  // Counted after a further frame and over every kind of call, so a stop or a repeat added by that
  // frame would fail here too.
  ASSERT_EQ(audio.calls.size(), 2u);
  EXPECT_EQ(audio.calls[0].clip, "crowd.wav");
  EXPECT_EQ(audio.calls[1].clip, "fireworks.wav");
  for (const auto& call : audio.calls) {
    EXPECT_EQ(call.what, "once");
    EXPECT_EQ(call.source, source->id);
  }
}

TEST_F(SoundCues, TheNextLoadsManagerTakesOver) {
  engine->loadScene(1);
  engine->frame(1.0 / 60);
  ASSERT_TRUE(SoundManager::Instance);
  // Compared with the manager found in the current scene, not with sm, which belongs to the scene
  // loaded in SetUp.
  EXPECT_EQ(SoundManager::Instance.get(), engine->scene()->findByName("sounds")->behaviour<SoundManager>());
  SoundManager::Instance->soundplay("crowd.wav");
  EXPECT_EQ(audio.calls.back().source, engine->scene()->findByName("sounds")->get<AudioSource>()->id);
}

}  // namespace
}  // namespace crowdrun
