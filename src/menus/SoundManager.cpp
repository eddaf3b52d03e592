// sound cues
#include "menus/SoundManager.h"

namespace crowdrun {

// Plays clips by name through the single audio source on Sounds; callers reach it through Instance
// and pass one of the bound clip names, and the two play methods differ in the loop flag they
// leave behind.
SharedInstance<SoundManager> SoundManager::Instance;

void SoundManager::bindFields(FieldBinder& f) {
  f.field("btnclick", btnclick);
  f.field("coinscollected", coinscollected);
  f.field("crowd", crowd);
  f.field("enemydeath", enemydeath);
  f.field("fighting", fighting);
  f.field("fireworks", fireworks);
  f.field("gaintdeath", gaintdeath);
  f.field("newplayer", newplayer);
  f.field("rewardcollected", rewardcollected);
  f.field("walk", walk);
  f.field("explosion", explosion);
  f.field("Sounds", Sounds);
}

void SoundManager::bindOperations(OperationTable& ops) {
  // A string_view does not convert implicitly to std::string, hence the explicit copy.
  ops.add("soundplay", [this](std::string_view clip) { soundplay(std::string(clip)); });
  ops.add("soundplayonloop", [this](std::string_view clip) { soundplayonloop(std::string(clip)); });
}

void SoundManager::onCreate() { Instance.claim(this); }

void SoundManager::soundplay(const std::string& clip) {
  AudioSource* source = Sounds->get<AudioSource>();
  if (!source) return;
  source->playOnce(clip);
  // Clears a loop flag left by soundplayonloop(), since both share this source.
  source->loop = false;
}

void SoundManager::soundplayonloop(const std::string& clip) {
  AudioSource* source = Sounds->get<AudioSource>();
  if (!source) return;
  source->loop = true;
  source->playOnce(clip);
}

}  // namespace crowdrun
