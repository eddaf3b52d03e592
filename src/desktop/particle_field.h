// particles: short-lived bits thrown out by the scene's particle systems, in their start colour
#pragma once

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "desktop/scene_mark.h"
#include "platform/math.h"

namespace crowdrun {

class GameObject;
class Scene;

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  Vec3 spinAxis{0.0f, 1.0f, 0.0f};
  Colour colour{1.0f};
  float size = 0.2f;
  float age = 0.0f;
  float life = 1.0f;
  float spin = 0.0f;  // degrees per second

  float angle() const { return spin * age; }
  float drawnSize() const;  // shrinks to nothing as it ages
};

class ParticleField {
 public:
  static constexpr int kBurst = 28;
  static constexpr std::size_t kLimit = 30000;

  // Its own random source: drawing never touches the game's.
  explicit ParticleField(std::uint32_t seed = 1) : random_(seed) {}

  // Follows the scene's particle systems: each playing one on an active object throws a burst
  // when it starts and again every `duration` seconds while it plays; a coin or key that can be
  // picked up (touched by a collider) sparkles where it was once it is gone; a member who joins
  // the crowd (the children of the object tagged "Player") pops in; then every particle
  // moves and ages by `dt` game seconds (nothing moves while the game is frozen).
  void update(const Scene& scene, float dt);
  // A new scene: its objects are not the old one's (what was noted of the old scene goes too).
  void clear();

  const std::vector<Particle>& particles() const { return particles_; }

 private:
  struct Emitter {
    double sinceBurst = 0.0;
    bool seen = false;
  };
  void burst(Vec3 at, Colour colour, float life, float scale);
  // The objects worth a look each update, in the scene's order: those with a particle system and
  // the coins and keys. Found again whenever the scene makes, destroys, shows or hides an object
  // (components come with the objects they are made with), not every frame: a crowd makes the
  // scene long and adds none of them.
  void findCandidates(const Scene& scene);
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

  std::minstd_rand random_;
  struct Pickup {
    Vec3 position{0.0f};
    Colour colour{1.0f};
    bool seen = false;
  };
  std::unordered_map<std::uint64_t, Emitter> emitters_;
  std::unordered_map<std::uint64_t, Pickup> pickups_;
  std::vector<std::uint64_t> members_;  // the crowd's members at the last update, sorted
  std::vector<std::uint64_t> present_;  // and at this one, while it is looked at
  bool membersKnown_ = false;           // the crowd the scene starts with is no news
  std::vector<Particle> particles_;
  std::vector<const GameObject*> candidates_;
  SceneMark candidatesOf_;  // the scene as it was when they were found
};

}  // namespace crowdrun
