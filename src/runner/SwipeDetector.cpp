// crowd member steering: forward run, finger slide, running camera, jump pads, crowd tags, swipes
#include "runner/SwipeDetector.h"

#include <cmath>
#include <string>

#include "core/tags.h"
#include "level/platorm.h"
#include "platform/object_calls.h"
#include "runner/player.h"

namespace crowdrun {

SharedInstance<SwipeDetector> SwipeDetector::instance;
SwipeDetector::Event SwipeDetector::OnSwipe;

// ---- the swipe event --------------------------------------------------------------------------
SwipeDetector::Event::Token SwipeDetector::Event::subscribe(Handler handler) {
  assert(handler && "subscribing an empty swipe handler");
  const Token token = next_++;
  entries_.push_back({token, std::move(handler)});
  return token;
}

void SwipeDetector::Event::unsubscribe(Token token) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->token != token) continue;
    if (raising_ > 0)
      it->handler = nullptr;  // the raise in progress skips it and tidies up after
    else
      entries_.erase(it);
    return;
  }
}

bool SwipeDetector::Event::empty() const {
  for (const auto& e : entries_)
    if (e.handler) return false;
  return true;
}

void SwipeDetector::Event::raise(SwipeData data) {
  ++raising_;
  // Handlers subscribed during the raise are called from the next one on.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Handler h = entries_[i].handler;  // a copy: a handler may subscribe and grow the list
    if (h) h(data);
  }
  if (--raising_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
}

// ---- the crowd's tags -------------------------------------------------------------------------
namespace {

// Every member re-tags the whole crowd in its tick. After one pass the tags stay as the pass left
// them until some tag in the scene changes, the shield switches or the crowd's children change,
// so a pass is redone only then: every behaviour sees the tags a pass per member would give, at
// the cost of one pass per change. The shield's log line is still written once a frame.
struct RetagPass {
  ObjectRef crowd;
  std::uint64_t frame = 0;
  bool shield = false;
  std::uint64_t childrenChanges = 0;
  std::uint64_t tagChanges = 0;
};
RetagPass lastPass;

RigidBody* bodyOf(const GameObject* o) { return o ? o->rigidBody() : nullptr; }

// `v` turned by `q`. Most members run unturned; for them the product gives `v` itself, bit for
// bit (its terms are all zeros, and no component of the steps turned here is a negative zero).
Vec3 turned(Quat q, Vec3 v) { return q == kIdentity ? v : q * v; }

}  // namespace

void SwipeDetector::retagCrowd(GameObject& crowd, bool shield) {
  const std::uint64_t frame = time().frameCount;
  const bool unchanged = lastPass.crowd == &crowd && lastPass.shield == shield &&
                         lastPass.childrenChanges == crowd.childrenChanges() &&
                         lastPass.tagChanges == scene().tagChanges();
  if (unchanged && lastPass.frame == frame) return;
  if (shield) log("shield is up: the crowd carries the shielded tag");
  if (!unchanged) {
    const std::string_view tag = shield ? tags::Shielded : tags::Companion;
    for (GameObject* m : crowd.children()) m->setTag(tag);
  }
  lastPass = {ObjectRef(&crowd), frame, shield, crowd.childrenChanges(), scene().tagChanges()};
}

// ---- set-up -----------------------------------------------------------------------------------
void SwipeDetector::bindFields(FieldBinder& f) {
  f.field("detectSwipeOnlyAfterRelease", detectSwipeOnlyAfterRelease);
  f.field("minDistanceForSwipe", minDistanceForSwipe);
}

void SwipeDetector::onCreate() { instance.claim(this); }

void SwipeDetector::onStart() { setAnimatorBool(anim::Grounded, true); }

// ---- each frame -------------------------------------------------------------------------------
void SwipeDetector::onFrame() {
  if (!groundornot) return;  // airborne: the jump alone moves this member

  platorm* arena = platorm::instance.get();
  assert(arena && "the steering needs the arena controller in the scene");
  GameObject& crowd = *arena->playerrrr;
  retagCrowd(crowd, arena->shield);

  GameObject& self = gameObject();

  if (move) {
    if (Animator* a = self.get<Animator>()) {
      if (!paramsLooked_) {
        moveSpeedParam_ = a->handle(anim::MoveSpeed);
        paramsLooked_ = true;
      }
      a->setFloat(moveSpeedParam_, 1.0f);
    }
    if (zxc) {
      if (AudioSource* runningSound = componentOf<AudioSource>(scene().mainCamera())) runningSound->play();
      zxc = false;
    }
    // A step per frame, whatever the frame time, along the member's own heading; the camera takes
    // the same step along its own. The heading is read once: the camera's step leaves it as it is.
    const Quat heading = self.rotation();
    const Vec3 step = kRunStep * turned(heading, Vec3{0.0f, 0.0f, 1.0f});
    arena->cam->translate(step, Space::Self);
    self.setPosition(self.position() + turned(heading, step));
  }

  for (const Touch& touch : input().touches) {
    if (touch.phase == TouchPhase::Began) {
      if (player* leader = player::instance.get(); leader && !leader->rigidbody())
        if (GameObject* first = crowd.child(0))
          if (player* firstPlayer = first->behaviour<player>()) leader->setRigidbody(&firstPlayer->gameObject());
      move = true;
      if (RigidBody* cameraBody = bodyOf(scene().mainCamera())) cameraBody->setKinematic(false);
      fingerUpPosition = touch.position;
      fingerDownPosition = touch.position;
    }
    if (touch.phase == TouchPhase::Moved) {
      const Vec3 p = self.position();
      self.setPosition({p.x + kSlidePerPixel * touch.deltaPosition.x, kRunHeight, p.z});
    }
    if (!detectSwipeOnlyAfterRelease && touch.phase == TouchPhase::Moved) {
      fingerDownPosition = touch.position;
      DetectSwipe();
    }
    if (touch.phase == TouchPhase::Ended) {
      GameObject* camera = scene().mainCamera();
      if (AudioSource* runningSound = componentOf<AudioSource>(camera)) runningSound->stop();
      zxc = true;
      arena->cam->translate(kReleaseNudge * self.forward(), Space::Self);
      move = false;
      self.setRotation(kIdentity);
      setAnimatorFloat(anim::MoveSpeed, 0.0f);
      if (RigidBody* cameraBody = bodyOf(camera)) cameraBody->setKinematic(true);
      fingerDownPosition = touch.position;
      DetectSwipe();
    }
  }
}

// ---- contacts ---------------------------------------------------------------------------------
void SwipeDetector::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Jump)) return;
  log("jump pad");
  if (RigidBody* body = gameObject().rigidBody())
    body->addRelativeForce(Vec3{0.0f, 1.0f, 0.25f} * 20.0f, ForceMode::Impulse);
  setAnimatorBool(anim::Grounded, false);
  groundornot = false;
  ctx().events().record("jumped", {{"z", static_cast<int>(gameObject().position().z)}});
}

void SwipeDetector::onCollisionEnter(const Collision& collision) {
  if (!collision.other || !collision.other->compareTag(tags::Ground)) return;
  groundornot = true;
  setAnimatorBool(anim::Grounded, true);
  setAnimatorFloat(anim::MoveSpeed, 0.0f);
}

// ---- swipes -----------------------------------------------------------------------------------
void SwipeDetector::DetectSwipe() {
  if (!SwipeDistanceCheckMet()) return;
  SwipeDirection direction;
  if (VerticalMovementDistance() > HorizontalMovementDistance())
    direction = fingerDownPosition.y - fingerUpPosition.y > 0.0f ? SwipeDirection::Up : SwipeDirection::Down;
  else
    direction = fingerDownPosition.x - fingerUpPosition.x > 0.0f ? SwipeDirection::Right : SwipeDirection::Left;
  SendSwipe(direction);
  fingerUpPosition = fingerDownPosition;
}

bool SwipeDetector::SwipeDistanceCheckMet() const {
  return VerticalMovementDistance() > minDistanceForSwipe || HorizontalMovementDistance() > minDistanceForSwipe;
}

float SwipeDetector::VerticalMovementDistance() const { return std::fabs(fingerDownPosition.y - fingerUpPosition.y); }

float SwipeDetector::HorizontalMovementDistance() const { return std::fabs(fingerDownPosition.x - fingerUpPosition.x); }

void SwipeDetector::SendSwipe(SwipeDirection direction) {
  OnSwipe.raise(SwipeData{fingerDownPosition, fingerUpPosition, direction});
}

// ---- helpers ----------------------------------------------------------------------------------
void SwipeDetector::setAnimatorFloat(std::string_view name, float value) const {
  animatorOf(gameObject()).setFloat(name, value);
}

void SwipeDetector::setAnimatorBool(std::string_view name, bool value) const {
  animatorOf(gameObject()).setBool(name, value);
}

}  // namespace crowdrun
