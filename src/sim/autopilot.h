// autopilot: a built-in player that plays through the same input a person gives
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

class Scene;
class GameObject;
struct Context;
class TouchTracker;
class Shopper;

// It looks at the scene the way a player looks at the screen (where the crowd is, where the
// idle characters, hazards and pick-ups are, which buttons are showing) and answers with touches
// and button presses only: it never calls into the game or changes the scene. Running, it weighs
// every place the crowd could slide to: members kept first (barriers, chasers, bombs, a cannon's
// line, the track's edges), then idle characters to recruit, then coins, keys, shields and
// power-ups. On a cannon level it taps the screen whenever a runner comes down the lane in line
// with a gun.
// How well it plays. `careful` is the built-in player as it always was: it reacts every frame,
// sees 45 units ahead and leaves room to every hazard. `casual` plays like someone on the bus:
// it looks at the screen only every 10 frames (a sixth of a second), notices things 20 units
// ahead, leaves no room to spare, and its finger drifts up to 1.5 units off where it meant to go
// (a new drift every half second, drawn from the run's seed, so a run is still repeatable).
struct AutopilotSkill {
  int reactEvery = 1;  // frames between two looks at the track
  float lookAhead = 45.0f;
  float hazardAhead = 40.0f;
  float hazardMargin = 0.45f;
  float drift = 0.0f;  // units the finger may be off
  static AutopilotSkill careful() { return {}; }
  static AutopilotSkill casual() { return {10, 20.0f, 20.0f, 0.0f, 1.5f}; }
};
// "careful" or "casual"; false for anything else.
bool parseAutopilotSkill(const std::string& name, AutopilotSkill& out);

class Autopilot {
 public:
  Autopilot() = default;
  Autopilot(AutopilotSkill skill, std::uint64_t seed) : skill_(skill), drawn_(seed ^ 0x9e3779b97f4a7c15ull) {}
  void decide(Scene& scene, const Context& ctx, TouchTracker& touches, std::vector<std::string>& presses);
  // With a shopper, each start menu begins with a visit to the shop.
  void setShopper(Shopper* shopper) { shopper_ = shopper; }

  // What a player makes of one thing on the track: an x span it covers, the stretch of track it
  // covers, and what running into it is worth (negative: members lost).
  struct Sight {
    float xlo, xhi, zlo, zhi;
    float worth;
    bool hazard;
    bool once = false;  // takes one member at most (a chaser goes down with the one it catches)
  };
  // The crowd as the scoring of places sees it: the mean x of its members on the ground, its
  // front and back along the track, and where the nearest thing worth taking starts.
  struct CrowdSpan {
    float centre, front, back, nearestGain;
  };
  // Of the places across the track (every quarter unit from one edge to the other), the one
  // where the members on the ground (`members`) keep most and take most of what `sights` shows.
  float bestPlace(const std::vector<Vec3>& members, const std::vector<Sight>& sights, CrowdSpan crowd);

 private:
  enum class Phase { Menu, Opening, Running };
  // An object on screen the player has a use for (a button, a hazard, something to take), with
  // what it is as bits of `What` (autopilot.cpp).
  struct Seen {
    GameObject* object;
    std::uint32_t what;
  };
  // A sight as the scoring of places uses it: a hazard's worth per member taken, with its near
  // members' x at [begin, end) of weighedX_; a gain's distance ahead of the crowd's front.
  struct Weighed {
    float xlo, xhi;
    float ahead;
    float worth;
    std::size_t begin, end;
    std::size_t from, upTo;  // while the places are tried: the run of members it takes there
    bool hazard;
    bool once;
  };
  // What an object's behaviours and button make of it: worked out once per object.
  struct Known {
    bool known = false;
    std::size_t behaviours = 0;
    std::uint32_t what = 0;
  };
  bool newScene(const Scene& scene);
  // The active objects worth a look, in creation order, taken again only once some object has
  // become active or inactive since the last look.
  void look(const Scene& scene);
  float steerTarget(Scene& scene, const std::vector<Vec3>& members, std::uint64_t frame);
  bool runnerInLine(const Scene& scene);
  void release(TouchTracker& touches);

  Phase phase_ = Phase::Menu;
  // The scene the phase belongs to. A reloaded scene may sit where the old one sat, so its first
  // object (gone with the old scene) tells them apart.
  const Scene* scene_ = nullptr;
  std::weak_ptr<const GameObject> sceneMark_;
  std::uint64_t nextShot_ = 0;
  std::uint64_t waitUntil_ = 0;
  bool holding_ = false;
  bool shieldUp_ = false;
  std::uint64_t shieldSince_ = 0;
  Vec2 finger_{360.0f, 420.0f};
  Shopper* shopper_ = nullptr;
  AutopilotSkill skill_;
  std::uint64_t drawn_ = 0;  // the casual player's own random draws (not the game's)
  float driftNow_ = 0.0f;
  float lastTarget_ = 0.0f;
  std::vector<Seen> seen_;
  std::uint64_t seenAt_ = 0;
  bool seenValid_ = false;
  // By object id (a scene numbers its objects from 1 and never reuses a number), for the scene
  // the phase belongs to.
  std::vector<Known> known_;
  // Kept for their capacity, so a look at the track allocates nothing.
  std::vector<std::string_view> visible_;
  std::vector<Vec3> members_, guns_, runners_, balls_;
  std::vector<Sight> sights_;
  std::vector<float> acrossSorted_;  // the members' x, in order, for the off-track count
  std::vector<Vec3> membersByX_;
  std::vector<Weighed> weighed_;
  std::vector<float> weighedX_;
  std::vector<GameObject*> tagged_;
};

}  // namespace crowdrun
