// arena enemy: target choice, the run to it, and the first contact that starts the fight
#include "crowd/enemy.h"

#include <cmath>

#include "core/tags.h"
#include "crowd/asdzxc.h"
#include "crowd/follow.h"
#include "level/platorm.h"
#include "platform/object_calls.h"
#include "runner/SwipeDetector.h"
#include "runner/player.h"

namespace crowdrun {

SharedInstance<enemy> enemy::instance;

namespace {
constexpr float kAhead = enemy::kStopAhead;

Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
  const Vec3 d = to - from;
  const float squared = glm::dot(d, d);
  if (squared == 0.0f || (maxStep >= 0.0f && squared <= maxStep * maxStep)) return to;
  return from + d / std::sqrt(squared) * maxStep;
}
}  // namespace

void enemy::bindFields(FieldBinder& f) {
  f.field("Moon", Moon);
  f.field("Sun", Sun);
}

// ---- creation and start -------------------------------------------------------------------------
void enemy::onCreate() { instance.claim(this); }

void enemy::onStart() {
  animatorOf(gameObject()).setBool(anim::Grounded, true);
  checkwaypoint();
}

// ---- each frame: run to the point just beyond the target -------------------------------------------
void enemy::onFrame() {
  if (Animator* a = gameObject().get<Animator>()) {
    if (!paramsLooked_) {
      moveSpeedParam_ = a->handle(anim::MoveSpeed);
      paramsLooked_ = true;
    }
    a->setFloat(moveSpeedParam_, 1.0f);
  }
  if (GameObject* target = wayPoint.get()) {
    const Vec3 here = gameObject().position();
    const Vec3 there = target->position();
    wayPointPos = Vec3{there.x, here.y, there.z + kAhead};
    gameObject().setPosition(moveTowards(here, wayPointPos, speed * time().deltaTime));
  }
  if (Moon && Sun) Moon->lookAt(Sun->position());
}

// ---- contacts ---------------------------------------------------------------------------------------
void enemy::onTriggerEnter(GameObject& other) {
  const bool crowdRoot = other.compareTag(tags::Player);
  if (!crowdRoot && !other.compareTag(tags::Companion)) return;
  animatorOf(gameObject()).setFloat(anim::MoveSpeed, 1.0f).setBool(anim::Fight, true);
  if (AudioSource* running = componentOf<AudioSource>(scene().mainCamera())) running->stop();

  attacked = true;
  platorm& arena = *platorm::instance.operator->();
  if (!arena.com)
    ctx().events().record("battle started", {{"enemy", gameObject().name()},
                                             {"crowd", arena.comm ? arena.comm->childCount() : 0},
                                             {"enemies", arena.noofenemy}});
  arena.attack = 1;
  if (asdzxc::instance) w = asdzxc::instance->a;
  arena.com = true;
  freezeCrowd(*arena.comm);

  if (crowdRoot) playerr = true;
}

// Every member: body kinematic, steering and leader off, stop-at-spot on. Repeating this for
// every contact of a frame changes nothing (nothing else runs between contact reports that
// could undo it, and `follow` reports when it does), so within one frame the crowd is walked
// again only when it has grown or a member undid its freeze. The team's memory of the last walk
// is kept on the shared instance, where `follow` reaches it.
void enemy::freezeCrowd(GameObject& crowd) {
  enemy* keeper = instance.get();
  const std::uint64_t frame = time().frameCount;
  if (keeper && keeper->frozenCrowd_ == &crowd && keeper->frozenFrame_ == frame &&
      keeper->frozenMembers_ == crowd.childCount())
    return;
  for (GameObject* member : crowd.children()) {
    if (RigidBody* body = member->rigidBody()) body->setKinematic(true);
    if (SwipeDetector* steering = member->behaviour<SwipeDetector>()) steering->setEnabled(false);
    if (player* leader = member->behaviour<player>()) leader->setEnabled(false);
    if (follow* stop = member->behaviour<follow>()) stop->setEnabled(true);
  }
  if (!keeper) return;
  keeper->frozenCrowd_ = &crowd;
  keeper->frozenFrame_ = frame;
  keeper->frozenMembers_ = crowd.childCount();
}

// ---- operations -----------------------------------------------------------------------------------------
void enemy::checkwaypoint() {
  const platorm& arena = *platorm::instance.operator->();
  const int r = random().range(0, arena.children);
  wayPoint = arena.comm->child(static_cast<std::size_t>(r));
}

}  // namespace crowdrun
