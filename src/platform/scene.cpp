// scene graph: objects, behaviour lifecycle, tag index, templates, destroys and contacts
#include "platform/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/store.h"

namespace crowdrun {

void missingSceneReference() {
  std::fputs("a scene reference is missing: the object it named is gone or was never set\n", stderr);
  std::abort();
}

// ---- Behaviour ----------------------------------------------------------------------------------
Scene& Behaviour::scene() const { return gameObject().scene(); }
Context& Behaviour::ctx() const { return scene().ctx(); }
PreferenceStore& Behaviour::store() const { return ctx().store(); }
Random& Behaviour::random() const { return ctx().random(); }
const Input& Behaviour::input() const { return ctx().input(); }
Time& Behaviour::time() const { return ctx().time; }
void Behaviour::log(std::string_view line) const { ctx().log().write(line); }

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (on && object_) scene().behaviourEnabled();
  if (on && created_ && !started_ && object_) scene().runPendingStartsLater(*this);
}

void Behaviour::startRoutine(std::string name, Routine routine) {
  assert(!destroyed_ && "starting a routine on a destroyed behaviour");
  scene().routines().start(this, std::move(name), std::move(routine));
}
void Behaviour::stopRoutine(std::string_view name) { scene().routines().stop(this, name); }
void Behaviour::stopAllRoutines() { scene().routines().stopAll(this); }
bool Behaviour::routineRunning(std::string_view name) const { return scene().routines().running(this, name); }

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

// ---- GameObject -------------------------------------------------------------------------------------
GameObject::GameObject(Scene& scene, ObjectId id, std::string name) : scene_(scene), id_(id), name_(std::move(name)) {}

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
  scene_.retag(*this, old);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (panel_ && !scene_.building() && scene_.ctx().services.events)
    scene_.ctx().events().record(active ? "panel shown" : "panel hidden", {{"panel", name_}});
  scene_.activeChanged(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorldTransform) {
  assert(parent != this && "an object cannot be its own parent");
  const Vec3 p = position();
  const Quat r = rotation();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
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

Vec3 GameObject::position() const {
  if (!parent_) return localPosition_;
  return parent_->transformPoint(localPosition_);
}

void GameObject::setPosition(Vec3 p) { localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p; }

Quat GameObject::rotation() const {
  if (!parent_) return localRotation_;
  const Quat above = parent_->rotation();
  return glm::normalize(above == kIdentity ? localRotation_ : above * localRotation_);
}

void GameObject::setRotation(Quat q) {
  q = glm::normalize(q);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
}

Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

namespace {
// A parent that only moves its children (the crowd's own object, most groups): no rotation or
// scale to apply, the same figures either way.
bool onlyMoves(Quat rotation, Vec3 scale) { return rotation == kIdentity && scale == Vec3{1.0f}; }
}  // namespace

Vec3 GameObject::transformPoint(Vec3 local) const {
  const Vec3 p = onlyMoves(localRotation_, localScale_) ? localPosition_ + local
                                                        : localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
  const Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  if (onlyMoves(localRotation_, localScale_)) return inParent - localPosition_;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safe = [](float s) { return s == 0.0f ? 1.0f : s; };
  return unrotated / Vec3{safe(localScale_.x), safe(localScale_.y), safe(localScale_.z)};
}

void GameObject::translate(Vec3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void GameObject::rotate(Vec3 eulerDegrees, Space space) {
  const Quat q = quatFromEuler(eulerDegrees);
  if (space == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void GameObject::lookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 d = target - position();
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d, worldUp));
}

Behaviour& GameObject::attach(std::shared_ptr<Behaviour> behaviour) {
  assert(behaviour && !behaviour->object_ && "a behaviour belongs to one object");
  behaviour->object_ = this;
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
  if (!rigidBody_) {
    rigidBody_ = std::make_unique<RigidBody>();
    rigidBody_->owner = this;
    scene_.collidersChanged(*this);
  }
  return *rigidBody_;
}

// ---- Scene --------------------------------------------------------------------------------------------
Scene::Scene(Context& ctx, int index, std::string name)
    : ctx_(ctx),
      index_(index),
      name_(std::move(name)),
      physics_(std::make_unique<PhysicsWorld>()),
      routines_(ctx.time) {}

Scene::~Scene() {
  routines_.clear();
  for (auto& o : objects_)
    for (auto& b : o->behaviours_) b->destroyed_ = true;
  for (auto& o : objects_) {
    o->children_.clear();
    o->parent_ = nullptr;
  }
}

GameObject& Scene::create(std::string name, GameObject* parent) {
  auto obj = std::make_shared<GameObject>(*this, nextId_++, std::move(name));
  GameObject& ref = *obj;
  objects_.push_back(obj);
  tags_[ref.tag_].insert(&ref);
  names_.emplace(ref.name_, &ref);
  if (parent) {
    ref.parent_ = parent;
    parent->children_.push_back(&ref);
  }
  ref.activeInHierarchy_ = false;
  refreshActive(ref, parent ? parent->activeInHierarchy_ : true);
  return ref;
}

void Scene::registerTemplate(std::string name, TemplateBuilder builder) {
  templates_[std::move(name)] = std::move(builder);
}

bool Scene::hasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

std::vector<std::string> Scene::templateNames() const {
  std::vector<std::string> out;
  for (const auto& [n, b] : templates_) out.push_back(n);
  return out;
}

GameObject& Scene::instantiate(const TemplateRef& tmpl, Vec3 position, Quat rotation, GameObject* parent) {
  auto it = templates_.find(tmpl.name);
  assert(it != templates_.end() && "unknown object template");
  // Only this copy's objects are created here: a copy made inside a creation step at scene load
  // must not pull the creation of the scene's later objects ahead of its own.
  const std::size_t first = objects_.size();
  beginBuild();
  GameObject& root = it->second(*this);
  if (parent) root.setParent(parent, false);
  root.setPosition(position);
  root.setRotation(rotation);
  if (--building_ == 0) awakenFrom(first);
  return root;
}

void Scene::destroy(GameObject& object, double delay) {
  if (delay > 0.0) {
    delayedDestroy_.push_back({ObjectRef(&object), ctx_.time.time + delay});
    return;
  }
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  pendingDestroy_.push_back(ObjectRef(&object));
}

Colour Scene::materialColour(std::string_view name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? Colour{1.0f, 0.0f, 1.0f, 1.0f} : it->second;
}

void Scene::retag(GameObject& object, const std::string& oldTag) {
  if (object.dead_) return;
  if (auto it = tags_.find(oldTag); it != tags_.end()) it->second.erase(&object);
  tags_[object.tag_].insert(&object);
}

void Scene::renamed(GameObject& object, const std::string& oldName) {
  if (object.dead_) return;
  for (auto [lo, hi] = names_.equal_range(oldName); lo != hi; ++lo)
    if (lo->second == &object) {
      names_.erase(lo);
      break;
    }
  names_.emplace(object.name_, &object);
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) return o;
  return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto it = tags_.find(tag);
  if (it == tags_.end()) return out;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) out.push_back(o);
  return out;
}

void Scene::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  out.clear();
  auto it = tags_.find(tag);
  if (it == tags_.end()) return;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) out.push_back(o);
}

GameObject* Scene::findByName(std::string_view name) const {
  auto [lo, hi] = names_.equal_range(name);
  GameObject* best = nullptr;
  for (auto it = lo; it != hi; ++it)
    if (!best || it->second->id() < best->id()) best = it->second;
  return best;
}

Behaviour* Scene::findBehaviourNamed(std::string_view className) const {
  Behaviour* inactive = nullptr;
  for (Behaviour* b : behaviourList_) {
    if (!b || b->destroyed_ || b->className() != className) continue;
    if (b->object_->activeInHierarchy_) return b;
    if (!inactive) inactive = b;
  }
  return inactive;
}

bool Scene::invoke(std::string_view operation, std::string_view target, std::string_view argument, std::string& error,
                   GameObject* pressed) {
  const auto dot = operation.find('.');
  if (dot == std::string_view::npos) {
    error = "operation '" + std::string(operation) + "' is not of the form Class.operation";
    return false;
  }
  const std::string_view cls = operation.substr(0, dot);
  const std::string_view op = operation.substr(dot + 1);
  if (cls == "object") {
    // The scene's own bindings: show or hide the target object.
    GameObject* o = target.empty() ? nullptr : findByName(target);
    if (!o || (op != "show" && op != "hide")) {
      error = o ? "object has no operation '" + std::string(op) + "' (show, hide)"
                : "object." + std::string(op) + " needs the name of an existing object as its target";
      return false;
    }
    if (ctx_.services.events) {
      EventFields fields;
      if (pressed) fields.emplace_back("button", pressed->name());
      fields.emplace_back("operation", operation);
      fields.emplace_back("object", o->name());
      ctx_.events().record("button pressed", std::move(fields));
    }
    o->setActive(op == "show");
    return true;
  }
  Behaviour* b = nullptr;
  if (!target.empty()) {
    GameObject* o = findByName(target);
    if (!o) {
      error = "no object named '" + std::string(target) + "'";
      return false;
    }
    b = o->behaviourNamed(cls);
  } else {
    if (pressed) b = pressed->behaviourNamed(cls);
    if (!b) b = findBehaviourNamed(cls);
  }
  if (!b) {
    error = "no behaviour " + std::string(cls) + (target.empty() ? "" : " on '" + std::string(target) + "'");
    return false;
  }
  OperationTable table;
  b->bindOperations(table);
  const auto* fn = table.find(op);
  if (!fn) {
    error = std::string(cls) + " has no operation '" + std::string(op) + "'";
    return false;
  }
  if (ctx_.services.events) {
    EventFields fields;
    if (pressed) fields.emplace_back("button", pressed->name());
    fields.emplace_back("operation", operation);
    fields.emplace_back("object", b->gameObject().name());
    if (!argument.empty()) fields.emplace_back("argument", argument);
    ctx_.events().record("button pressed", std::move(fields));
  }
  (*fn)(argument);
  return true;
}

GameObject* Scene::mainCamera() const {
  GameObject* first = nullptr;
  for (GameObject* o : cameraObjects_) {
    if (!o->get<Camera>()->enabled || !o->activeInHierarchy_ || o->destroyRequested_) continue;
    if (o->tag_ == "MainCamera") return o;
    if (!first) first = o;
  }
  return first;
}

GameObject* Scene::viewCamera() const {
  GameObject* best = nullptr;
  for (GameObject* o : cameraObjects_) {
    const Camera* c = o->get<Camera>();
    if (!c->enabled || !o->activeInHierarchy_ || o->destroyRequested_) continue;
    if (!best || c->depth >= best->get<Camera>()->depth) best = o;
  }
  return best;
}

bool Scene::press(GameObject& object, std::string& error) {
  const Button* b = object.get<Button>();
  if (!b) {
    error = "'" + object.name() + "' is not a button";
    return false;
  }
  if (!invoke(b->operation, b->target, b->argument, error, &object)) return false;
  for (const auto& more : b->alsoCalls)
    if (!invoke(more, b->target, {}, error, &object)) return false;
  return true;
}

// ---- lifecycle ------------------------------------------------------------------------------------------
void Scene::endBuild() {
  assert(building_ > 0 && "endBuild without beginBuild");
  if (--building_ > 0) return;
  // Create every active object's behaviours, in creation order. Objects made active during this
  // (a level layout chosen at creation) are created at that moment.
  awakenFrom(0);
}

void Scene::awakenFrom(std::size_t first) {
  // Bodies first, all of them at their final places: building adds and drops colliders and
  // rigid bodies freely, and each body taken out of the physics world costs a search of it.
  for (std::size_t i = first; i < objects_.size(); ++i) addBodies(*objects_[i]);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->activeInHierarchy_ && !o->awakened_ && !o->destroyRequested_) awaken(*o);
  }
}

void Scene::refreshActive(GameObject& object, bool parentActive) {
  const bool now = parentActive && object.activeSelf_;
  if (now == object.activeInHierarchy_) return;
  object.activeInHierarchy_ = now;
  if (now) {
    dormantMayWake_ = true;
    addBodies(object);
    if (!building()) awaken(object);
  } else {
    removeBodies(object);
    deactivated(object);
  }
  const auto children = object.children_;
  for (GameObject* c : children) refreshActive(*c, object.activeInHierarchy_);
}

void Scene::activeChanged(GameObject& object) {
  refreshActive(object, object.parent_ ? object.parent_->activeInHierarchy_ : true);
}

void Scene::awaken(GameObject& object) {
  object.awakened_ = true;
  const auto behaviours = object.behaviours_;
  for (const auto& b : behaviours) {
    if (b->created_ || b->destroyed_) continue;
    b->created_ = true;
    b->onCreate();
    queueStart(*b);
    if (!object.activeInHierarchy_) break;  // it switched itself off
  }
}

void Scene::behaviourAttached(GameObject& object, Behaviour& behaviour) {
  behaviourList_.push_back(&behaviour);
  if (behaviour.hooks_ & kFrameHook) frameList_.push_back(&behaviour);
  if (behaviour.hooks_ & kLateHook) lateList_.push_back(&behaviour);
  if (behaviour.hooks_ & kPhysicsHook) physicsList_.push_back(&behaviour);
  if (!building() && object.activeInHierarchy_) {
    behaviour.created_ = true;
    behaviour.onCreate();
    queueStart(behaviour);
  }
}

void Scene::queueStart(Behaviour& b) {
  if (b.started_ || b.startQueued_) return;
  b.startQueued_ = true;
  pendingStarts_.push_back(&b);
}

void Scene::runPendingStartsLater(Behaviour& b) { queueStart(b); }

void Scene::runPendingStarts() {
  for (;;) {
    // Starts put off earlier come first, as if they had waited at the head of the queue; until
    // something was enabled or activated they would only be put off again.
    if (dormantMayWake_) {
      dormantMayWake_ = false;
      if (!dormantStarts_.empty()) {
        pendingStarts_.insert(pendingStarts_.begin(), dormantStarts_.begin(), dormantStarts_.end());
        dormantStarts_.clear();
      }
    }
    if (pendingStarts_.empty()) return;
    std::vector<Behaviour*> batch;
    batch.swap(startBatch_);
    batch.clear();
    batch.swap(pendingStarts_);
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Behaviour* a, const Behaviour* b) { return a->startOrder() < b->startOrder(); });
    std::vector<Behaviour*>& waiting = startWaiting_;
    waiting.clear();
    for (Behaviour* b : batch) {
      if (b->destroyed_ || b->started_) {
        b->startQueued_ = false;
        continue;
      }
      if (!b->enabled_ || !b->object_->activeInHierarchy_) {
        waiting.push_back(b);
        continue;
      }
      b->startQueued_ = false;
      b->started_ = true;
      b->onStart();
    }
    const bool more = !pendingStarts_.empty();
    dormantStarts_.insert(dormantStarts_.end(), waiting.begin(), waiting.end());
    waiting.clear();
    // The batch's storage goes back for the next call.
    batch.clear();
    if (startBatch_.capacity() < batch.capacity()) startBatch_.swap(batch);
    if (!more) return;
  }
}

void Scene::deactivated(GameObject& object) {
  // An object switched off loses its running routines.
  for (const auto& b : object.behaviours_) routines_.stopAll(b.get());
}

namespace {
bool ticks(const Behaviour* b) { return b && b->enabled() && !b->destroyed() && b->gameObject().activeInHierarchy(); }
}  // namespace

void Scene::frameTick() {
  const std::size_t n = frameList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = frameList_[i];
    if (ticks(b) && b->started_) b->onFrame();
  }
}

void Scene::lateTick() {
  const std::size_t n = lateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = lateList_[i];
    if (ticks(b) && b->started_) b->onLateFrame();
  }
}

void Scene::physicsStep(float dt) {
  const std::size_t n = physicsList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = physicsList_[i];
    if (ticks(b) && b->started_) b->onPhysicsStep();
  }
  pushTransforms();
  physics_->step(dt);
  pullTransforms();
  deliverContacts();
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
  for (GameObject* o : bodyObjects_) {
    if (!o->activeInHierarchy_) continue;
    const Vec3 p = o->position();
    const Quat r = o->rotation();
    if (o->synced_ && p == o->syncedPosition_ && r == o->syncedRotation_) continue;
    for (const Collider& c : o->colliders_)
      if (c.body) physics_->setTransform(c.body, p, r);
    o->syncedPosition_ = p;
    o->syncedRotation_ = r;
    o->synced_ = true;
  }
}

void Scene::pullTransforms() {
  for (GameObject* o : bodyObjects_) {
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
  // A copy, in storage kept from step to step: a handler may change the physics world.
  std::vector<ContactEvent>& events = delivering_;
  events.assign(physics_->events().begin(), physics_->events().end());
  for (const ContactEvent& e : events) {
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

// ---- destroys ------------------------------------------------------------------------------------------
void Scene::destroyNow(GameObject& object) {
  const auto children = object.children_;
  for (GameObject* c : children) destroyNow(*c);
  for (const auto& b : object.behaviours_) {
    b->destroyed_ = true;
    routines_.stopAll(b.get());
  }
  behaviourListDirty_ = true;
  removeBodies(object);
  object.destroyRequested_ = true;
  object.dead_ = true;
  object.activeInHierarchy_ = false;
  if (auto it = tags_.find(object.tag_); it != tags_.end()) it->second.erase(&object);
  for (auto [lo, hi] = names_.equal_range(object.name_); lo != hi; ++lo)
    if (lo->second == &object) {
      names_.erase(lo);
      break;
    }
  if (object.parent_ && !object.parent_->dead_) {
    auto& siblings = object.parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
  }
  object.parent_ = nullptr;
}

void Scene::sweep() {
  const double now = ctx_.time.time;
  for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
    if (now + 1e-7 >= it->second) {
      if (GameObject* o = it->first.get(); o && !o->destroyRequested_) {
        o->destroyRequested_ = true;
        pendingDestroy_.push_back(it->first);
      }
      it = delayedDestroy_.erase(it);
    } else {
      ++it;
    }
  }
  if (pendingDestroy_.empty()) return;
  auto pending = std::move(pendingDestroy_);
  pendingDestroy_.clear();
  bool any = false;
  for (auto& ref : pending)
    if (GameObject* o = ref.get()) {
      destroyNow(*o);
      any = true;
    }
  if (!any) return;
  if (behaviourListDirty_) {
    std::erase_if(behaviourList_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(pendingStarts_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(dormantStarts_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(frameList_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(lateList_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(physicsList_, [](Behaviour* b) { return b->destroyed_; });
    behaviourListDirty_ = false;
  }
  std::erase_if(bodyObjects_, [](GameObject* o) { return o->dead_; });
  std::erase_if(cameraObjects_, [](GameObject* o) { return o->dead_; });
  std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->dead_; });
}

}  // namespace crowdrun
