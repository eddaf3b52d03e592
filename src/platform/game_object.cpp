// objects: behaviours' links to their object and services, transforms, parents, components and colliders
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"
#include "platform/store.h"

namespace crowdrun {

// Implements scene objects and the links behaviours have to them. An object stores its transform
// relative to its parent, and world values are worked out by walking up the parents, so moving a
// parent carries its children along without touching them. Changes to names, tags, active state,
// parents and colliders are written to the object first and then told to the scene, which
// therefore sees the new state. Using a lost reference ends the program here.
void missingSceneReference() {
  std::fputs("a scene reference is missing: the object it named is gone or was never set\n", stderr);
  std::abort();
}

// ---- Behaviour ----------------------------------------------------------------------------------
PreferenceStore& Behaviour::store() const { return ctx().store(); }
Random& Behaviour::random() const { return ctx().random(); }
void Behaviour::log(std::string_view line) const { ctx().log().write(line); }

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (on && object_) scene().behaviourEnabled();
  // A behaviour created but not yet started needs its start queued when it is enabled; once
  // started_ is set, enabling queues nothing.
  if (on && created_ && !started_ && object_) scene().runPendingStartsLater(*this);
}

void Behaviour::startRoutine(std::string name, Routine routine) {
  assert(!destroyed_ && "starting a routine on a destroyed behaviour");
  scene().routines().start(this, std::move(name), std::move(routine));
}
void Behaviour::stopRoutine(std::string_view name) { scene().routines().stop(this, name); }
void Behaviour::stopAllRoutines() { scene().routines().stopAll(this); }
bool Behaviour::routineRunning(std::string_view name) const { return scene().routines().running(this, name); }

// ---- GameObject -------------------------------------------------------------------------------------
GameObject::GameObject(Scene& scene, ObjectId id, std::string name, std::shared_ptr<BlockPools> pools)
    : pools_(pools.get()),
      scene_(scene),
      behaviours_(PoolAllocator<std::shared_ptr<Behaviour>>(std::move(pools))),
      id_(id),
      name_(std::move(name)) {}

void GameObject::setName(std::string name) {
  if (name == name_) return;
  std::string old = std::move(name_);
  name_ = std::move(name);
  scene_.renamed(*this, old);
}

void GameObject::setTag(std::string_view tag) {
  if (tag_ == tag) return;
  std::string old = std::move(tag_);
  tag_ = std::string(tag);
  ++scene_.tagChanges_;
  scene_.retag(*this, old);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Only panels are reported, and not while the scene is being built, so setting up the starting
  // state leaves no events.
  if (panel_ && !scene_.building() && scene_.ctx().services.events)
    scene_.ctx().events().record(active ? "panel shown" : "panel hidden", {{"panel", name_}});
  scene_.activeChanged(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorldTransform) {
  assert(parent != this && "an object cannot be its own parent");
  // World position and rotation must be read before the link changes, as they depend on the old
  // parent. Scale is not kept: localScale_ stays, so the world size changes under a parent scaled
  // differently.
  const Vec3 p = position();
  const Quat r = rotation();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    ++parent_->childrenChanges_;
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    ++parent_->childrenChanges_;
  }
  if (keepWorldTransform) {
    setPosition(p);
    setRotation(r);
  }
  scene_.activeChanged(*this);
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

glm::mat4 GameObject::worldMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->worldMatrix() * m : m;
}

Vec3 GameObject::positionThroughParents() const {
  if (!parent_) return localPosition_;
  return parent_->transformPoint(localPosition_);
}

void GameObject::setPositionThroughParents(Vec3 p) { localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p; }

Quat GameObject::rotationThroughParents() const {
  if (!parent_) return localRotation_;
  const Quat above = parent_->rotation();
  if (above != kIdentity) return glm::normalize(above * localRotation_);
  // The unit quaternion normalises to itself, bit for bit (a zero keeps its sign): an unturned
  // child of an unturned parent (a crowd member, a prop) skips the square root.
  return localRotation_ == kIdentity ? localRotation_ : glm::normalize(localRotation_);
}

void GameObject::setRotation(Quat q) {
  q = glm::normalize(q);
  // Takes the parent's turn out of the wanted one: under a parent turned 90 degrees about Y, a
  // world turn of 120 about Y is stored as 30.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
}

// Scales multiply axis by axis without regard to rotation, so for a turned child of an unevenly
// scaled parent this is an approximation.
Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

namespace {
// A parent that only moves its children (the crowd's own object, most groups): no rotation or
// scale to apply, the same figures either way.
bool onlyMoves(Quat rotation, Vec3 scale) { return rotation == kIdentity && scale == Vec3{1.0f}; }
}  // namespace

Vec3 GameObject::transformPoint(Vec3 local) const {
  // With localPosition_ (10, 0, 0), no rotation and a scale of 2, local (1, 0, 0) gives 10 + 2 * 1
  // = 12 on x, which the parent then maps further.
  const Vec3 p = onlyMoves(localRotation_, localScale_) ? localPosition_ + local
                                                        : localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
  // Parents are undone from the outermost inwards, the reverse of transformPoint; the 12 from the
  // example there comes back as (12 - 10) / 2 = 1.
  const Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  if (onlyMoves(localRotation_, localScale_)) return inParent - localPosition_;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  // An axis scaled to 0 has no inverse; dividing by 1 instead keeps the result finite.
  auto safe = [](float s) { return s == 0.0f ? 1.0f : s; };
  return unrotated / Vec3{safe(localScale_.x), safe(localScale_.y), safe(localScale_.z)};
}

void GameObject::translate(Vec3 delta, Space space) {
  // Self turns the step by the world rotation but does not scale it, so the distance moved is the
  // length of delta.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void GameObject::rotate(Vec3 eulerDegrees, Space space) {
  const Quat q = quatFromEuler(eulerDegrees);
  // The side of the product picks the axes: on the right q turns about the object's own axes, on
  // the left about the world's.
  if (space == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void GameObject::lookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 d = target - position();
  // A target at the object's own position gives no direction, so the rotation is kept.
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d, worldUp));
}

Behaviour& GameObject::attach(std::shared_ptr<Behaviour> behaviour) {
  assert(behaviour && !behaviour->object_ && "a behaviour belongs to one object");
  behaviour->object_ = this;
  // The object's hooks are the union of its behaviours' hooks. They are merged and the behaviour
  // is listed before the scene is told, so the scene finds the object complete.
  contactHooks_ |= behaviour->hooks_;
  behaviours_.push_back(behaviour);
  scene_.behaviourAttached(*this, *behaviour);
  return *behaviour;
}

Behaviour* GameObject::behaviourNamed(std::string_view className) const {
  for (const auto& b : behaviours_)
    if (b->className() == className) return b.get();
  return nullptr;
}

void GameObject::componentAdded(Camera&) {
  auto& list = scene_.cameraObjects_;
  // Keeps the cameras in id order whatever order they are added in: 5 goes between 3 and 7.
  list.insert(std::upper_bound(list.begin(), list.end(), this,
                               [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); }),
              this);
}

void GameObject::componentAdded(AudioSource& source) {
  source.id = scene_.nextAudioId_++;
  source.out = scene_.ctx().services.audio;
}

Collider& GameObject::addCollider(ShapeDesc shape, bool trigger) {
  Collider c;
  c.shape = shape;
  c.trigger = trigger;
  colliders_.push_back(c);
  scene_.collidersChanged(*this);
  return colliders_.back();
}

void GameObject::setColliderEnabled(std::size_t index, bool enabled) {
  assert(index < colliders_.size() && "no such collider");
  if (colliders_[index].enabled == enabled) return;
  colliders_[index].enabled = enabled;
  scene_.collidersChanged(*this);
}

void GameObject::setCollidersEnabled(bool enabled) {
  for (auto& c : colliders_) c.enabled = enabled;
  scene_.collidersChanged(*this);
}

RigidBody& GameObject::addRigidBody() {
  // A second call returns the body already there and does not tell the scene again.
  if (!rigidBody_) {
    rigidBody_.reset(pools_ ? new (pools_->take(sizeof(RigidBody), alignof(RigidBody))) RigidBody() : new RigidBody());
    rigidBody_->owner = this;
    scene_.collidersChanged(*this);
  }
  return *rigidBody_;
}

}  // namespace crowdrun
