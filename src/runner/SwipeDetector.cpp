// crowd member steering: forward run, finger slide, running camera, jump pads, crowd tags, swipes
#include "runner/SwipeDetector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/tags.h"
#include "level/platorm.h"
#include "platform/object_calls.h"
#include "runner/crowdmember.h"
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
// them until some tag in the scene changes, the shield switches or a member joins the crowd (one
// leaving takes nothing from the others' tags), so a pass is redone only then: every behaviour
// sees the tags a pass per member would give, at the cost of one pass per change. The shield's
// log line is still written once a frame.
struct RetagPass {
  ObjectRef crowd;
  std::uint64_t frame = 0;
  bool shield = false;
  std::uint64_t childrenChanges = 0;
  std::size_t members = 0;
  std::uint64_t tagChanges = 0;
};
RetagPass lastPass;

// Every change of a children list counts one member joining or leaving: when the count of changes
// since the pass is the number of members gone, none joined.
bool onlyLeftSince(const RetagPass& pass, const GameObject& crowd) {
  const std::uint64_t changes = crowd.childrenChanges() - pass.childrenChanges;
  return crowd.childCount() <= pass.members && changes == pass.members - crowd.childCount();
}

RigidBody* bodyOf(const GameObject* o) { return o ? o->rigidBody() : nullptr; }

// `v` turned by `q`. Most members run unturned; for them the product gives `v` itself, bit for
// bit (its terms are all zeros, and no component of the steps turned here is a negative zero).
[[gnu::always_inline]] inline Vec3 turned(Quat q, Vec3 v) { return q == kIdentity ? v : q * v; }

// ---- the running camera's push ---------------------------------------------------------------
// Every running member pushes the running camera one step along the camera's own view. The step
// turned by the camera is the same for every member until the camera turns or the step changes,
// so it is turned once and kept. A camera at the top of the scene moves by it directly, as its
// own translate would move it.
struct CameraPush {
  Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 step{0.0f};
  Vec3 delta{0.0f};
  bool known = false;
};
CameraPush cameraPush;

// Compared bit for bit: a zero's sign counts, as it may in the product. Figure by figure in
// registers: a byte compare of copies just written to the stack waits for the writes every tick.
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(Quat a, Quat b) {
  return sameBits(a.w, b.w) && sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

// A camera under a parent moves by its own translate; kept out of line, so that the step of the
// usual camera stays in registers instead of going through memory for the call.
[[gnu::noinline, gnu::cold]] void pushParentedCamera(GameObject& camera, const Vec3& step) {
  camera.translate(step, Space::Self);
}

[[gnu::always_inline]] inline void pushCamera(GameObject& camera, Vec3 step) {
  if (camera.parent()) {
    pushParentedCamera(camera, step);
    return;
  }
  const Quat turn = camera.localRotation();
  if (!cameraPush.known || !sameBits(cameraPush.turn, turn) || !sameBits(cameraPush.step, step))
    cameraPush = {turn, step, turn * step, true};
  camera.setLocalPosition(camera.localPosition() + cameraPush.delta);
}

// ---- fetching ahead -------------------------------------------------------------------------------
// A big crowd's members lie far apart in memory, and each member's tick would wait for its
// object's state, its animator and the animator's running-speed parameter to come in. Members
// tick in the same order frame after frame, so each tick notes where those lie, and in the next
// frame each tick asks for what the members a few places on noted, so that it has come in when
// their turn comes. The notes are addresses only, never read through: a member gone since costs
// a wasted fetch, and a member ticking out of last frame's order fetches nothing.
struct TickNote {
  const void* who;
  const char* state;  // the object's own state, tag to transform
  const char* stateEnd;
  const void* animator;
  const void* speed;
};
struct TickNotes {
  std::vector<TickNote> last, now;
  const Scene* scene = nullptr;
  std::uint64_t frame = 0;
  std::size_t next = 0;  // where in `last` the next tick is expected
};
TickNotes notes;

constexpr std::size_t kFetchAhead = 8;  // members
// Members a tick may look past for its own note: those gone since last frame (a whole row knocked
// out at once leaves nine behind), or, for a member that was not there, how far it looks in vain.
constexpr std::size_t kNoteSlack = 64;

void fetchNoted(const TickNote& n) {
  crowdmember::fetch(n.state, n.stateEnd);
  if (n.animator) __builtin_prefetch(n.animator);
  if (n.speed) __builtin_prefetch(n.speed, 1);
}

// The tick of `who` (on `self`, in `scene` at `frame`): fetches ahead, then notes its own reads.
void noteTick(const Scene& scene, std::uint64_t frame, const void* who, const GameObject& self,
              const Animator* animator, Animator::Handle speed) {
  if (notes.scene != &scene || notes.frame != frame) {
    if (notes.scene == &scene)
      notes.last.swap(notes.now);
    else
      notes.last.clear();
    notes.now.clear();
    notes.scene = &scene;
    notes.frame = frame;
    notes.next = 0;
  }
  const std::vector<TickNote>& last = notes.last;
  const std::size_t end = std::min(last.size(), notes.next + kNoteSlack);
  for (std::size_t i = notes.next; i < end; ++i) {
    if (last[i].who != who) continue;
    notes.next = i + 1;
    if (i + kFetchAhead < last.size()) fetchNoted(last[i + kFetchAhead]);
    break;
  }
  const void* speedAt = nullptr;
  if (animator && speed.index >= 0 && static_cast<std::size_t>(speed.index) < animator->params.size())
    speedAt = &animator->params[static_cast<std::size_t>(speed.index)].f;
  notes.now.push_back({who, crowdmember::stateBegin(self), crowdmember::stateEnd(self), animator, speedAt});
}

}  // namespace

void SwipeDetector::retagCrowd(GameObject& crowd, bool shield) {
  const Scene& scene = gameObject().scene();
  const std::uint64_t frame = scene.ctx().time.frameCount;
  const bool unchanged = lastPass.crowd == &crowd && lastPass.shield == shield &&
                         lastPass.tagChanges == scene.tagChanges() &&
                         (lastPass.childrenChanges == crowd.childrenChanges() || onlyLeftSince(lastPass, crowd));
  if (unchanged && lastPass.frame == frame) return;
  if (shield) log("shield is up: the crowd carries the shielded tag");
  if (!unchanged) {
    const std::string_view tag = shield ? tags::Shielded : tags::Companion;
    for (GameObject* m : crowd.children()) m->setTag(tag);
  }
  lastPass = {ObjectRef(&crowd), frame, shield, crowd.childrenChanges(), crowd.childCount(), scene.tagChanges()};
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
  if (!animator_) animator_ = self.get<Animator>();  // an object keeps its components for life
  noteTick(self.scene(), self.scene().ctx().time.frameCount, this, self, animator_, moveSpeedParam_);

  if (move) {
    if (Animator* a = animator_) {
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
    pushCamera(*arena->cam, step);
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
