// test scenes for the track's hazards: the crowd scene of the crowd tests with the arena's
// member splash, a lose panel, the explosion cue, and builders for each hazard as a layout
// would place it
#pragma once

#include <string>
#include <string_view>

#include "crowd/crowd_scene.h"
#include "track/barrior.h"
#include "track/jumperr.h"
#include "track/spherescript.h"
#include "track/toplayyerr.h"

namespace crowdrun::tracktest {

using crowdtest::box;
using crowdtest::capsule;
using crowdtest::CrowdWorld;

inline const TemplateRef kSplash{"splash"};
inline const TemplateRef kSplash2{"splash2"};
inline const TemplateRef kBlast{"blast"};

inline ShapeDesc ball(float radius) {
  ShapeDesc s;
  s.kind = ShapeKind::Sphere;
  s.radius = radius;
  return s;
}

// The arena controller's member splash and lose panel, the explosion cue, and templates for the
// effects (plain marker objects that stay, so tests can count them).
inline void arenaExtras(Scene& s) {
  for (const TemplateRef& t : {kSplash, kSplash2})
    s.registerTemplate(t.name, [name = t.name](Scene& sc) -> GameObject& { return sc.create(name); });
  GameObject& lose = s.create("lose");
  lose.setActive(false);
  auto& arena = *s.findByName("arena")->behaviour<platorm>();
  arena.splash2 = kSplash2;
  arena.lose = &lose;
  s.findByName("sounds")->behaviour<SoundManager>()->explosion = "explosion";
}

// A barrier across the track: a trigger 2 units deep along z.
inline GameObject& makeBarrier(Scene& s, Vec3 at, std::string_view tag = "Untagged") {
  GameObject& b = s.create("barrier");
  b.setTag(tag);
  b.setPosition(at);
  b.addCollider(box(Vec3{4.0f, 1.5f, 1.0f}), true);
  b.addBehaviour<barrior>();
  return b;
}

// A chasing runner: a kinematic body with a solid box and capsule and a sensing sphere.
inline GameObject& makeChaser(Scene& s, Vec3 at, float sensing = 6.0f) {
  GameObject& c = s.create("chaser");
  c.setPosition(at);
  c.setEulerAngles(Vec3{0.0f, 180.0f, 0.0f});
  crowdtest::declareCharacter(c.add<Animator>());
  crowdtest::floatingBody(c, true);
  c.addCollider(box(Vec3{0.4f, 0.9f, 0.4f}), false);
  c.addCollider(capsule(0.4f, 1.8f), false);
  c.addCollider(ball(sensing), true);
  auto& t = c.addBehaviour<toplayyerr>();
  t.splash = kSplash;
  t.splash2 = kSplash2;
  return c;
}

inline int countNamed(const Scene& s, std::string_view name) {
  int n = 0;
  for (const auto& o : s.objects())
    if (o->name() == name && !o->destroyRequested()) ++n;
  return n;
}

inline std::vector<Event> lost(CrowdWorld& w) { return w.engine->context().events().ofKind("member lost"); }

inline double now(CrowdWorld& w) { return w.engine->context().time.time; }
inline float timeScale(CrowdWorld& w) { return w.engine->context().time.timeScale; }

// Runs frames of one step each until the game clock reaches `t`.
inline void runUntil(CrowdWorld& w, double t) {
  while (now(w) + 1e-9 < t) w.frames(1);
}

}  // namespace crowdrun::tracktest
