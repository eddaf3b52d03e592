// desktop sound: the synthesised cues, one-shot overlap, looping and stopping, the global pause,
// and a device opened on SDL's dummy driver or none at all
#include "desktop/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace crowdrun {
namespace {

const std::vector<std::string> kCues = {"btnclick",        "coinscollected", "crowd",      "enemydeath",
                                        "fighting",        "fireworks",      "gaintdeath", "newplayer",
                                        "rewardcollected", "walk",           "explosion",  "run"};

std::vector<float> renderSamples(SdlAudio& audio, std::size_t n) {
  std::vector<float> out(n, 123.0f);  // render must overwrite, not add to, what is there
  audio.render(out.data(), out.size());
  return out;
}

double rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  if (to <= from) return 0.0;
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

float peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// A rough fingerprint of a sound: how long, how loud on average, how bright (zero crossings per
// second) and where its energy sits in time.
struct Fingerprint {
  double seconds, loudness, crossingsPerSecond, centreOfEnergy;
};

Fingerprint fingerprint(const std::vector<float>& s) {
  std::size_t crossings = 0;
  double energy = 0.0, weighted = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && (s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++crossings;
    const double e = double(s[i]) * s[i];
    energy += e;
    weighted += e * double(i);
  }
  const double seconds = double(s.size()) / SdlAudio::kSampleRate;
  return {seconds, rms(s), double(crossings) / seconds, weighted / energy / double(s.size())};
}

bool clearlyDifferent(double a, double b) { return std::fabs(a - b) > 0.15 * std::max(std::fabs(a), std::fabs(b)); }

TEST(SdlAudioClips, EveryCueIsAudibleAndSoundsUnlikeTheOthers) {
  SdlAudio audio(false);
  std::vector<Fingerprint> prints;
  for (const auto& name : kCues) {
    const SoundClip& c = audio.clip(name);
    SCOPED_TRACE(name);
    ASSERT_GT(c.size(), std::size_t(SdlAudio::kSampleRate / 50)) << "too short to hear";
    EXPECT_LT(c.size(), std::size_t(SdlAudio::kSampleRate * 3)) << "a cue is a short sound";
    EXPECT_GT(peak(c), 0.3f);
    EXPECT_LE(peak(c), 0.5f) << "two cues at once must not clip";
    EXPECT_GT(rms(c), 0.02);
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); }));
    prints.push_back(fingerprint(c));
  }
  for (std::size_t i = 0; i < kCues.size(); ++i)
    for (std::size_t j = i + 1; j < kCues.size(); ++j) {
      const Fingerprint& a = prints[i];
      const Fingerprint& b = prints[j];
      EXPECT_TRUE(clearlyDifferent(a.seconds, b.seconds) || clearlyDifferent(a.loudness, b.loudness) ||
                  clearlyDifferent(a.crossingsPerSecond, b.crossingsPerSecond) ||
                  clearlyDifferent(a.centreOfEnergy, b.centreOfEnergy))
          << kCues[i] << " and " << kCues[j] << " sound alike";
    }
}

TEST(SdlAudioClips, AnUnknownNameGetsTheNeutralBlipAndSynthesisIsRepeatable) {
  SdlAudio audio(false);
  const SoundClip& blip = audio.clip("no such clip");
  EXPECT_GT(rms(blip), 0.02);
  EXPECT_EQ(&blip, &audio.clip("another unknown one"));
  for (const auto& name : kCues) EXPECT_NE(blip, audio.clip(name)) << name;
  EXPECT_EQ(synthesiseClip("fireworks"), audio.clip("fireworks"));
  EXPECT_EQ(synthesiseClip("zzz"), blip);
}

TEST(SdlAudioMixer, OneShotsOverlapAndAddUp) {
  const std::size_t n = 8000;
  auto alone = [&](const std::string& cue) {
    SdlAudio audio(false);
    audio.playOnce(1, cue);
    return renderSamples(audio, n);
  };
  const auto coin = alone("coinscollected");
  const auto click = alone("btnclick");
  SdlAudio audio(false);
  audio.playOnce(1, "coinscollected");
  audio.playOnce(1, "btnclick");  // the same source: still both
  const auto both = renderSamples(audio, n);
  // Two cues that stay under the limiter's ceiling together are simply their sum.
  float sumPeak = 0.0f;
  for (std::size_t i = 0; i < n; ++i) sumPeak = std::max(sumPeak, std::fabs(coin[i] + click[i]));
  ASSERT_LT(sumPeak, SdlAudio::kCeiling);
  for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(both[i], coin[i] + click[i], 1e-6f) << "sample " << i;
  EXPECT_GT(rms(both), rms(coin));
}

// Pick-ups over the running loop: what the game plays when the crowd runs through coins and
// recruits. The sum goes far past full scale; the mix stays under it and keeps the sum's shape.
TEST(SdlAudioMixer, OverlappingCuesOverTheRunningLoopStayUnderFullScale) {
  const std::vector<std::string> cues = {"coinscollected", "newplayer", "newplayer", "rewardcollected", "crowd"};
  const std::size_t n = 2 * SdlAudio::kSampleRate;  // the last cue has ended well before this
  std::vector<float> sum(n, 0.0f);
  {
    SdlAudio alone(false);
    alone.play(1, "run", true);
    const auto loop = renderSamples(alone, n);
    for (std::size_t i = 0; i < n; ++i) sum[i] += loop[i];
  }
  for (std::size_t k = 0; k < cues.size(); ++k) {
    SdlAudio alone(false);
    renderSamples(alone, k * 2000);
    alone.playOnce(2, cues[k]);
    const auto cue = renderSamples(alone, n - k * 2000);
    for (std::size_t i = 0; i < cue.size(); ++i) sum[k * 2000 + i] += cue[i];
  }
  ASSERT_GT(peak(sum), 1.2f) << "the case needs a pile-up past full scale";

  SdlAudio audio(false);
  audio.play(1, "run", true);
  std::vector<float> mix;
  for (std::size_t k = 0; k < cues.size(); ++k) {
    audio.playOnce(2, cues[k]);
    // Blocks of the device's size: the limiter carries its state from one to the next.
    for (int b = 0; b < 2; ++b) {
      const auto block = renderSamples(audio, 1000);
      mix.insert(mix.end(), block.begin(), block.end());
    }
  }
  const auto rest = renderSamples(audio, n - mix.size());
  mix.insert(mix.end(), rest.begin(), rest.end());
  ASSERT_EQ(mix.size(), n);

  EXPECT_LE(peak(mix), SdlAudio::kCeiling);
  const auto atFullScale = std::count_if(mix.begin(), mix.end(), [](float v) { return std::fabs(v) >= 0.999f; });
  EXPECT_EQ(atFullScale, 0);
  // Turned down as a whole, not cut: the mix follows the sum closely (a clipped sum would not).
  double dot = 0.0, mm = 0.0, ss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    dot += double(mix[i]) * sum[i];
    mm += double(mix[i]) * mix[i];
    ss += double(sum[i]) * sum[i];
  }
  EXPECT_GT(dot / std::sqrt(mm * ss), 0.97);
  // And it comes back up to full once the pile-up is over: the loop alone plays at its level.
  SdlAudio loopOnly(false);
  loopOnly.play(1, "run", true);
  const auto loop = renderSamples(loopOnly, n);
  const std::size_t tail = n - SdlAudio::kSampleRate / 10;
  EXPECT_NEAR(rms(mix, tail), rms(loop, tail), 0.05 * rms(loop, tail));
}

TEST(SdlAudioMixer, OneShotsPlayOnceAndLeaveSilence) {
  SdlAudio audio(false);
  audio.playOnce(3, "btnclick");
  const std::size_t len = audio.clip("btnclick").size();
  const auto out = renderSamples(audio, len + 4000);
  EXPECT_GT(rms(out, 0, len), 0.02);
  EXPECT_EQ(rms(out, len), 0.0);
  EXPECT_EQ(rms(renderSamples(audio, 1000)), 0.0);
}

TEST(SdlAudioMixer, ASourceLoopsItsClipUntilStoppedAndRestartsOnPlay) {
  SdlAudio audio(false);
  const SoundClip& run = audio.clip("run");
  audio.play(7, "run", true);
  const auto out = renderSamples(audio, run.size() * 3 + 100);
  // The third time round is the clip again, sample for sample.
  for (std::size_t i = 0; i < run.size(); ++i) ASSERT_EQ(out[2 * run.size() + i], run[i]) << "sample " << i;
  EXPECT_GT(rms(out, 3 * run.size()), 0.0);

  audio.stop(7);
  EXPECT_EQ(rms(renderSamples(audio, run.size())), 0.0);

  // play restarts the source from the top; without the loop flag it ends after one pass.
  audio.play(7, "run", false);
  const auto once = renderSamples(audio, run.size() + 500);
  EXPECT_EQ(once[0], run[0]);
  EXPECT_EQ(once[100], run[100]);
  EXPECT_EQ(rms(once, run.size()), 0.0);
}

TEST(SdlAudioMixer, PlayingAnotherClipOnASourceReplacesItsOwn) {
  SdlAudio audio(false);
  audio.play(2, "run", true);
  renderSamples(audio, 500);
  audio.play(2, "walk", false);
  const SoundClip& walk = audio.clip("walk");
  const auto out = renderSamples(audio, walk.size() + 200);
  for (std::size_t i = 0; i < walk.size(); ++i) ASSERT_EQ(out[i], walk[i]) << "sample " << i;
  EXPECT_EQ(rms(out, walk.size()), 0.0);
}

TEST(SdlAudioMixer, PauseSilencesEverythingAndUnpauseResumesWhereItWas) {
  const std::size_t before = 3000, during = 5000, after = 6000;
  // What plays without a pause: the run loop under a one-shot.
  std::vector<float> straight;
  {
    SdlAudio audio(false);
    audio.play(1, "run", true);
    audio.playOnce(2, "crowd");
    straight = renderSamples(audio, before + after);
  }
  SdlAudio audio(false);
  audio.play(1, "run", true);
  audio.playOnce(2, "crowd");
  const auto first = renderSamples(audio, before);
  audio.setPaused(true);
  EXPECT_TRUE(audio.paused());
  EXPECT_EQ(rms(renderSamples(audio, during)), 0.0);
  audio.playOnce(2, "explosion");  // asked for while paused: silent, and not saved up for later
  EXPECT_EQ(rms(renderSamples(audio, during)), 0.0);
  audio.setPaused(false);
  EXPECT_FALSE(audio.paused());
  const auto rest = renderSamples(audio, after);
  for (std::size_t i = 0; i < before; ++i) ASSERT_EQ(first[i], straight[i]);
  for (std::size_t i = 0; i < after; ++i) ASSERT_NEAR(rest[i], straight[before + i], 1e-6f) << "sample " << i;
}

TEST(SdlAudioMixer, ASourceStartedWhilePausedSoundsOnceUnpaused) {
  SdlAudio audio(false);
  audio.setPaused(true);
  audio.play(4, "run", true);
  EXPECT_EQ(rms(renderSamples(audio, 4000)), 0.0);
  audio.setPaused(false);
  const auto out = renderSamples(audio, 200);
  EXPECT_EQ(out[150], audio.clip("run")[150]);
}

TEST(SdlAudioMixer, ManyCuesAtOnceStayWithinRange) {
  SdlAudio audio(false);
  for (int i = 0; i < 100; ++i) audio.playOnce(1, kCues[std::size_t(i) % kCues.size()]);
  const auto out = renderSamples(audio, 20000);
  EXPECT_LE(peak(out), SdlAudio::kCeiling);
  EXPECT_GT(rms(out), 0.0);
}

// SDL reads the driver from the environment when its audio starts.
class ScopedAudioDriver {
 public:
  explicit ScopedAudioDriver(const char* driver) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) {
      old_ = old;
      had_ = true;
    }
    ::setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~ScopedAudioDriver() {
    if (had_)
      ::setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    else
      ::unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(SdlAudioDevice, OpensTheDummyDeviceAndPlaysThroughIt) {
  ScopedAudioDriver driver("dummy");
  testing::internal::CaptureStderr();
  {
    SdlAudio audio;
    EXPECT_TRUE(audio.deviceOpen());
    audio.play(1, "run", true);
    audio.playOnce(2, "coinscollected");
    audio.setPaused(true);
    audio.setPaused(false);
    audio.stop(1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SdlAudioDevice, WithoutADeviceItSaysSoOnceAndStaysSilent) {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "SDL's audio is up in this process with its own driver";
  ScopedAudioDriver driver("no-such-driver");
  testing::internal::CaptureStderr();
  SdlAudio audio;
  for (int i = 0; i < 5; ++i) audio.playOnce(1, "crowd");
  audio.play(2, "run", true);
  audio.setPaused(true);
  EXPECT_TRUE(audio.paused());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio.deviceOpen());
  EXPECT_NE(said.find("no sound device"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace crowdrun
