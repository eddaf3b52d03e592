// sound cues: the game's eleven clips and the one audio source they play on
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class SoundManager : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "SoundManager";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;

  // Plays `clip` once on `Sounds`, then clears its loop flag.
  void soundplay(const std::string& clip);
  // Sets the loop flag of `Sounds`, then plays `clip` once on it.
  void soundplayonloop(const std::string& clip);

  static SharedInstance<SoundManager> Instance;

  std::string btnclick, coinscollected, crowd, enemydeath, fighting, fireworks, gaintdeath, newplayer, rewardcollected,
      walk, explosion;
  ObjectRef Sounds;  // the object with the audio source every cue plays on
};

}  // namespace crowdrun
