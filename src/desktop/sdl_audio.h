// sound output on SDL audio: the game's cues synthesised at start, mixed in the device callback
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace crowdrun {

// One synthesised sound: mono samples in -1..1 at SdlAudio::kSampleRate.
using SoundClip = std::vector<float>;

// Synthesises the cue a clip name stands for (the SoundManager clips and "run", the running
// loop); any other name gets a short neutral blip.
SoundClip synthesiseClip(std::string_view name);

// The audio output of the desktop game. Every source keeps one clip of its own (restarted by
// play, looping while its loop flag is set); one-shots overlap whatever plays. The global pause
// holds everything where it is; one-shots asked for while paused are dropped, so switching the
// sound back on does not fire a backlog of cues. The mix goes through a limiter, so cues that
// pile up (pick-ups over the running loop) are turned down together instead of clipping. Without
// a sound device it plays silently.
class SdlAudio : public AudioOut {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr std::size_t kMaxOneShots = 32;  // the oldest one-shot makes way beyond this
  // The limiter: the mix never goes past kCeiling; once it has had to turn the mix down, it
  // comes back up to full within about kReleaseSeconds.
  static constexpr float kCeiling = 0.89f;  // 1 dB under full scale
  static constexpr double kReleaseSeconds = 0.12;

  // Opens the default device unless `openDevice` is false (the mixer is then driven by render).
  explicit SdlAudio(bool openDevice = true);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void play(int source, const std::string& clip, bool loop) override;
  void playOnce(int source, const std::string& clip) override;
  void stop(int source) override;
  void setPaused(bool paused) override;
  bool paused() const override;
  // The window's own hold while the game stands still under its pause panel: everything keeps
  // its place, nothing sounds, and the game's sound switch is left as it is.
  void setHeld(bool held);

  // Mixes the next `count` samples into `out`, overwriting it: what the device callback does.
  void render(float* out, std::size_t count);
  bool deviceOpen() const { return device_ != 0; }
  // The samples a clip name plays (the blip for an unknown name).
  const SoundClip& clip(const std::string& name) const;

 private:
  struct Voice {
    const SoundClip* clip = nullptr;
    std::size_t position = 0;
    bool loop = false;
  };
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void limit(float* out, std::size_t count);  // with the lock held

  std::map<std::string, SoundClip, std::less<>> clips_;  // built once, read without the lock
  SoundClip blip_;

  mutable std::mutex mutex_;  // guards everything below: the device callback runs on SDL's thread
  std::map<int, Voice> sources_;
  std::vector<Voice> oneShots_;
  bool paused_ = false;
  bool held_ = false;
  float gain_ = 1.0f;  // the limiter's gain, carried from one block to the next

  std::uint32_t device_ = 0;
  bool initialisedSdl_ = false;
};

}  // namespace crowdrun
