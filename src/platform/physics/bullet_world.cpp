// PhysicsWorld on Bullet's discrete dynamics world, single-threaded
//
// Contact reports come from the dispatcher's persistent manifolds, read after each step and
// diffed by body id (ContactTracker). Ghost objects are not used (they only see bounding boxes),
// nor the global contact callbacks (they fire per manifold point, not per pair).
//
// On the fast path (PhysicsOptions) only the dynamic bodies in motion are simulated there; the
// rest meet in a grid of our own with exact shape tests (FastContacts below), and a dynamic body
// switches between the two as it starts and stops moving, keeping its btRigidBody as its state.
//
// Bodies carry no motion state: their transform lives in the btRigidBody, so a teleport sets the
// world and interpolation transforms and Bullet infers no velocity from it. A body outside
// Bullet's world (on the fast path, or switched off) keeps where it was last put as it was given
// and hands it to its btRigidBody only when something reads it there.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <glm/common.hpp>

#include "platform/physics.h"
#include "platform/physics/contact_tracker.h"
#include "platform/physics/mover_grid.h"
#include "platform/physics/narrowphase.h"

// Builds under the address sanitizer (the test builds) check on every step that the fast path's
// copy of each body's flags is up to date; elsewhere that would cost the walk it saves.
#if defined(__SANITIZE_ADDRESS__)
#define CROWDRUN_CHECK_HOT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CROWDRUN_CHECK_HOT 1
#endif
#endif

namespace crowdrun {

namespace {

// Solid pairs count as touching within this gap; resting contacts hover around zero distance.
constexpr float kSolidContactMargin = 0.005f;
// Trigger pairs count as touching only when the shapes actually overlap.
constexpr float kTriggerContactMargin = 0.0f;

// On the fast path: a dynamic body may sink this far into static ground (the game holds the
// crowd at its height) or into another body before it counts as pushed; and a contact normal this
// close to straight up counts as ground under it. (Bullet parts bodies at any overlap; holding
// only the deeper ones to it keeps a crowd of touching members off the solver.)
constexpr float kRestingSlop = 0.01f;
constexpr float kOverlapSlop = 0.01f;
constexpr float kGroundCosine = 0.999f;
// A simulated body slower than these for this many steps in a row is at rest again.
constexpr float kRestSpeed = 0.05f, kRestSpin = 0.05f;
constexpr int kRestSteps = 4;

// Collision groups. Bullet puts kinematic bodies in its static group by default, where they never
// meet static triggers, so every body gets an explicit group and mask from this table.
enum Group : int {
  kStaticSolid = 1 << 0,
  kKinematicSolid = 1 << 1,
  kDynamicSolid = 1 << 2,
  kStaticTrigger = 1 << 3,
  kKinematicTrigger = 1 << 4,
  kDynamicTrigger = 1 << 5,
  kMovingTrigger = kKinematicTrigger | kDynamicTrigger,
  kDynamicGroups = kDynamicSolid | kDynamicTrigger,
  kAllGroups = (1 << 6) - 1,
};

// Solid-solid pairs need a dynamic body; trigger pairs need one body that is not static. On the
// fast path Bullet only sees pairs with a dynamic body in it; the others are ours.
int maskOf(int group, bool fastPath) {
  const int onlyDynamic = fastPath ? kDynamicGroups : kAllGroups;
  switch (group) {
    case kStaticSolid: return (kDynamicSolid | kMovingTrigger) & onlyDynamic;
    case kKinematicSolid: return (kDynamicSolid | kStaticTrigger | kMovingTrigger) & onlyDynamic;
    case kDynamicSolid: return kAllGroups;
    case kStaticTrigger: return (kKinematicSolid | kDynamicSolid | kMovingTrigger) & onlyDynamic;
    case kKinematicTrigger: return kAllGroups & onlyDynamic;
    case kDynamicTrigger: return kAllGroups;
    default: assert(false && "unknown collision group"); return 0;
  }
}

btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btQuaternion toBt(glm::quat q) {
  btQuaternion r(q.x, q.y, q.z, q.w);
  const btScalar len = r.length();
  assert(len > btScalar(1e-6) && "rotation must be a non-zero quaternion");
  return len > btScalar(1e-6) ? r / len : btQuaternion::getIdentity();
}

glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

btTransform transformOf(glm::vec3 position, glm::quat rotation) { return btTransform(toBt(rotation), toBt(position)); }

std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      assert(s.halfExtents.x > 0.0f && s.halfExtents.y > 0.0f && s.halfExtents.z > 0.0f &&
             "box half extents must be positive");
      return std::make_unique<btBoxShape>(toBt(glm::max(s.halfExtents, glm::vec3(1e-4f))));
    case ShapeKind::Sphere:
      assert(s.radius > 0.0f && "sphere radius must be positive");
      return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
    case ShapeKind::Capsule: {
      assert(s.radius > 0.0f && "capsule radius must be positive");
      assert(s.height >= 2.0f * s.radius && "capsule height includes both caps, so it is at least 2 * radius");
      const float radius = std::max(s.radius, 1e-4f);
      // Bullet measures only the cylinder between the caps.
      return std::make_unique<btCapsuleShape>(radius, std::max(s.height - 2.0f * radius, 0.0f));
    }
  }
  assert(false && "unknown shape kind");
  return std::make_unique<btSphereShape>(0.5f);
}

struct Body {
  BodyId id = 0;
  BodyDesc desc;
  bool kinematicNow = false;
  bool enabled = true;
  bool restarted = false;      // switched off since the last step
  bool awakeForAStep = false;  // a static body teleported or switched on since the last step
  // Fast path: `fast` marks a dynamic body answered by our own tests, outside Bullet's world.
  bool inBullet = false;
  bool fast = false;
  bool needsBullet = false;  // given motion or pushed: goes to Bullet at the next step
  int restingSteps = 0;      // simulated and at rest this many steps in a row
  std::size_t slot = 0;      // in Impl::list and Impl::hot
  physics_detail::PlacedShape placed;
  physics_detail::Aabb bounds;
  btVector3 inertia{0, 0, 0};
  // Declared before the rigid body, which refers to them, so they outlive it.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCompoundShape> offsetShape;  // when the shape sits off the body's origin
  std::unique_ptr<btRigidBody> rigid;

  BodyKind currentKind() const {
    if (desc.kind == BodyKind::Static) return BodyKind::Static;
    return kinematicNow ? BodyKind::Kinematic : BodyKind::Dynamic;
  }
  bool dynamicNow() const { return currentKind() == BodyKind::Dynamic; }

  int group() const {
    const BodyKind k = currentKind();
    if (desc.trigger)
      return k == BodyKind::Static ? kStaticTrigger : k == BodyKind::Kinematic ? kKinematicTrigger : kDynamicTrigger;
    switch (k) {
      case BodyKind::Static: return kStaticSolid;
      case BodyKind::Kinematic: return kKinematicSolid;
      case BodyKind::Dynamic: return kDynamicSolid;
    }
    return kStaticSolid;
  }
};

// Where the game last put a body outside Bullet's world while its btRigidBody is behind, and what
// the fast path reads of a body every step: kept side by side in the order of Impl::list, so that
// teleports and the step run through memory in order instead of visiting every body. Impl::sync
// copies the flags from the body whenever they change.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool pending = false;  // position and rotation are newer than the btRigidBody's
  bool inBullet = false;
};
struct Hot {
  BodyId id = 0;
  bool asks = false;    // enabled and kinematic, or a dynamic body on our path: its pairs are ours
  bool solved = false;  // enabled and a dynamic body in Bullet's world
  BodyKind kind = BodyKind::Static;
  bool trigger = false, restarted = false, needsBullet = false;
  bool gravity = true, freezeRotation = false;
  ShapeDesc shape;
  bool operator==(const Hot&) const = default;
};

Body* bodyOf(const btCollisionObject* o) { return static_cast<Body*>(o->getUserPointer()); }

bool reported(BodyKind x, bool xTrigger, BodyKind y, bool yTrigger) {
  if (xTrigger || yTrigger) return !(x == BodyKind::Static && y == BodyKind::Static);
  return x == BodyKind::Dynamic || y == BodyKind::Dynamic;
}

// Mass 0 makes Bullet flag the body static; a kinematic body must carry the kinematic flag only,
// or Bullet files it with the static bodies and lets it fall asleep.
void makeKinematic(btRigidBody& rb) {
  rb.setMassProps(0, btVector3(0, 0, 0));
  rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                       btCollisionObject::CF_KINEMATIC_OBJECT);
  rb.updateInertiaTensor();
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.forceActivationState(DISABLE_DEACTIVATION);
}

void makeDynamic(btRigidBody& rb, float mass, const btVector3& inertia) {
  rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  rb.setMassProps(mass, inertia);
  rb.updateInertiaTensor();
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  rb.forceActivationState(ACTIVE_TAG);
  rb.setDeactivationTime(0);
}

// The nearest hit that is neither a trigger nor the ignored body. Switched-off bodies are not in
// the world, so the ray never meets them.
struct NearestSolidRay : btCollisionWorld::ClosestRayResultCallback {
  NearestSolidRay(const btVector3& from, const btVector3& to, const btCollisionObject* ignoreObject)
      : ClosestRayResultCallback(from, to), ignore(ignoreObject) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != ignore && o->hasContactResponse();
  }
  const btCollisionObject* ignore;
};

// Builds the Bullet side of `body` from `desc`; the body is not in the world yet.
void buildBody(Body& body, const BodyDesc& desc, glm::vec3 position, glm::quat rotation) {
  body.desc = desc;
  body.kinematicNow = desc.kind == BodyKind::Kinematic;
  body.inertia = btVector3(0, 0, 0);
  body.rigid.reset();
  body.offsetShape.reset();
  body.shape = makeShape(desc.shape);

  btCollisionShape* shape = body.shape.get();
  if (desc.shape.centre != glm::vec3(0.0f)) {
    body.offsetShape = std::make_unique<btCompoundShape>(false, 1);
    body.offsetShape->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(desc.shape.centre)), shape);
    shape = body.offsetShape.get();
  }

  const bool movable = desc.kind != BodyKind::Static;
  assert((!movable || desc.mass > 0.0f) && "a dynamic or kinematic body needs a positive mass");
  const float mass = movable ? std::max(desc.mass, 1e-3f) : 0.0f;
  if (movable && !desc.freezeRotation) shape->calculateLocalInertia(mass, body.inertia);

  btRigidBody::btRigidBodyConstructionInfo info(desc.kind == BodyKind::Dynamic ? mass : 0.0f, nullptr, shape,
                                                desc.kind == BodyKind::Dynamic ? body.inertia : btVector3(0, 0, 0));
  info.m_startWorldTransform = transformOf(position, rotation);
  info.m_friction = desc.friction;
  info.m_restitution = desc.restitution;
  info.m_linearDamping = desc.linearDamping;
  info.m_angularDamping = desc.angularDamping;
  body.rigid = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *body.rigid;
  rb.setUserPointer(&body);
  if (desc.trigger) rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (desc.freezeRotation) rb.setAngularFactor(0);
  if (!desc.gravity) {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  if (desc.kind == BodyKind::Kinematic) makeKinematic(rb);
}

// Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, laid out for
// every world made, which is every scene; a scene of ours keeps far fewer pairs in Bullet at once,
// and a pool that runs full takes the rest from the heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

}  // namespace

struct PhysicsWorld::Impl {
  // Bullet's pieces, in construction order. The world is declared last so it is destroyed first,
  // while the bodies it still holds are alive.
  btDefaultCollisionConfiguration configuration{poolSizes()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unordered_map<BodyId, std::unique_ptr<Body>> bodies;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  PhysicsOptions options;
  BodyId lastId = 0;
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  std::vector<BodyId> restartedIds;   // bodies with `restarted` set
  std::vector<BodyId> wakingStatics;  // bodies with `awakeForAStep` set
  bool aabbsStale = false;            // a moving body was teleported since the last step
  physics_detail::ContactTracker tracker;
  std::vector<ContactEvent> events;
  std::vector<BodyId> moved;

  // The fast path's state: every body in a list (in the order added, the last moved into a
  // removed one's place), the enabled static bodies (placed again when one changes) and the
  // moving ones' grid (rebuilt every step), and the step's scratch lists.
  std::vector<Body*> list;
  std::vector<Pose> poses;  // list's bodies, slot for slot
  std::vector<Hot> hot;     // the same
  static constexpr std::uint32_t kNoSlot = 0xffffffffu;
  std::vector<std::uint32_t> slotOf;  // indexed by id, kNoSlot once removed
  std::vector<Body*> statics;
  // Cells a unit wide: about one crowd member each (they stand a unit apart), so a member's box
  // is tested against a handful of neighbours; bigger bodies are the grid's wide items.
  physics_detail::MoverGrid movers{1.0f};
  bool staticsStale = true;
  glm::vec3 up{0.0f, 1.0f, 0.0f};  // against gravity, this step
  // A body as the step's tests read it: its shape in the world and what decides its pairs, for
  // the bodies that ask kept side by side, so that the tests run through memory in order. The
  // shapes are in a list of their own, so that the walks over the findings stay short.
  struct Placed {
    const physics_detail::PlacedShape* shape = nullptr;
    Body* body = nullptr;
    BodyId id = 0;
    BodyKind kind = BodyKind::Static;
    bool trigger = false, restarted = false;
    // A fast body's: whether it falls when nothing holds it, and would tip over on flat ground;
    // this step's findings; and whether it goes to Bullet.
    bool falls = false, tips = false;
    bool supported = false, pushed = false;
    bool needsBullet = false, toBullet = false;
  };
  std::vector<Placed> askers;                            // kinematic and fast dynamic bodies, this step
  std::vector<physics_detail::PlacedShape> askerShapes;  // theirs, in the same order
  std::vector<Body*> solved;                             // dynamic bodies in Bullet, this step
  std::vector<Body*> coasting;                           // those of them that move on their own, outside Bullet's world
  std::vector<physics_detail::Aabb> sweptBoxes;          // of the solved bodies, this step
  static constexpr std::uint32_t kNotAsker = 0xffffffffu;
  struct Found {
    BodyId a = 0, b = 0;
    bool trigger = false, restarted = false;
    physics_detail::ShapeContact contact;
  };
  // The askers of each pair handed to the tracker before the step (x << 32 | y; y is kNotAsker
  // for a static body), to take back the pairs of bodies that then go to Bullet.
  std::vector<std::uint64_t> foundBy;
  static std::uint64_t askersOf(std::uint32_t x, std::uint32_t y) { return std::uint64_t(x) << 32 | y; }
  void touch(const Found& f) {
    tracker.touch(f.a, f.b, f.trigger, f.restarted, f.contact.distance, f.contact.normal, f.contact.point);
  }

  explicit Impl(PhysicsOptions o) : options(o) {
    world.setGravity(toBt(gravity));
    // Static bounding boxes are refreshed when a static body is teleported, not every step.
    world.setForceUpdateAllAabbs(false);
  }

  std::uint32_t slotOfId(BodyId id) const { return id < slotOf.size() ? slotOf[id] : kNoSlot; }
  Body* lookup(BodyId id) const {
    const std::uint32_t s = slotOfId(id);
    return s == kNoSlot ? nullptr : list[s];
  }
  Body* find(BodyId id) const {
    Body* b = lookup(id);
    assert(b != nullptr && "unknown or removed body id");
    return b;
  }

  // Where an enabled body belongs: Bullet's world, unless it is a dynamic body on our path.
  bool belongsInBullet(const Body& b) const { return !(b.fast && b.dynamicNow()); }

  // The body's flags as the step reads them.
  static Hot hotOf(const Body& b) {
    Hot h;
    h.id = b.id;
    h.kind = b.currentKind();
    h.asks = b.enabled && h.kind != BodyKind::Static && !(h.kind == BodyKind::Dynamic && !b.fast);
    h.solved = b.enabled && h.kind == BodyKind::Dynamic && !b.fast;
    h.trigger = b.desc.trigger;
    h.restarted = b.restarted;
    h.needsBullet = b.needsBullet;
    h.gravity = b.desc.gravity;
    h.freezeRotation = b.desc.freezeRotation;
    h.shape = b.desc.shape;
    return h;
  }
  // After every change of them.
  void sync(const Body& b) {
    hot[b.slot] = hotOf(b);
    poses[b.slot].inBullet = b.inBullet;
  }
  bool inSync(const Body& b) const { return hot[b.slot] == hotOf(b) && poses[b.slot].inBullet == b.inBullet; }

  // The body's btRigidBody brought up to where the game last put it.
  void commit(Body& b) {
    Pose& p = poses[b.slot];
    if (!p.pending) return;
    btRigidBody& rb = *b.rigid;
    const btTransform t = transformOf(p.position, p.rotation);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.activate();
    p.pending = false;
  }

  void attach(Body& b) {
    if (b.inBullet) return;
    commit(b);
    world.addRigidBody(b.rigid.get(), b.group(), maskOf(b.group(), options.fastPath));
    b.inBullet = true;
    sync(b);
  }
  void detach(Body& b) {
    if (!b.inBullet) return;
    world.removeRigidBody(b.rigid.get());
    b.inBullet = false;
    sync(b);
  }
  void addToWorld(Body& b) {
    if (belongsInBullet(b)) attach(b);
    if (b.currentKind() == BodyKind::Static) staticsStale = true;
  }
  void leaveWorld(Body& b) {
    if (b.inBullet) {
      wakePartnersBeforeLeaving(b);
      detach(b);
    }
    if (b.currentKind() == BodyKind::Static) staticsStale = true;
  }

  // A dynamic body new to the world, rebuilt or turned dynamic starts on our path when there is
  // one; the next step sends it to Bullet if it does not rest.
  void startDynamic(Body& b) {
    b.fast = options.fastPath && b.dynamicNow();
    b.needsBullet = false;
    b.restingSteps = 0;
    sync(b);
  }

  // Given motion: from now on Bullet moves it, from where it is, at rest.
  void handToBullet(Body& b) {
    b.restingSteps = 0;
    if (!b.fast) return;
    b.fast = false;
    b.needsBullet = false;
    sync(b);
    if (b.enabled) attach(b);
    b.rigid->activate(true);
  }

  // Wakes dynamic bodies touching `o`, which is about to leave the world: a sleeping body would
  // otherwise keep floating where its support used to be.
  void wakePartnersOf(const btCollisionObject* o) {
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      if (m->getBody0() == o) m->getBody1()->activate();
      if (m->getBody1() == o) m->getBody0()->activate();
    }
  }

  void wakePartnersOfTeleportedStatics() {
    if (wakingStatics.empty()) return;
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const Body* b0 = bodyOf(m->getBody0());
      const Body* b1 = bodyOf(m->getBody1());
      if (b0->awakeForAStep && !b0->desc.trigger) m->getBody1()->activate();
      if (b1->awakeForAStep && !b1->desc.trigger) m->getBody0()->activate();
    }
  }

  // Static bodies sleep, and two sleeping bodies are never tested against each other: a static
  // body that moved or came back stays awake for a step so it meets whatever sleeps where it is.
  void keepAwakeForAStep(Body& b) {
    b.rigid->forceActivationState(ACTIVE_TAG);
    if (!b.awakeForAStep) {
      b.awakeForAStep = true;
      wakingStatics.push_back(b.id);
    }
  }

  // A persistent manifold keeps old points while the shapes slide along the contact normal, so a
  // body passing straight through a trigger would still "overlap" it through a point left behind
  // at the far side. Trigger manifolds drive no solver, so they start every step empty and hold
  // only what this step finds. Pairs where both bodies sleep are not tested again by Bullet and
  // keep their points, which still hold since neither has moved.
  void clearTriggerManifolds() {
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      if (!bodyOf(m->getBody0())->desc.trigger && !bodyOf(m->getBody1())->desc.trigger) continue;
      if (m->getBody0()->isActive() || m->getBody1()->isActive()) m->clearManifold();
    }
  }

  // Needed before removing a body: kinematic bodies keep their neighbours awake anyway, and
  // triggers hold nothing up.
  void wakePartnersBeforeLeaving(const Body& b) {
    if (b.desc.trigger || b.currentKind() == BodyKind::Kinematic) return;
    wakePartnersOf(b.rigid.get());
  }

  void collectBulletContacts() {
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      const Body* b0 = bodyOf(m->getBody0());
      const Body* b1 = bodyOf(m->getBody1());
      if (!reported(b0->currentKind(), b0->desc.trigger, b1->currentKind(), b1->desc.trigger)) continue;
      const bool trigger = b0->desc.trigger || b1->desc.trigger;
      const float margin = trigger ? kTriggerContactMargin : kSolidContactMargin;
      int deepest = -1;
      for (int p = 0; p < points; ++p) {
        const float d = m->getContactPoint(p).getDistance();
        if (d <= margin && (deepest < 0 || d < m->getContactPoint(deepest).getDistance())) deepest = p;
      }
      if (deepest < 0) continue;
      const btManifoldPoint& pt = m->getContactPoint(deepest);
      // The manifold's (unit) normal points from its body1 towards its body0.
      const glm::vec3 normal = toGlm(pt.m_normalWorldOnB);
      const glm::vec3 point = toGlm((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * btScalar(0.5));
      tracker.touch(b0->id, b1->id, trigger, b0->restarted || b1->restarted, pt.getDistance(), normal, point);
    }
  }

  void afterStep() {
    for (BodyId id : wakingStatics) {
      Body* b = lookup(id);
      if (b == nullptr) continue;
      b->awakeForAStep = false;
      if (b->currentKind() == BodyKind::Static) b->rigid->forceActivationState(ISLAND_SLEEPING);
    }
    wakingStatics.clear();
    for (BodyId id : restartedIds) {
      if (Body* b = lookup(id)) {
        b->restarted = false;
        sync(*b);
      }
    }
    restartedIds.clear();
  }

  void bulletStep(float dt) {
    wakePartnersOfTeleportedStatics();
    clearTriggerManifolds();
    // maxSubSteps = 0: exactly one step of dt, no interpolation.
    world.stepSimulation(dt, 0);
    aabbsStale = false;
  }

  // ---- bodies Bullet moves, and those that coast on their own ----
  //
  // A body Bullet moves with nothing near it (a cannon ball on its way, far from the track) has
  // no contact to solve: a step of Bullet's only moves it along. Such a body leaves Bullet's
  // world while it is alone and takes the same step here, through the same calls on its
  // btRigidBody in the same order as the world's step makes them, so it ends where Bullet would
  // have put it, bit for bit (the solver's write-back of the velocity is made here every step;
  // where Bullet leaves it out, that changes at most the sign of a zero); it goes back to Bullet
  // as soon as anything comes within reach or it is given a force or a spin. A step in which
  // every such body coasts leaves Bullet's world unstepped.

  // Clear of everything at the start of the step and at its end, by this much.
  static constexpr float kCoastClearance = 0.25f;

  // Whether a body's step in Bullet would be a free flight: no force or torque waiting, no spin
  // (so no gyroscopic term), moving fast enough that it cannot fall asleep, and no gyroscopic
  // mode but the default one.
  static bool flies(const btRigidBody& rb) {
    const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD;
    if ((rb.getFlags() & gyroscopic) != 0) return false;
    if (rb.getActivationState() != ACTIVE_TAG || rb.getInvMass() == btScalar(0)) return false;
    if (!rb.getTotalForce().isZero() || !rb.getTotalTorque().isZero() || !rb.getAngularVelocity().isZero())
      return false;
    if (!(rb.getFlags() & BT_DISABLE_WORLD_GRAVITY) || !rb.getGravity().isZero()) return false;
    const btScalar sleeping = 4 * rb.getLinearSleepingThreshold();
    return rb.getLinearVelocity().length2() > sleeping * sleeping;
  }

  // The box a body covers through this step, with room to spare (Bullet's box of its shape).
  static physics_detail::Aabb sweptBox(const btRigidBody& rb, float dt) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(rb.getWorldTransform(), lo, hi);
    const glm::vec3 travel = toGlm(rb.getLinearVelocity()) * dt;
    return {toGlm(lo) + glm::min(travel, glm::vec3(0.0f)) - glm::vec3(kCoastClearance),
            toGlm(hi) + glm::max(travel, glm::vec3(0.0f)) + glm::vec3(kCoastClearance)};
  }

  // Whether solved[i] meets nothing this step: no other body Bullet moves, no body on our path,
  // no static body.
  bool alone(std::size_t i) {
    const physics_detail::Aabb& box = sweptBoxes[i];
    for (std::size_t j = 0; j < sweptBoxes.size(); ++j)
      if (j != i && physics_detail::overlaps(box, sweptBoxes[j], 0.0f)) return false;
    for (const Body* st : statics)
      if (physics_detail::overlaps(box, st->bounds, 0.0f)) return false;
    bool near = false;
    if (!movers.empty() && physics_detail::overlaps(box, movers.bounds(), 0.0f))
      movers.query(box, [&](std::uint32_t) { near = true; });
    return !near;
  }

  // Bullet's step for the bodies that stay in its world; the others coast.
  void stepSolved(float dt) {
    coasting.clear();
    sweptBoxes.clear();
    bool anyFlies = false;
    for (Body* b : solved) {
      commit(*b);
      anyFlies = anyFlies || (!b->desc.trigger && flies(*b->rigid));
    }
    if (anyFlies)
      for (Body* b : solved) sweptBoxes.push_back(sweptBox(*b->rigid, dt));
    for (std::size_t i = 0; i < solved.size(); ++i) {
      Body& b = *solved[i];
      if (anyFlies && !b.desc.trigger && flies(*b.rigid) && alone(i)) {
        if (b.inBullet) {
          wakePartnersBeforeLeaving(b);
          detach(b);
        }
        coasting.push_back(&b);
      } else {
        attach(b);
      }
    }
    if (coasting.size() < solved.size()) bulletStep(dt);
    for (Body* b : coasting) coast(*b->rigid, dt);
  }

  // One step of btDiscreteDynamicsWorld::stepSimulation(dt, 0) for a body that meets nothing,
  // call for call, less the calls that change nothing for a body that flies.
  static void coast(btRigidBody& rb, btScalar dt) {
    rb.applyGravity();
    // Before the collisions: damping. It scales the velocities by a power of one less the
    // damping, and the spin is none; our bodies have no additional damping. (The place predicted
    // for the broadphase, in the interpolation transform, is written over by the move below
    // before anything reads it.)
    if (rb.getLinearDamping() != btScalar(0))
      rb.setLinearVelocity(rb.getLinearVelocity() * btPow(btScalar(1) - rb.getLinearDamping(), dt));
    // The solver, with no constraint on the body: the velocities it writes back.
    const btVector3 forceImpulse = rb.getTotalForce() * rb.getInvMass() * dt;
    btVector3 torqueImpulse = rb.getTotalTorque() * rb.getInvInertiaTensorWorld() * dt;
    // (The gyroscopic term of a body that does not spin is zero, and adding a zero to the
    // velocity below gives what adding it would.)
    if ((rb.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) && !rb.getAngularVelocity().isZero())
      torqueImpulse += rb.computeGyroscopicImpulseImplicit_Body(dt);
    const btVector3 noChange(0, 0, 0);
    rb.setLinearVelocity(rb.getLinearVelocity() + noChange + forceImpulse);
    rb.setAngularVelocity(rb.getAngularVelocity() + noChange + torqueImpulse);
    // The move.
    rb.setHitFraction(1);
    btTransform next;
    rb.predictIntegratedTransform(dt, next);
    rb.proceedToTransform(next);
    // Its activation, then the forces cleared.
    rb.updateDeactivation(dt);
    if (rb.wantsSleeping()) {
      if (rb.getActivationState() == ACTIVE_TAG) rb.setActivationState(WANTS_DEACTIVATION);
    } else if (rb.getActivationState() != DISABLE_DEACTIVATION) {
      rb.setActivationState(ACTIVE_TAG);
    }
    rb.clearForces();
  }

  // ---- the fast path ----

  physics_detail::PlacedShape placeOf(const Body& b) const {
    const Pose& p = poses[b.slot];
    if (p.pending) return physics_detail::place(b.desc.shape, p.position, p.rotation);
    const btTransform& t = b.rigid->getWorldTransform();
    return physics_detail::place(b.desc.shape, toGlm(t.getOrigin()), rotationOf(t.getBasis()));
  }
  // What Bullet reads off a basis, without its square root and division for an unturned one
  // (most bodies): with ones down the diagonal, it takes the root of 4 and gives the differences
  // across the diagonal halved twice, so (0, 0, 0, 1) exactly when those are +0.
  static glm::quat rotationOf(const btMatrix3x3& m) {
    auto plusZero = [](btScalar v) { return std::bit_cast<std::uint32_t>(v) == 0u; };
    const bool unturned = m[0].x() == btScalar(1) && m[1].y() == btScalar(1) && m[2].z() == btScalar(1) &&
                          plusZero(m[2].y() - m[1].z()) && plusZero(m[0].z() - m[2].x()) &&
                          plusZero(m[1].x() - m[0].y());
    if (!unturned) {
      btQuaternion q;
      m.getRotation(q);
      return toGlm(q);
    }
#ifdef CROWDRUN_CHECK_HOT
    btQuaternion q;
    m.getRotation(q);
    assert(q.w() == btScalar(1) && plusZero(q.x()) && plusZero(q.y()) && plusZero(q.z()) &&
           "an unturned basis reads as the unit quaternion");
#endif
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  // Room for the solid margin, so that boxes meeting in the grid cover every pair in reach.
  static physics_detail::Aabb boundsOf(const physics_detail::PlacedShape& shape) {
    physics_detail::Aabb box = physics_detail::boundsOf(shape);
    box.lo -= glm::vec3(kSolidContactMargin);
    box.hi += glm::vec3(kSolidContactMargin);
    return box;
  }
  void placeFromRigid(Body& b) const {
    b.placed = placeOf(b);
    b.bounds = boundsOf(b.placed);
  }
  static Placed placedOf(Body& b, const physics_detail::PlacedShape& shape) {
    Placed p;
    p.shape = &shape;
    p.body = &b;
    p.id = b.id;
    p.kind = b.currentKind();
    p.trigger = b.desc.trigger;
    p.restarted = b.restarted;
    return p;
  }

  void refreshStatics() {
    if (!staticsStale) return;
    statics.clear();
    for (Body* b : list) {
      if (!b->enabled || b->currentKind() != BodyKind::Static) continue;
      placeFromRigid(*b);
      statics.push_back(b);
    }
    staticsStale = false;
  }

  // A body that would not stay put under gravity on flat ground: one free to turn that stands
  // neither on a box's face nor upright on a capsule's end.
  bool tips(const Hot& b, const physics_detail::PlacedShape& placed) const {
    if (b.freezeRotation || b.shape.kind == ShapeKind::Sphere) return false;
    auto upright = [&](int axis) { return std::abs(glm::dot(placed.axes[axis], up)) >= 0.9999f; };
    if (b.shape.kind == ShapeKind::Capsule) return !upright(1);
    return !(upright(0) || upright(1) || upright(2));
  }

  // One pair's test; what a touching solid pair means for the resting of its dynamic bodies.
  bool test(Placed& x, Placed& y, Found& out) {
    if (!reported(x.kind, x.trigger, y.kind, y.trigger)) return false;
    const bool trigger = x.trigger || y.trigger;
    const float margin = trigger ? kTriggerContactMargin : kSolidContactMargin;
    const physics_detail::ShapeContact c = physics_detail::contact(*x.shape, *y.shape);
    if (!(c.distance <= margin)) return false;
    out.a = x.id;
    out.b = y.id;
    out.trigger = trigger;
    out.restarted = x.restarted || y.restarted;
    out.contact = c;
    if (!trigger) {
      auto rest = [&](Placed& self, const Placed& other, glm::vec3 normalToSelf) {
        if (self.kind != BodyKind::Dynamic) return;
        // Bullet's solver parts two dynamic bodies at any overlap; the ground holds a body the
        // game keeps at its height within the slop.
        if (c.distance < (other.kind == BodyKind::Static ? -kRestingSlop : -kOverlapSlop)) {
          self.pushed = true;
        } else if (other.kind != BodyKind::Dynamic && glm::dot(normalToSelf, up) >= kGroundCosine) {
          self.supported = true;
        }
      };
      rest(x, y, c.normal);
      rest(y, x, -c.normal);
    }
    return true;
  }

  void stepFast(float dt) {
    refreshStatics();
    up = glm::dot(gravity, gravity) > 0.0f ? -glm::normalize(gravity) : glm::vec3(0, 1, 0);

    // The bodies that ask: kinematic ones and fast dynamic ones, which keep still through the
    // step, so their pairs are found before it.
    movers.clear();
    askers.clear();
    askerShapes.clear();
    // Room for every body, so that the askers' shapes stay where they are through the step.
    askerShapes.reserve(list.size());
    bool anySolved = false;  // a dynamic body in Bullet
    const bool gravityOn = glm::dot(gravity, gravity) > 0.0f;
    for (std::size_t slot = 0, n = list.size(); slot < n; ++slot) {
      const Hot& h = hot[slot];
#ifdef CROWDRUN_CHECK_HOT
      assert(inSync(*list[slot]) && "a body's flags changed without Impl::sync");
#endif
      if (!h.asks) {
        anySolved = anySolved || h.solved;
        continue;
      }
      const physics_detail::PlacedShape& shape = askerShapes.emplace_back(
          poses[slot].pending ? physics_detail::place(h.shape, poses[slot].position, poses[slot].rotation)
                              : placeOf(*list[slot]));
      movers.add(boundsOf(shape), static_cast<std::uint32_t>(askers.size()));
      Placed& q = askers.emplace_back();
      q.shape = &shape;
      q.body = list[slot];
      q.id = h.id;
      q.kind = h.kind;
      q.trigger = h.trigger;
      q.restarted = h.restarted;
      if (q.kind == BodyKind::Dynamic) {
        q.falls = h.gravity && gravityOn;
        q.tips = q.falls && tips(h, shape);
        q.needsBullet = h.needsBullet;
      }
    }
    movers.build();
    tracker.begin();
    foundBy.clear();
    Found f;
    // Each pair from its lower id, as the full solver's reports have them.
    movers.pairs([&](std::uint32_t i, std::uint32_t j) {
      if (askers[i].id > askers[j].id) std::swap(i, j);
      if (!test(askers[i], askers[j], f)) return;
      touch(f);
      foundBy.push_back(askersOf(i, j));
    });
    if (!movers.empty())
      for (Body* s : statics) {
        if (!physics_detail::overlaps(s->bounds, movers.bounds(), 0.0f)) continue;
        Placed sp = placedOf(*s, s->placed);
        movers.query(s->bounds, [&](std::uint32_t i) {
          if (!test(askers[i], sp, f)) return;
          touch(f);
          foundBy.push_back(askersOf(i, kNotAsker));
        });
      }

    // Fast bodies within reach of a solid body Bullet moves go to Bullet with it, so the two
    // push each other as they would there.
    if (anySolved)
      for (std::size_t slot = 0, n = list.size(); slot < n; ++slot) {
        if (!hot[slot].solved || hot[slot].trigger) continue;
        Body* b = list[slot];
        placeFromRigid(*b);
        const btVector3& v = b->rigid->getLinearVelocity();
        const float reach = (v.length() + glm::length(gravity) * dt) * dt + 2.0f * kSolidContactMargin;
        physics_detail::Aabb swept = b->bounds;
        swept.lo -= glm::vec3(reach);
        swept.hi += glm::vec3(reach);
        movers.query(swept, [&](std::uint32_t i) {
          if (askers[i].kind == BodyKind::Dynamic && !askers[i].trigger) askers[i].needsBullet = true;
        });
      }

    // Fast bodies that will not keep still this step go to Bullet, from where they are.
    bool anyToBullet = false;
    for (Placed& q : askers) {
      if (q.kind != BodyKind::Dynamic) continue;  // the others are kinematic
      if (q.needsBullet || q.pushed || (q.falls && (!q.supported || q.tips))) {
        handToBullet(*q.body);
        q.toBullet = true;
        anySolved = true;
        anyToBullet = true;
      }
    }
    // Pairs with a body that has just gone to Bullet are found again below or by Bullet.
    if (anyToBullet)
      tracker.retain([&](std::size_t k) {
        const std::uint32_t x = static_cast<std::uint32_t>(foundBy[k] >> 32);
        const std::uint32_t y = static_cast<std::uint32_t>(foundBy[k] & 0xffffffffu);
        return !askers[x].toBullet && (y == kNotAsker || !askers[y].toBullet);
      });

    solved.clear();
    if (anySolved)
      for (std::size_t slot = 0, n = list.size(); slot < n; ++slot)
        if (hot[slot].solved) solved.push_back(list[slot]);
    if (!solved.empty()) stepSolved(dt);

    if (!solved.empty()) collectBulletContacts();
    // Bullet's bodies against ours: Bullet knows the static and kinematic ones, not the fast ones.
    for (Body* s : solved) {
      placeFromRigid(*s);
      Placed sp = placedOf(*s, s->placed);
      movers.query(s->bounds, [&](std::uint32_t i) {
        Placed& m = askers[i];
        if (m.kind != BodyKind::Dynamic || m.toBullet) return;
        if (!test(sp, m, f)) return;
        // Bullet would have pushed it: from the next step on, it moves with Bullet's bodies.
        if (!f.trigger && f.contact.distance < -kOverlapSlop) {
          m.body->needsBullet = true;
          sync(*m.body);
        }
        touch(f);
      });
    }
    tracker.finish(events);
    // Bullet's bodies at rest come back to our path; the next step sends them back if they fall.
    for (Body* s : solved) {
      const bool still = s->rigid->getLinearVelocity().length2() < kRestSpeed * kRestSpeed &&
                         s->rigid->getAngularVelocity().length2() < kRestSpin * kRestSpin;
      s->restingSteps = still ? s->restingSteps + 1 : 0;
      if (s->restingSteps < kRestSteps) continue;
      wakePartnersBeforeLeaving(*s);
      detach(*s);
      s->fast = true;
      sync(*s);
      s->restingSteps = 0;
      s->rigid->setLinearVelocity(btVector3(0, 0, 0));
      s->rigid->setAngularVelocity(btVector3(0, 0, 0));
      s->rigid->clearForces();
    }
  }
};

PhysicsOptions PhysicsOptions::fromEnvironment() {
  PhysicsOptions o;
  const char* v = std::getenv("CROWDRUN_PHYSICS");
  if (v != nullptr && std::strcmp(v, "plain") == 0) o.fastPath = false;
  return o;
}

PhysicsWorld::PhysicsWorld() : PhysicsWorld(PhysicsOptions::fromEnvironment()) {}
PhysicsWorld::PhysicsWorld(PhysicsOptions options) : impl_(std::make_unique<Impl>(options)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsOptions PhysicsWorld::options() const { return impl_->options; }

std::size_t PhysicsWorld::solvedBodyCount() const {
  std::size_t n = 0;
  for (const Body* b : impl_->list)
    if (b->enabled && b->dynamicNow() && !b->fast) ++n;
  return n;
}

BodyId PhysicsWorld::add(const BodyDesc& desc, glm::vec3 position, glm::quat rotation) {
  Impl& w = *impl_;
  auto body = std::make_unique<Body>();
  body->id = ++w.lastId;
  const BodyId id = body->id;
  body->slot = w.list.size();
  w.list.push_back(body.get());
  w.poses.emplace_back();
  w.hot.emplace_back();
  if (w.slotOf.size() <= id) w.slotOf.resize(id + 1, Impl::kNoSlot);
  w.slotOf[id] = static_cast<std::uint32_t>(body->slot);
  buildBody(*body, desc, position, rotation);
  w.startDynamic(*body);
  w.addToWorld(*body);
  w.bodies.emplace(id, std::move(body));
  return id;
}

void PhysicsWorld::rebuild(BodyId id, const BodyDesc& desc, glm::vec3 position, glm::quat rotation) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr) return;
  if (b->enabled) w.leaveWorld(*b);
  // Same id, not restarted: the tracker carries its pairs on, so an overlap that lasts is a stay.
  buildBody(*b, desc, position, rotation);
  w.poses[b->slot].pending = false;
  w.startDynamic(*b);
  if (b->enabled) {
    w.addToWorld(*b);
    if (b->currentKind() == BodyKind::Static) w.keepAwakeForAStep(*b);
  }
}

void PhysicsWorld::remove(BodyId id) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr) return;
  if (b->enabled) w.leaveWorld(*b);
  // Its manifolds are gone with it, so its pairs end at the next step.
  w.list[b->slot] = w.list.back();
  w.poses[b->slot] = w.poses.back();
  w.hot[b->slot] = w.hot.back();
  w.list[b->slot]->slot = b->slot;
  w.slotOf[w.list[b->slot]->id] = static_cast<std::uint32_t>(b->slot);
  w.list.pop_back();
  w.poses.pop_back();
  w.hot.pop_back();
  w.slotOf[id] = Impl::kNoSlot;
  w.bodies.erase(id);
}

bool PhysicsWorld::contains(BodyId id) const { return impl_->lookup(id) != nullptr; }

std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr || b->enabled == enabled) return;
  b->enabled = enabled;
  w.sync(*b);
  if (enabled) {
    w.addToWorld(*b);
    b->rigid->activate();
    if (b->currentKind() == BodyKind::Static) w.keepAwakeForAStep(*b);
  } else {
    w.leaveWorld(*b);
    if (!b->restarted) {
      b->restarted = true;
      w.restartedIds.push_back(id);
    }
  }
  w.sync(*b);
}

bool PhysicsWorld::enabled(BodyId id) const {
  const Body* b = impl_->find(id);
  return b != nullptr && b->enabled;
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr) return;
  assert(b->desc.kind != BodyKind::Static && "only bodies created dynamic or kinematic switch between the two");
  if (b->desc.kind == BodyKind::Static || b->kinematicNow == kinematic) return;

  // Bullet files bodies by kind when they are added, so the switch goes through the world.
  w.detach(*b);
  b->kinematicNow = kinematic;
  if (kinematic) {
    makeKinematic(*b->rigid);
  } else {
    makeDynamic(*b->rigid, std::max(b->desc.mass, 1e-3f), b->inertia);
  }
  w.startDynamic(*b);
  if (b->enabled) w.addToWorld(*b);
  w.sync(*b);
}

bool PhysicsWorld::kinematic(BodyId id) const {
  const Body* b = impl_->find(id);
  return b != nullptr && b->currentKind() == BodyKind::Kinematic;
}

BodyKind PhysicsWorld::kind(BodyId id) const {
  const Body* b = impl_->find(id);
  return b == nullptr ? BodyKind::Static : b->currentKind();
}

BodyDesc PhysicsWorld::desc(BodyId id) const {
  const Body* b = impl_->find(id);
  if (b == nullptr) return {};
  BodyDesc d = b->desc;
  d.kind = b->currentKind();
  return d;
}

bool PhysicsWorld::trigger(BodyId id) const {
  const Body* b = impl_->find(id);
  return b != nullptr && b->desc.trigger;
}

void PhysicsWorld::setTransform(BodyId id, glm::vec3 position, glm::quat rotation) {
  Impl& w = *impl_;
  const std::uint32_t slot = w.slotOfId(id);
  assert(slot != Impl::kNoSlot && "unknown or removed body id");
  if (slot == Impl::kNoSlot) return;
  Pose& h = w.poses[slot];
  if (!h.inBullet) {
    // Switched off, or a dynamic body on the fast path: nothing in Bullet reads it meanwhile.
    const float length2 = glm::dot(rotation, rotation);
    assert(length2 > 1e-12f && "rotation must be a non-zero quaternion");
    h.pending = true;
    h.position = position;
    h.rotation = length2 > 1e-12f ? rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  Body* b = w.list[slot];
  btRigidBody& rb = *b->rigid;
  const btTransform t = transformOf(position, rotation);

  // Both transforms: a kinematic body's velocity is inferred from the interpolation transform to
  // the world transform, and a teleport must not turn into a 1 km/s shove on its neighbours.
  rb.setWorldTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.activate();

  if (b->currentKind() == BodyKind::Static) {
    // Whatever rested on it may now hang in the air: the next step wakes its partners first.
    w.world.updateSingleAabb(&rb);
    w.keepAwakeForAStep(*b);
    w.staticsStale = true;
  } else {
    w.aabbsStale = true;
  }
}

glm::vec3 PhysicsWorld::position(BodyId id) const {
  Body* b = impl_->find(id);
  if (b == nullptr) return glm::vec3(0.0f);
  impl_->commit(*b);
  return toGlm(b->rigid->getWorldTransform().getOrigin());
}

glm::quat PhysicsWorld::rotation(BodyId id) const {
  Body* b = impl_->find(id);
  if (b == nullptr) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  impl_->commit(*b);
  return toGlm(b->rigid->getWorldTransform().getRotation());
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
  const Body* b = impl_->find(id);
  return b == nullptr ? glm::vec3(0.0f) : toGlm(b->rigid->getLinearVelocity());
}

void PhysicsWorld::setVelocity(BodyId id, glm::vec3 velocity) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr || !b->dynamicNow()) return;
  if (velocity != glm::vec3(0.0f)) w.handToBullet(*b);
  b->rigid->setLinearVelocity(toBt(velocity));
  b->rigid->activate();
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
  const Body* b = impl_->find(id);
  return b == nullptr ? glm::vec3(0.0f) : toGlm(b->rigid->getAngularVelocity());
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 velocity) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr || !b->dynamicNow() || b->desc.freezeRotation) return;
  if (velocity != glm::vec3(0.0f)) w.handToBullet(*b);
  b->rigid->setAngularVelocity(toBt(velocity));
  b->rigid->activate();
}

void PhysicsWorld::addForce(BodyId id, glm::vec3 worldVector, ForceMode mode) {
  Impl& w = *impl_;
  Body* b = w.find(id);
  if (b == nullptr || !b->dynamicNow() || !b->enabled) return;
  w.handToBullet(*b);
  btRigidBody& rb = *b->rigid;
  // A sleeping body drops forces and impulses.
  rb.activate();
  const btVector3 v = toBt(worldVector);
  const btScalar mass = rb.getInvMass() > 0 ? 1 / rb.getInvMass() : 0;
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(v); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(v); break;
    case ForceMode::Acceleration: rb.applyCentralForce(v * mass); break;
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + v * rb.getLinearFactor()); break;
  }
}

void PhysicsWorld::addRelativeForce(BodyId id, glm::vec3 localVector, ForceMode mode) {
  Body* b = impl_->find(id);
  if (b == nullptr) return;
  impl_->commit(*b);
  addForce(id, toGlm(b->rigid->getWorldTransform().getBasis() * toBt(localVector)), mode);
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
  Impl& w = *impl_;
  w.gravity = gravity;
  w.world.setGravity(toBt(gravity));
  // Bullet only hands the new gravity to awake bodies; sleeping ones would keep the old one and
  // use it when they wake. Give it to all and wake them, since their rest no longer holds.
  for (Body* b : w.list) {
    btRigidBody* rb = b->rigid.get();
    if (rb->isStaticOrKinematicObject()) continue;
    if (!(rb->getFlags() & BT_DISABLE_WORLD_GRAVITY)) rb->setGravity(toBt(gravity));
    rb->activate();
  }
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::step(float dt) {
  Impl& w = *impl_;
  assert(dt > 0.0f && std::isfinite(dt) && "a physics step needs a positive duration");
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;

  w.moved.clear();
  if (w.options.fastPath) {
    w.stepFast(dt);
    for (const Body* b : w.solved) w.moved.push_back(b->id);
  } else {
    for (const Body* b : w.list)
      if (b->inBullet && b->dynamicNow()) w.moved.push_back(b->id);
    w.bulletStep(dt);
    w.tracker.begin();
    w.collectBulletContacts();
    w.tracker.finish(w.events);
  }
  // Bodies that landed on top of a teleported static one answer from the next step on.
  w.wakePartnersOfTeleportedStatics();
  w.afterStep();
}

const std::vector<ContactEvent>& PhysicsWorld::events() const { return impl_->events; }

const std::vector<BodyId>& PhysicsWorld::moved() const { return impl_->moved; }

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            BodyId ignore) const {
  Impl& w = *impl_;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  assert(length > 0.0f && "a ray needs a direction");
  assert(maxDistance >= 0.0f && "a ray cannot be negative in length");
  if (!(length > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;

  // Moving bodies teleported since the last step still have their old boxes in the broadphase.
  if (w.aabbsStale) {
    w.world.updateAabbs();
    w.aabbsStale = false;
  }

  const glm::vec3 dir = direction / length;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  const btCollisionObject* ignored = nullptr;
  if (ignore != 0) {
    const auto it = w.bodies.find(ignore);
    if (it != w.bodies.end()) ignored = it->second->rigid.get();
  }
  NearestSolidRay ray(from, to, ignored);
  // The default sub-simplex cast is off by millimetres on rotated boxes.
  ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  w.world.rayTest(from, to, ray);
  // Bodies on the fast path are outside Bullet's world: the same test, one by one.
  const btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
  for (Body* b : w.list) {
    if (!b->enabled || b->inBullet || b->desc.trigger || b->rigid.get() == ignored) continue;
    impl_->commit(*b);
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, b->rigid.get(), b->rigid->getCollisionShape(),
                                    b->rigid->getWorldTransform(), ray);
  }
  if (!ray.hasHit()) return std::nullopt;

  RayHit hit;
  hit.body = bodyOf(ray.m_collisionObject)->id;
  hit.point = toGlm(ray.m_hitPointWorld);
  btVector3 normal = ray.m_hitNormalWorld;
  hit.normal = toGlm(normal.safeNormalize());
  hit.distance = ray.m_closestHitFraction * maxDistance;
  return hit;
}

}  // namespace crowdrun
