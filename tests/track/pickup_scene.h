// test scenes for the pick-ups: the crowd world of the crowd tests with the two pick-up cues,
// pick-up volumes placed beside the crowd, and a way to walk a member into one
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "crowd/crowd_scene.h"
#include "menus/SoundManager.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace crowdrun::pickuptest {

using crowdtest::CrowdWorld;

// A pick-up as the templates build one: a trigger volume 2.5 units deep along the track.
template <class B>
B& makePickup(Scene& s, std::string name, Vec3 at) {
  GameObject& o = s.create(std::move(name));
  o.setPosition(at);
  o.addCollider(crowdtest::box(Vec3{1.0f, 1.0f, 1.25f}), true);
  return o.addBehaviour<B>();
}

// Gives the loaded crowd world's sound manager the coin and key cues.
inline void setPickupCues() {
  SoundManager& cues = *SoundManager::Instance.get();
  cues.coinscollected = "coinscollected";
  cues.rewardcollected = "rewardcollected";
}

// Moves a member to `at` and runs a frame: its next physics step reports the entry.
inline void walkInto(CrowdWorld& w, GameObject& member, Vec3 at) {
  member.setPosition(at);
  w.frames(1);
}

inline int stored(CrowdWorld& w, std::string_view key) { return w.engine->context().store().getInt(key); }
inline void store(CrowdWorld& w, std::string_view key, int value) { w.engine->context().store().setInt(key, value); }

}  // namespace crowdrun::pickuptest
