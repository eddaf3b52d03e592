// sound output on SDL audio: procedural cues, the mixer and the device callback
#include "desktop/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include <SDL.h>

#include "desktop/quiet_stderr.h"

namespace crowdrun {

namespace {

constexpr double kRate = SdlAudio::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kPeak = 0.5f;  // two cues at full peak still sum to no more than 1

// A small deterministic noise source, one seed per cue so every start sounds the same.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass; `a` is the share of the new sample (0..1, higher is brighter).
struct LowPass {
  float y = 0.0f;
  float operator()(float x, float a) { return y += a * (x - y); }
};

// An oscillator whose frequency may change per sample.
struct Phase {
  double p = 0.0;
  double advance(double hz) {
    const double now = p;
    p += hz / kRate;
    p -= std::floor(p);
    return now;
  }
};

double sine(double phase) { return std::sin(kTwoPi * phase); }
double square(double phase) { return phase < 0.5 ? 1.0 : -1.0; }
double saw(double phase) { return 2.0 * phase - 1.0; }

// Exponential glide from f0 to f1 over `seconds`, held at f1 after.
double glide(double t, double f0, double f1, double seconds) {
  return f0 * std::pow(f1 / f0, std::clamp(t / seconds, 0.0, 1.0));
}

// A strike: a quick rise, then an exponential fall `rate` per second.
double strike(double t, double attack, double rate) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) * rate);
}

SoundClip synth(double seconds, const std::function<double(double t, std::size_t i)>& f) {
  SoundClip out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(f(static_cast<double>(i) / kRate, i));
  return out;
}

// Scales to the common peak; a short fade at the tail keeps the end from clicking.
void finish(SoundClip& s, bool fadeTail = true) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0f)
    for (float& v : s) v *= kPeak / peak;
  if (!fadeTail) return;
  const std::size_t fade = std::min<std::size_t>(s.size(), static_cast<std::size_t>(0.004 * kRate));
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
}

SoundClip buttonClick() {
  Noise n(11);
  Phase ph;
  return synth(0.05, [&](double t, std::size_t) {
    return 0.6 * square(ph.advance(1500.0)) * strike(t, 0.001, 90.0) + 0.4 * n.next() * strike(t, 0.0005, 220.0);
  });
}

// A coin "ding": a short high note, then a higher one that rings out.
SoundClip coinDing() {
  Phase a, b;
  return synth(0.45, [&](double t, std::size_t) {
    if (t < 0.075) return sine(a.advance(987.8)) * strike(t, 0.002, 6.0);
    const double u = t - 0.075;
    const double p = b.advance(1318.5);
    return (sine(p) + 0.3 * sine(2.0 * p)) * strike(u, 0.002, 7.0);
  });
}

// A cheering crowd: band-limited noise that swells and wavers, with a few voices inside.
SoundClip crowdCheer() {
  Noise n(23);
  LowPass bright, dark;
  Phase v1, v2, v3;
  const double length = 1.4;
  return synth(length, [&](double t, std::size_t) {
    const float x = n.next();
    const double band = bright(x, 0.35f) - dark(x, 0.04f);
    const double swell = std::sqrt(std::sin(3.14159265 * t / length));
    const double waver = 0.75 + 0.15 * std::sin(kTwoPi * 5.3 * t) + 0.1 * std::sin(kTwoPi * 7.9 * t);
    const double voices = 0.12 * saw(v1.advance(230.0 + 12.0 * std::sin(kTwoPi * 4.0 * t))) +
                          0.10 * saw(v2.advance(310.0 + 15.0 * std::sin(kTwoPi * 3.1 * t))) +
                          0.08 * saw(v3.advance(395.0 + 10.0 * std::sin(kTwoPi * 5.7 * t)));
    return (band * 1.6 + voices) * swell * waver;
  });
}

// A knock-out "pop": a falling tone with a burst of noise on top.
SoundClip knockOutPop() {
  Noise n(37);
  Phase ph;
  return synth(0.18, [&](double t, std::size_t) {
    return sine(ph.advance(glide(t, 700.0, 120.0, 0.12))) * strike(t, 0.002, 25.0) +
           0.5 * n.next() * strike(t, 0.0005, 160.0);
  });
}

// Three punches in a row: low thumps with a slap of noise.
SoundClip fightPunches() {
  Noise n(41);
  LowPass lp;
  Phase ph;
  return synth(0.45, [&](double t, std::size_t) {
    const double u = std::fmod(t, 0.15);
    const double thump = sine(ph.advance(glide(u, 140.0, 55.0, 0.08))) * strike(u, 0.002, 30.0);
    return thump + 0.7 * lp(n.next(), 0.3f) * strike(u, 0.001, 60.0);
  });
}

// Fireworks: a rising whistle, a bang, then a crackle of sparks.
SoundClip fireworksCrackle() {
  Noise n(53), sparks(59);
  LowPass bang;
  Phase whistle;
  double lastSpark = -1.0;
  return synth(1.6, [&](double t, std::size_t) {
    double v = 0.0;
    if (t < 0.5) v += 0.35 * sine(whistle.advance(glide(t, 900.0, 2200.0, 0.5))) * std::min(1.0, t / 0.05);
    const float x = n.next();
    if (t >= 0.5) v += 1.2 * bang(x, 0.25f) * strike(t - 0.5, 0.003, 8.0);
    if (t >= 0.6 && sparks.next() > 0.997f) lastSpark = t;
    if (lastSpark >= 0.0) v += 0.8 * x * strike(t - lastSpark, 0.0002, 900.0) * std::exp(-(t - 0.6) * 1.5);
    return v;
  });
}

// A giant going down: a long falling growl over a rumble.
SoundClip giantFall() {
  Noise n(61);
  LowPass rumble;
  Phase ph;
  return synth(1.0, [&](double t, std::size_t) {
    return 0.8 * saw(ph.advance(glide(t, 180.0, 35.0, 0.9))) * strike(t, 0.01, 2.5) +
           1.5 * rumble(n.next(), 0.03f) * strike(t, 0.02, 3.0);
  });
}

// Someone joins: a quick rising three-note arpeggio.
SoundClip newMember() {
  Phase ph;
  return synth(0.26, [&](double t, std::size_t) {
    const int note = std::min(2, static_cast<int>(t / 0.08));
    static constexpr double kNotes[3] = {523.25, 659.25, 783.99};
    return 0.5 * square(ph.advance(kNotes[note])) * strike(t - 0.08 * note, 0.002, 12.0);
  });
}

// A key picked up: a sparkle of bell notes that ring over each other.
SoundClip rewardSparkle() {
  Phase p[4];
  static constexpr double kNotes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
  return synth(0.6, [&](double t, std::size_t) {
    double v = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double u = t - 0.07 * k;
      const double ph = p[k].advance(kNotes[k]);
      if (u >= 0.0) v += sine(ph) * strike(u, 0.002, 6.0);
    }
    return v;
  });
}

// Two soft footsteps.
SoundClip footsteps() {
  Noise n(71);
  LowPass lp;
  Phase ph;
  return synth(0.32, [&](double t, std::size_t) {
    const double u = std::fmod(t, 0.16);
    return 2.5 * lp(n.next(), 0.05f) * strike(u, 0.003, 40.0) + 0.4 * sine(ph.advance(80.0)) * strike(u, 0.003, 35.0);
  });
}

// An explosion: a burst of noise whose brightness falls away, over a deep boom.
SoundClip explosionBoom() {
  Noise n(83);
  LowPass lp;
  Phase ph;
  return synth(1.1, [&](double t, std::size_t) {
    const float a = static_cast<float>(0.6 * std::exp(-t * 4.0) + 0.02);
    return lp(n.next(), a) * strike(t, 0.005, 3.5) + 0.6 * sine(ph.advance(55.0)) * strike(t, 0.005, 4.0);
  });
}

// The running loop: a whoosh that breathes twice per loop; it starts and ends at the same
// level so the loop has no seam.
SoundClip runWhoosh() {
  Noise n(97);
  LowPass bright, dark;
  return synth(0.6, [&](double t, std::size_t) {
    const double breath = std::sin(3.14159265 * t / 0.3);
    const float a = static_cast<float>(0.05 + 0.2 * breath * breath);
    const float x = n.next();
    return (bright(x, a) - dark(x, 0.01f)) * (0.25 + 0.75 * breath * breath);
  });
}

// A neutral blip for a clip the game has no sound for.
SoundClip neutralBlip() {
  Phase ph;
  return synth(0.09, [&](double t, std::size_t) { return sine(ph.advance(880.0)) * strike(t, 0.005, 30.0); });
}

struct Recipe {
  std::string_view name;
  SoundClip (*make)();
  bool loops;
};

constexpr Recipe kRecipes[] = {
    {"btnclick", buttonClick, false},   {"coinscollected", coinDing, false}, {"crowd", crowdCheer, false},
    {"enemydeath", knockOutPop, false}, {"fighting", fightPunches, false},   {"fireworks", fireworksCrackle, false},
    {"gaintdeath", giantFall, false},   {"newplayer", newMember, false},     {"rewardcollected", rewardSparkle, false},
    {"walk", footsteps, false},         {"explosion", explosionBoom, false}, {"run", runWhoosh, true},
};

}  // namespace

SoundClip synthesiseClip(std::string_view name) {
  for (const auto& r : kRecipes)
    if (r.name == name) {
      SoundClip s = r.make();
      finish(s, !r.loops);
      return s;
    }
  SoundClip s = neutralBlip();
  finish(s);
  return s;
}

SdlAudio::SdlAudio(bool openDevice) {
  for (const auto& r : kRecipes) clips_.emplace(std::string(r.name), synthesiseClip(r.name));
  blip_ = synthesiseClip("");
  if (!openDevice) return;

  auto silent = [](const std::string& why) {
    std::cerr << "crowdrun: no sound device (" << why << "); playing without sound\n";
  };
  std::string problem;
  {
    // The sound system's own complaints about a machine without a sound card (a dozen lines from
    // ALSA) say nothing our one line does not.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      problem = SDL_GetError();
    } else {
      initialisedSdl_ = true;
      SDL_AudioSpec want;
      SDL_zero(want);
      want.freq = kSampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = 1;
      want.samples = 1024;
      want.callback = &SdlAudio::callback;
      want.userdata = this;
      SDL_AudioSpec have;
      // No changes allowed: SDL converts to whatever the device really takes.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ == 0) {
        problem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialisedSdl_ = false;
      }
    }
  }
  if (device_ == 0) {
    silent(problem.empty() ? std::string("none found") : problem);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  if (initialisedSdl_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SoundClip& SdlAudio::clip(const std::string& name) const {
  const auto it = clips_.find(name);
  return it == clips_.end() ? blip_ : it->second;
}

void SdlAudio::play(int source, const std::string& name, bool loop) {
  const SoundClip* c = &clip(name);
  std::lock_guard lock(mutex_);
  sources_[source] = Voice{c, 0, loop};
}

void SdlAudio::playOnce(int, const std::string& name) {
  const SoundClip* c = &clip(name);
  std::lock_guard lock(mutex_);
  if (paused_) return;
  if (oneShots_.size() >= kMaxOneShots) {
    const auto oldest = std::max_element(oneShots_.begin(), oneShots_.end(),
                                         [](const Voice& a, const Voice& b) { return a.position < b.position; });
    oneShots_.erase(oldest);
  }
  oneShots_.push_back(Voice{c, 0, false});
}

void SdlAudio::stop(int source) {
  std::lock_guard lock(mutex_);
  sources_.erase(source);
}

void SdlAudio::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

void SdlAudio::setHeld(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
}

bool SdlAudio::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void SdlAudio::render(float* out, std::size_t count) {
  std::fill(out, out + count, 0.0f);
  std::lock_guard lock(mutex_);
  if (paused_ || held_) return;
  // Adds a voice's next samples; false once a voice that does not loop has played out.
  auto mix = [&](Voice& v) {
    const SoundClip& s = *v.clip;
    if (s.empty()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (v.position >= s.size()) {
        if (!v.loop) return false;
        v.position = 0;
      }
      out[i] += s[v.position++];
    }
    return v.loop || v.position < s.size();
  };
  for (auto it = sources_.begin(); it != sources_.end();) it = mix(it->second) ? std::next(it) : sources_.erase(it);
  std::erase_if(oneShots_, [&](Voice& v) { return !mix(v); });
  limit(out, count);
}

void SdlAudio::limit(float* out, std::size_t count) {
  // The gain drops at once to what keeps a sample under the ceiling and recovers smoothly, so a
  // pile-up is turned down as a whole rather than having its peaks cut off.
  static const float release = static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds / 5.0 * kRate)));
  for (std::size_t i = 0; i < count; ++i) {
    const float level = std::fabs(out[i]);
    const float needed = level * gain_ > kCeiling ? kCeiling / level : 1.0f;
    if (needed < gain_)
      gain_ = needed;
    else if (gain_ < 1.0f)
      gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * release + 1.0e-6f);
    out[i] = std::clamp(out[i] * gain_, -kCeiling, kCeiling);
  }
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<SdlAudio*>(self)->render(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace crowdrun
