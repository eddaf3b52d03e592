// test scene for the cannon levels: both cameras, the level manager and the arena controller
// (switched off: their fields only), the win panel and its button, sound cues, and templates
// for balls, runners and their effects
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "crowd/run.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace crowdrun::cannontest {

inline constexpr double kFrame = 0.02;  // one frame, one physics step
inline const TemplateRef kBall{"ball"};
inline const TemplateRef kRunner{"runner"};
inline const TemplateRef kHit{"hit"};
inline const TemplateRef kSplash{"splash"};
inline constexpr float kBallMass = 100.0f;

inline ShapeDesc sphere(float radius) {
  ShapeDesc s;
  s.kind = ShapeKind::Sphere;
  s.radius = radius;
  return s;
}

inline ShapeDesc box(Vec3 halfExtents) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = halfExtents;
  return s;
}

// A projectile as the ball templates build it: tagged "sphare", a heavy body with no gravity.
inline GameObject& makeBall(Scene& s, Vec3 startVelocity = Vec3{0.0f}) {
  GameObject& b = s.create("ball");
  b.setTag(tags::Sphare);
  b.addCollider(sphere(0.5f), false);
  RigidBody& body = b.addRigidBody();
  body.mass = kBallMass;
  body.gravity = false;
  body.startVelocity = startVelocity;
  return b;
}

// A lane runner as the runner template builds it: a kinematic trigger with a hit point above it.
inline GameObject& makeRunner(Scene& s) {
  GameObject& r = s.create("runner");
  Animator& a = r.add<Animator>();
  a.declare(std::string(anim::Grounded), Animator::Kind::Bool);
  a.declare(std::string(anim::MoveSpeed), Animator::Kind::Float);
  r.addCollider(ShapeDesc{ShapeKind::Capsule, Vec3{0.5f}, 0.6f, 2.0f}, true);
  RigidBody& body = r.addRigidBody();
  body.gravity = false;
  body.setKinematic(true);
  GameObject& point = s.create("hitpoint", &r);
  point.setLocalPosition(Vec3{0.0f, 1.2f, 0.0f});
  run& self = r.addBehaviour<run>();
  self.sprite = kHit;
  self.point = &point;
  return r;
}

// A fixed volume with a tag (the cannon's, say), solid or a trigger.
inline GameObject& makeVolume(Scene& s, std::string_view tag, Vec3 position, Vec3 halfExtents, bool trigger) {
  GameObject& v = s.create("volume " + std::string(tag));
  v.setTag(tag);
  v.setPosition(position);
  v.addCollider(box(halfExtents), trigger);
  return v;
}

class CannonWorld {
 public:
  CannonWorld() {
    services.audio = &audio;
    services.random = &random;
    services.events = &events;
    engine = std::make_unique<Engine>(services);
    events.attach(&engine->time());
  }

  void load(const std::function<void(Scene&)>& extra = {}) {
    engine->addScene(1, "game", [extra, this](Scene& s, std::string&) {
      s.registerTemplate(kBall.name, [](Scene& sc) -> GameObject& { return makeBall(sc); });
      s.registerTemplate(kRunner.name, [](Scene& sc) -> GameObject& { return makeRunner(sc); });
      s.registerTemplate(kHit.name, [](Scene& sc) -> GameObject& { return sc.create("hit"); });
      s.registerTemplate(kSplash.name, [](Scene& sc) -> GameObject& { return sc.create("splash"); });

      maincam_ = &s.create("maincam");
      maincam_->add<Camera>();
      cam2_ = &s.create("cam2");
      cam2_->add<Camera>().enabled = false;

      GameObject& sounds = s.create("sounds");
      sounds.add<AudioSource>();
      auto& cues = sounds.addBehaviour<SoundManager>();
      cues.enemydeath = "enemydeath";
      cues.explosion = "explosion";
      cues.Sounds = &sounds;

      GameObject& manager = s.create("GameManager");
      auto& level = manager.addBehaviour<GameManager>();
      level.setEnabled(false);
      level.maincam = maincam_;
      level.cam2 = cam2_;

      win_ = &s.create("Win");
      win_->setActive(false);
      winbtn_ = &s.create("Winbtn");
      winbtn_->setActive(false);
      GameObject& arenaObject = s.create("arena");
      auto& arena = arenaObject.addBehaviour<platorm>();
      arena.setEnabled(false);
      arena.splash = kSplash;
      arena.Win = win_;
      arena.Winbtn = winbtn_;

      if (extra) extra(s);
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
  }

  void frames(int n = 1, double seconds = kFrame) {
    for (int i = 0; i < n; ++i) engine->frame(seconds);
  }
  // Frames of `kFrame` until the game clock has reached `seconds`.
  void until(double seconds) {
    while (engine->time().time + 1e-9 < seconds) engine->frame(kFrame);
  }

  Scene& scene() const { return *engine->scene(); }
  Time& time() { return engine->time(); }
  Input& input() { return engine->context().input(); }
  PreferenceStore& store() { return engine->context().store(); }
  GameManager& level() const { return *GameManager::instance.get(); }
  bool cameraOn(const GameObject* cam) const { return cam->get<Camera>()->enabled; }
  GameObject& maincam() const { return *maincam_; }
  GameObject& cam2() const { return *cam2_; }
  GameObject& win() const { return *win_; }
  GameObject& winbtn() const { return *winbtn_; }

  // Live objects with this name, in creation order.
  std::vector<GameObject*> named(std::string_view name) const {
    std::vector<GameObject*> out;
    for (const auto& o : scene().objects())
      if (o->name() == name && !o->destroyRequested()) out.push_back(o.get());
    return out;
  }
  int played(std::string_view clip) const { return audio.count("once", clip); }

  RecordingAudio audio;
  Random random{11};
  EventLog events;
  Services services;
  std::unique_ptr<Engine> engine;

 private:
  GameObject* maincam_ = nullptr;
  GameObject* cam2_ = nullptr;
  GameObject* win_ = nullptr;
  GameObject* winbtn_ = nullptr;
};

// Names parameterised cases after their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

}  // namespace crowdrun::cannontest
