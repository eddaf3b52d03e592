// the scene's physics glue: bodies for colliders, transforms to and from the physics world, contacts to behaviours
#include <algorithm>

#include "platform/scene.h"

namespace crowdrun {

// ---- RigidBody ------------------------------------------------------------------------------------
namespace {
BodyId mainBodyOf(const GameObject& o) {
  const auto& cs = o.colliders();
  for (const auto& c : cs)
    if (!c.trigger && c.body) return c.body;
  for (const auto& c : cs)
    if (c.body) return c.body;
  return 0;
}
std::size_t mainColliderIndex(const GameObject& o) {
  const auto& cs = o.colliders();
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (!cs[i].trigger && cs[i].enabled) return i;
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (cs[i].enabled) return i;
  return cs.size();
}
}  // namespace

void RigidBody::setKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  const BodyId b = mainBodyOf(*owner);
  if (!b) return;
  // In place, triggers too: the body keeps its id, its motion and its ongoing contacts.
  owner->scene().physics().setKinematic(b, on);
}
void RigidBody::addForce(Vec3 v, ForceMode mode) {
  if (BodyId b = mainBodyOf(*owner)) owner->scene().physics().addForce(b, v, mode);
}
void RigidBody::addRelativeForce(Vec3 v, ForceMode mode) {
  if (BodyId b = mainBodyOf(*owner)) owner->scene().physics().addRelativeForce(b, v, mode);
}
Vec3 RigidBody::velocity() const {
  if (BodyId b = mainBodyOf(*owner)) return owner->scene().physics().velocity(b);
  return Vec3{0.0f};
}
void RigidBody::setVelocity(Vec3 v) {
  if (BodyId b = mainBodyOf(*owner)) owner->scene().physics().setVelocity(b, v);
}
void RigidBody::setAngularVelocity(Vec3 v) {
  if (BodyId b = mainBodyOf(*owner)) owner->scene().physics().setAngularVelocity(b, v);
}

// ---- physics glue ----------------------------------------------------------------------------------------
BodyDesc Scene::bodyDescOf(const GameObject& object, std::size_t index, std::size_t main) const {
  const Collider& c = object.colliders_[index];
  const Vec3 scale = glm::abs(object.lossyScale());
  BodyDesc d;
  d.shape = c.shape;
  d.shape.centre *= scale;
  d.shape.halfExtents *= scale;
  d.shape.radius *= std::max({scale.x, scale.y, scale.z});
  d.shape.height *= scale.y;
  // A scale squeezing a shape to nothing, or a capsule to less than its two caps, still gives a
  // shape the physics world can hold: the smallest such one.
  d.shape.halfExtents = glm::max(d.shape.halfExtents, Vec3{1e-4f});
  d.shape.radius = std::max(d.shape.radius, 1e-4f);
  d.shape.height = std::max(d.shape.height, 2.0f * d.shape.radius);
  d.trigger = c.trigger;
  d.friction = c.friction;
  if (const RigidBody* rb = object.rigidBody_.get()) {
    d.kind = (index == main && !rb->kinematic_) ? BodyKind::Dynamic : BodyKind::Kinematic;
    d.mass = rb->mass;
    d.gravity = rb->gravity;
    d.freezeRotation = rb->freezeRotation;
    d.linearDamping = rb->drag;
    d.angularDamping = rb->angularDrag;
  } else {
    d.kind = BodyKind::Static;
  }
  return d;
}

void Scene::addBodies(GameObject& object) {
  if (!object.activeInHierarchy_ || object.destroyRequested_ || building()) return;
  const std::size_t main = mainColliderIndex(object);
  const Vec3 pos = object.position();
  const Quat rot = object.rotation();
  bool any = false;
  for (std::size_t i = 0; i < object.colliders_.size(); ++i) {
    Collider& c = object.colliders_[i];
    if (!c.enabled || c.body) continue;
    const BodyDesc d = bodyDescOf(object, i, main);
    c.body = physics_->add(d, pos, rot);
    if (bodyOwners_.size() <= c.body) bodyOwners_.resize(c.body + 1, nullptr);
    bodyOwners_[c.body] = &object;
    if (RigidBody* rb = object.rigidBody_.get(); rb && d.kind == BodyKind::Dynamic && !rb->launched_) {
      rb->launched_ = true;
      if (rb->startVelocity != Vec3{0.0f}) physics_->setVelocity(c.body, rot * rb->startVelocity);
    }
    any = true;
  }
  noteSoleBody(object);
  if (any) {
    object.syncedPosition_ = pos;
    object.syncedRotation_ = rot;
    object.synced_ = true;
    if (!object.listedForBodies_) {
      object.listedForBodies_ = true;
      bodyObjects_.insert(std::upper_bound(bodyObjects_.begin(), bodyObjects_.end(), &object,
                                           [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); }),
                          &object);
    }
  }
}

void Scene::removeBodies(GameObject& object) {
  for (Collider& c : object.colliders_) {
    if (!c.body) continue;
    physics_->remove(c.body);
    bodyOwners_[c.body] = nullptr;
    c.body = 0;
  }
  object.soleBody_ = 0;
}

void Scene::noteSoleBody(GameObject& object) {
  BodyId sole = 0;
  for (const Collider& c : object.colliders_) {
    if (!c.body) continue;
    if (sole) {
      sole = 0;  // several: moved collider by collider
      break;
    }
    sole = c.body;
  }
  object.soleBody_ = sole;
}

void Scene::collidersChanged(GameObject& object) {
  if (!object.activeInHierarchy_ || object.destroyRequested_ || building()) {
    removeBodies(object);
    return;
  }
  // A collider that stays keeps its body id, rebuilt in place when its make-up changed, so its
  // ongoing contacts go on as stays; only colliders switched off end theirs, and new ones begin.
  const std::size_t main = mainColliderIndex(object);
  const Vec3 pos = object.position();
  const Quat rot = object.rotation();
  for (std::size_t i = 0; i < object.colliders_.size(); ++i) {
    Collider& c = object.colliders_[i];
    if (!c.body) continue;
    if (!c.enabled) {
      physics_->remove(c.body);
      bodyOwners_[c.body] = nullptr;
      c.body = 0;
      continue;
    }
    const BodyDesc d = bodyDescOf(object, i, main);
    if (!(d == physics_->desc(c.body))) physics_->rebuild(c.body, d, pos, rot);
  }
  addBodies(object);
}

void Scene::pushTransforms() {
  constexpr std::size_t kAhead = 8;
  const std::size_t n = bodyObjects_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const GameObject* next = bodyObjects_[i + kAhead];
      __builtin_prefetch(&next->activeInHierarchy_);
      __builtin_prefetch(&next->localPosition_);
      __builtin_prefetch(&next->syncedPosition_);
      __builtin_prefetch(&next->soleBody_);
    }
    GameObject* o = bodyObjects_[i];
    if (!o->activeInHierarchy_) continue;
    const Vec3 p = o->position();
    const Quat r = o->rotation();
    if (o->synced_ && p == o->syncedPosition_ && r == o->syncedRotation_) continue;
    if (o->soleBody_)
      physics_->setTransform(o->soleBody_, p, r);
    else
      for (const Collider& c : o->colliders_)
        if (c.body) physics_->setTransform(c.body, p, r);
    o->syncedPosition_ = p;
    o->syncedRotation_ = r;
    o->synced_ = true;
  }
}

void Scene::pullTransforms() {
  // Only the objects of bodies the step moved, in creation order as the full list has them: the
  // world leaves every other body where the last push put it.
  const std::vector<BodyId>& moved = physics_->moved();
  std::vector<GameObject*>& objects = pulling_;
  objects.clear();
  for (BodyId id : moved)
    if (GameObject* o = ownerOf(id)) objects.push_back(o);
  std::sort(objects.begin(), objects.end(), [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); });
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  for (GameObject* o : objects) {
    RigidBody* rb = o->rigidBody_.get();
    if (!rb || rb->kinematic_ || !o->activeInHierarchy_) continue;
    const BodyId main = mainBodyOf(*o);
    if (!main) continue;
    const Vec3 p = physics_->position(main);
    const Quat r = physics_->rotation(main);
    if (p == o->syncedPosition_ && r == o->syncedRotation_) continue;
    o->setPosition(p);
    if (!rb->freezeRotation) o->setRotation(r);
    o->syncedPosition_ = o->position();
    o->syncedRotation_ = o->rotation();
    for (const Collider& c : o->colliders_)
      if (c.body && c.body != main) physics_->setTransform(c.body, o->syncedPosition_, o->syncedRotation_);
  }
}

void Scene::deliverContacts() {
  // The world's own list, not a copy: only a step writes it, and no handler steps the world (a
  // handler may add, move or remove bodies, which this step's reports do not see).
  const std::vector<ContactEvent>& events = physics_->events();
  constexpr std::size_t kAhead = 16;  // most reports are crowd members on the ground: one object each
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i + kAhead < events.size()) {
      if (const GameObject* o = ownerOf(events[i + kAhead].a)) __builtin_prefetch(&o->contactHooks_);
      if (const GameObject* o = ownerOf(events[i + kAhead].b)) __builtin_prefetch(&o->contactHooks_);
    }
    const ContactEvent& e = events[i];
    GameObject* a = ownerOf(e.a);
    GameObject* b = ownerOf(e.b);
    if (!a || !b) continue;
    if (a == b) continue;
    std::uint16_t wanted = 0;
    switch (e.phase) {
      case ContactPhase::Enter: wanted = e.trigger ? kTriggerEnterHook : kCollisionEnterHook; break;
      case ContactPhase::Stay: wanted = e.trigger ? kTriggerStayHook : kCollisionStayHook; break;
      case ContactPhase::Exit: wanted = e.trigger ? kTriggerExitHook : kCollisionExitHook; break;
    }
    auto deliver = [&](GameObject* self, GameObject* other, Vec3 normal) {
      if (!(self->contactHooks_ & wanted)) return;  // no behaviour there has the handler
      if (!self->activeInHierarchy_ || !other->activeInHierarchy_) return;
      // Behaviours attached by a handler get the next report; objects live to the end of the
      // frame and keep their behaviours, so the list only grows meanwhile.
      const std::size_t count = self->behaviours_.size();
      for (std::size_t k = 0; k < count; ++k) {
        Behaviour* beh = self->behaviours_[k].get();
        if (!beh->created_ || beh->destroyed_) continue;
        if (!(beh->hooks_ & wanted)) continue;  // its class has no such handler
        if (e.trigger) {
          switch (e.phase) {
            case ContactPhase::Enter: beh->onTriggerEnter(*other); break;
            case ContactPhase::Stay: beh->onTriggerStay(*other); break;
            case ContactPhase::Exit: beh->onTriggerExit(*other); break;
          }
        } else {
          const Collision c{other, normal, e.point};
          switch (e.phase) {
            case ContactPhase::Enter: beh->onCollisionEnter(c); break;
            case ContactPhase::Stay: beh->onCollisionStay(c); break;
            case ContactPhase::Exit: beh->onCollisionExit(c); break;
          }
        }
      }
    };
    deliver(a, b, e.normal);
    deliver(b, a, -e.normal);
  }
}

}  // namespace crowdrun
