// test scenes for the crowd behaviours: a crowd under its parent object, the arena controller
// (switched off: its fields only), sound cues, settings, the main camera, and templates for
// recruits and enemies
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags.h"
#include "crowd/comaaaa.h"
#include "crowd/enemy.h"
#include "crowd/follow.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "runner/SwipeDetector.h"
#include "runner/player.h"

namespace crowdrun::crowdtest {

inline constexpr double kStep = 0.02;  // one frame, one physics step
inline const TemplateRef kRecruit{"companion"};
inline const TemplateRef kEnemy{"enemy1"};

inline ShapeDesc capsule(float radius, float height) {
  ShapeDesc s;
  s.kind = ShapeKind::Capsule;
  s.radius = radius;
  s.height = height;
  s.centre = Vec3{0.0f, height / 2, 0.0f};
  return s;
}

inline ShapeDesc box(Vec3 halfExtents) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = halfExtents;
  return s;
}

inline void declareCharacter(Animator& a) {
  for (auto p : {anim::Grounded, anim::Fight, anim::Dead, anim::Knocked})
    a.declare(std::string(p), Animator::Kind::Bool);
  a.declare(std::string(anim::MoveSpeed), Animator::Kind::Float);
  a.declare(std::string(anim::WhichDance), Animator::Kind::Int);
}

// A body that physics does not move on its own: no gravity, no turning.
inline RigidBody& floatingBody(GameObject& o, bool kinematic = false) {
  RigidBody& rb = o.addRigidBody();
  rb.gravity = false;
  rb.freezeRotation = true;
  rb.setKinematic(kinematic);
  return rb;
}

// A crowd member as the recruit template builds it.
inline GameObject& makeMember(Scene& s, GameObject* parent, Vec3 localPosition) {
  GameObject& m = s.create("member", parent);
  m.setTag(tags::Companion);
  m.setLocalPosition(localPosition);
  declareCharacter(m.add<Animator>());
  floatingBody(m);
  m.addCollider(capsule(0.35f, 1.8f), false);
  m.addBehaviour<SwipeDetector>();
  m.addBehaviour<player>();
  m.addBehaviour<comaaaa>();
  m.addBehaviour<follow>().setEnabled(false);
  return m;
}

// An arena enemy as the enemy template builds it.
inline GameObject& makeEnemy(Scene& s) {
  GameObject& e = s.create("enemy");
  e.setTag(tags::Enemy);
  declareCharacter(e.add<Animator>());
  floatingBody(e, true);
  e.addCollider(capsule(0.4f, 1.8f), true);
  e.addBehaviour<enemy>();
  return e;
}

// A fixed volume with a tag, for contacts: solid, or a trigger.
inline GameObject& makeVolume(Scene& s, std::string_view tag, Vec3 position, Vec3 halfExtents = Vec3{0.5f},
                              bool trigger = false) {
  GameObject& v = s.create("volume " + std::string(tag));
  v.setTag(tag);
  v.setPosition(position);
  v.addCollider(box(halfExtents), trigger);
  return v;
}

class CrowdWorld {
 public:
  explicit CrowdWorld(std::uint64_t seed = 7) : random(seed) {
    services.device = &device;
    services.audio = &audio;
    services.random = &random;
    engine = std::make_unique<Engine>(services);
  }

  // Builds and loads the scene: the crowd's parent at `crowdAt` with one member per entry of
  // `members` (local positions), then whatever `extra` adds. The arena controller's `comm`,
  // `playerrrr`, `cam` and `children` are set as its own ticks would set them.
  void load(const std::vector<Vec3>& members, const std::function<void(Scene&)>& extra = {},
            Vec3 crowdAt = Vec3{0.0f}) {
    engine->addScene(1, "game", [members, extra, crowdAt, this](Scene& s, std::string&) {
      s.registerTemplate(kRecruit.name, [](Scene& sc) -> GameObject& { return makeMember(sc, nullptr, Vec3{0.0f}); });
      s.registerTemplate(kEnemy.name, [](Scene& sc) -> GameObject& { return makeEnemy(sc); });

      camera_ = &s.create("maincam");
      camera_->setPosition(Vec3{0.0f, 9.0f, -9.0f});
      camera_->add<Camera>();
      camera_->add<AudioSource>().clip = "run";
      floatingBody(*camera_, true);

      GameObject& sounds = s.create("sounds");
      sounds.add<AudioSource>();
      auto& cues = sounds.addBehaviour<SoundManager>();
      cues.newplayer = "newplayer";
      cues.enemydeath = "enemydeath";
      cues.Sounds = &sounds;

      s.create("settings").addBehaviour<setting>().setEnabled(false);

      if (beforeCrowd) beforeCrowd(s);
      crowd_ = &s.create("crowd");
      crowd_->setTag(tags::Player);
      crowd_->setPosition(crowdAt);
      for (Vec3 p : members) makeMember(s, crowd_, p);

      GameObject& arenaObject = s.create("arena");
      auto& controller = arenaObject.addBehaviour<platorm>();
      controller.setEnabled(false);
      controller.comm = crowd_;
      controller.playerrrr = crowd_;
      controller.cam = camera_;
      controller.children = static_cast<int>(members.size());
      controller.enemy1 = kEnemy;

      if (extra) extra(s);
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
  }

  void frames(int n = 1, double seconds = kStep) {
    for (int i = 0; i < n; ++i) engine->frame(seconds);
  }

  Scene& scene() const { return *engine->scene(); }
  platorm& arena() const { return *platorm::instance.get(); }
  setting& settings() const { return *setting::instance.get(); }
  GameObject& crowd() const { return *crowd_; }
  GameObject& member(std::size_t i) const { return *crowd_->child(i); }
  GameObject& camera() const { return *camera_; }
  Input& input() { return engine->context().input(); }
  Log& log() { return engine->context().log(); }

  // An arena enemy created the way the arena controller creates one.
  enemy& spawnEnemy(Vec3 at) {
    GameObject& e = scene().instantiate(kEnemy, at, kIdentity);
    return *e.behaviour<enemy>();
  }

  // One finger: down in the next frame, then held, then lifted.
  void fingerDown() { input().touches = {Touch{0, Vec2{360.0f, 300.0f}, Vec2{0.0f}, TouchPhase::Began}}; }
  void fingerHeld() { input().touches = {Touch{0, Vec2{360.0f, 300.0f}, Vec2{0.0f}, TouchPhase::Stationary}}; }
  void noFinger() { input().touches.clear(); }

  // How often `clip` has been played as a one-shot cue.
  int played(std::string_view clip) const { return audio.count("once", clip); }
  bool runningSoundStopped() const {
    const int source = camera_->get<AudioSource>()->id;
    for (const auto& c : audio.calls)
      if (c.what == "stop" && c.source == source) return true;
    return false;
  }

  // Objects to create before the crowd (found before its members by tag).
  std::function<void(Scene&)> beforeCrowd;

  RecordingDevice device;
  RecordingAudio audio;
  Random random;
  Services services;
  std::unique_ptr<Engine> engine;

 private:
  GameObject* camera_ = nullptr;
  GameObject* crowd_ = nullptr;
};

inline bool steers(const GameObject& member) { return member.behaviourNamed("SwipeDetector")->enabled(); }
inline bool leads(const GameObject& member) { return member.behaviourNamed("player")->enabled(); }
inline bool stopsAtSpot(const GameObject& member) { return member.behaviour<follow>()->enabled(); }
inline bool kinematic(const GameObject& member) { return member.rigidBody()->kinematic(); }
inline const Animator& animator(const GameObject& o) { return *o.get<Animator>(); }

// Names parameterised cases after their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

}  // namespace crowdrun::crowdtest
