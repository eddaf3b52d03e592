// test helpers for the runner: a small level with a crowd, a ground, the cameras, the arena
// controller's fields, finger input, and a recorder of swipes
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "runner/SwipeDetector.h"
#include "runner/player.h"

namespace crowdrun::runnertest {

// Sets one scene-set field by name, as the scene loader would.
template <class V>
class SetField : public FieldBinder {
 public:
  SetField(std::string_view name, V value) : name_(name), value_(value) {}
  bool found = false;

  void field(std::string_view n, bool& v) override { put(n, v); }
  void field(std::string_view n, int& v) override { put(n, v); }
  void field(std::string_view n, float& v) override { put(n, v); }
  void field(std::string_view, std::string&) override {}
  void field(std::string_view, Vec3&) override {}
  void field(std::string_view, Colour&) override {}
  void field(std::string_view, ObjectRef&) override {}
  void field(std::string_view, std::vector<ObjectRef>&) override {}
  void field(std::string_view, TemplateRef&) override {}
  void field(std::string_view, MaterialRef&) override {}
  void field(std::string_view, std::vector<MaterialRef>&) override {}
  void field(std::string_view, std::vector<int>&) override {}
  void field(std::string_view, std::vector<float>&) override {}

 private:
  template <class T>
  void put(std::string_view n, T& v) {
    if constexpr (std::is_same_v<T, V>)
      if (n == name_) {
        v = value_;
        found = true;
      }
  }
  std::string_view name_;
  V value_;
};

template <class V>
void setField(Behaviour& b, std::string_view name, V value) {
  SetField<V> binder(name, value);
  b.bindFields(binder);
  ASSERT_TRUE(binder.found) << name;
}

// Every swipe raised while it lives.
class SwipeRecorder {
 public:
  SwipeRecorder() : token_(SwipeDetector::OnSwipe.subscribe([this](SwipeData d) { swipes.push_back(d); })) {}
  ~SwipeRecorder() { SwipeDetector::OnSwipe.unsubscribe(token_); }
  SwipeRecorder(const SwipeRecorder&) = delete;
  SwipeRecorder& operator=(const SwipeRecorder&) = delete;

  std::vector<SwipeData> swipes;

 private:
  SwipeDetector::Event::Token token_;
};

// A crowd member as the member template makes it.
inline GameObject& addMember(Scene& s, GameObject& crowd, Vec3 position, std::string name = "member") {
  GameObject& m = s.create(std::move(name), &crowd);
  m.setTag(tags::Companion);
  m.setPosition(position);
  RigidBody& body = m.addRigidBody();
  body.freezeRotation = true;
  ShapeDesc capsule;
  capsule.kind = ShapeKind::Capsule;
  capsule.radius = 0.35f;
  capsule.height = 1.8f;
  capsule.centre = {0.0f, 0.9f, 0.0f};
  m.addCollider(capsule, false);
  Animator& a = m.add<Animator>();
  a.declare(std::string(anim::MoveSpeed), Animator::Kind::Float);
  a.declare(std::string(anim::Grounded), Animator::Kind::Bool);
  a.declare(std::string(anim::Fight), Animator::Kind::Bool);
  a.declare(std::string(anim::Dead), Animator::Kind::Bool);
  a.declare(std::string(anim::Knocked), Animator::Kind::Bool);
  m.addBehaviour<SwipeDetector>();
  m.addBehaviour<player>();
  return m;
}

inline GameObject& addBox(Scene& s, std::string name, std::string_view tag, Vec3 centre, Vec3 halfExtents,
                          bool trigger) {
  GameObject& o = s.create(std::move(name));
  o.setTag(tag);
  o.setPosition(centre);
  ShapeDesc box;
  box.halfExtents = halfExtents;
  o.addCollider(box, trigger);
  return o;
}

// A level in miniature: the main camera (running sound, rigid body), the running camera `cam`,
// the arena controller holding the crowd, the running camera and the lose panel (switched off:
// only its fields are used), a long ground and a crowd of members side by side.
class RunnerScene {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  struct Options {
    int members = 3;
    std::function<void(Scene&, RunnerScene&, int member)> afterMember;  // objects between the members
    std::function<void(Scene&, RunnerScene&)> extra;                    // more objects, after the rest
  };

  explicit RunnerScene(Services services = {}) : engine(services) {}

  // Loads the scene (again, when called again: the old one goes).
  void load(Options options) {
    engine.addScene(1, "runner", [this, options](Scene& s, std::string&) {
      members.clear();
      mainCam = &s.create("maincam");
      mainCam->setPosition({0.0f, 9.0f, -9.0f});
      mainCam->setEulerAngles({32.0f, 0.0f, 0.0f});
      mainCam->add<Camera>();
      AudioSource& run = mainCam->add<AudioSource>();
      run.clip = "run";
      run.loop = true;
      mainCam->addRigidBody().gravity = false;

      runCam = &s.create("cam");
      runCam->setPosition({0.0f, 9.0f, -9.0f});
      runCam->setEulerAngles({32.0f, 0.0f, 0.0f});
      runCam->add<Camera>().enabled = false;

      lose = &s.create("lose");
      lose->setActive(false);

      addBox(s, "ground", tags::Ground, {0.0f, -0.5f, 150.0f}, {30.0f, 0.5f, 200.0f}, false);

      crowd = &s.create("Player");
      crowd->setTag(tags::Player);
      for (int i = 0; i < options.members; ++i) {
        members.push_back(&addMember(s, *crowd, {-3.0f + 3.0f * static_cast<float>(i), 0.0f, 2.0f}));
        if (options.afterMember) options.afterMember(s, *this, i);
      }

      GameObject& arenaObject = s.create("arena");
      arena = &arenaObject.addBehaviour<platorm>();
      arena->setEnabled(false);
      arena->playerrrr = crowd;
      arena->cam = runCam;
      arena->lose = lose;

      if (options.extra) options.extra(s, *this);
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
  }

  Input& input() { return engine.context().input(); }
  Time& time() { return engine.time(); }
  Log& log() { return engine.context().log(); }
  Scene& scene() { return *engine.scene(); }

  // One frame with these touches; the next frame starts with none.
  void frame(std::vector<Touch> touches = {}, double seconds = kFrame) {
    input().touches = std::move(touches);
    engine.frame(seconds);
    input().touches.clear();
  }
  void frames(int n, double seconds = kFrame) {
    for (int i = 0; i < n; ++i) frame({}, seconds);
  }

  Animator& animator(GameObject* member) { return *member->get<Animator>(); }
  SwipeDetector& steering(GameObject* member) { return *member->behaviour<SwipeDetector>(); }

  Engine engine;
  GameObject* mainCam = nullptr;
  GameObject* runCam = nullptr;
  GameObject* lose = nullptr;
  GameObject* crowd = nullptr;
  platorm* arena = nullptr;
  std::vector<GameObject*> members;
};

inline Touch began(Vec2 at, int finger = 0) { return {finger, at, {0.0f, 0.0f}, TouchPhase::Began}; }
inline Touch moved(Vec2 from, Vec2 to, int finger = 0) { return {finger, to, to - from, TouchPhase::Moved}; }
inline Touch ended(Vec2 at, int finger = 0) { return {finger, at, {0.0f, 0.0f}, TouchPhase::Ended}; }
inline Touch inPhase(TouchPhase phase, Vec2 at, int finger = 0) { return {finger, at, {0.0f, 0.0f}, phase}; }

}  // namespace crowdrun::runnertest
