// the scene: objects by tag and name, templates, buttons, cameras, behaviour lifecycle and ticks, destroys
#include "platform/scene.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace crowdrun {

// ---- BlockPools ----------------------------------------------------------------------------------------
namespace {
// A pool that has grown to chunks this large takes whole huge pages from then on: a crowd of
// thousands spreads over many megabytes, and with small pages every member costs the address
// cache a miss of its own.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeChunk = kHugePage / 2;

void* takeChunk(std::size_t bytes, std::size_t align) {
  void* chunk = ::operator new(bytes, std::align_val_t(align));
#if defined(__linux__)
  if (align >= kHugePage) madvise(chunk, bytes, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
  return chunk;
}
}  // namespace

BlockPools::~BlockPools() {
  for (auto [chunk, align] : chunks_) ::operator delete(chunk, std::align_val_t(align));
}

BlockPools::Pool& BlockPools::poolOf(std::size_t size, std::size_t align) {
  // Looked up by size first: every object, node and behaviour class has a pool of its own.
  if (size < kSizeSlots)
    if (const std::uint16_t at = bySize_[size]; at > 0 && pools_[at - 1].align == align) return pools_[at - 1];
  for (Pool& p : pools_)
    if (p.size == size && p.align == align) return p;
  Pool& p = pools_.emplace_back(Pool{size, align});
  if (size < kSizeSlots && bySize_[size] == 0 && pools_.size() <= UINT16_MAX)
    bySize_[size] = static_cast<std::uint16_t>(pools_.size());
  return p;
}

void* BlockPools::take(std::size_t size, std::size_t align) {
  Pool& p = poolOf(size, align);
  if (!p.free) {
    // A chunk of blocks, each at least as large and as aligned as a free-list link.
    const std::size_t a = std::max(align, alignof(Free));
    const std::size_t step = (std::max(size, sizeof(Free)) + a - 1) / a * a;
    // Chunks double until a pool is large, then come as whole huge pages.
    std::size_t bytes = step * p.nextChunk, chunkAlign = a;
    if (bytes >= kLargeChunk && a <= kHugePage) {
      bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      chunkAlign = kHugePage;
    }
    const std::size_t count = bytes / step;
    auto* chunk = static_cast<std::byte*>(takeChunk(bytes, chunkAlign));
    chunks_.emplace_back(chunk, chunkAlign);
    for (std::size_t i = count; i-- > 0;) p.free = new (chunk + i * step) Free{p.free};
    if (step * p.nextChunk < kHugePage) p.nextChunk *= 2;
  }
  Free* block = p.free;
  p.free = block->next;
  return block;
}

void BlockPools::give(void* block, std::size_t size, std::size_t align) noexcept {
  Pool& p = poolOf(size, align);
  p.free = new (block) Free{p.free};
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
    if (o)
      for (auto& b : o->behaviours_) b->destroyed_ = true;
  for (auto& o : objects_) {
    if (!o) continue;
    o->children_.clear();
    o->parent_ = nullptr;
  }
}

bool Scene::placingCold(const GameObject* parent) const {
  if (parent && !parent->activeInHierarchy_) return true;
  if (!coldPlan_) return false;
  const std::size_t at = objects_.size() - copyFirst_;
  return at < coldPlan_->size() && (*coldPlan_)[at];
}

GameObject& Scene::create(std::string name, GameObject* parent) {
  const std::shared_ptr<BlockPools>& pools = placingCold(parent) ? coldPools_ : pools_;
  auto obj =
      std::allocate_shared<GameObject>(PoolAllocator<GameObject>(pools), *this, nextId_++, std::move(name), pools);
  GameObject& ref = *obj;
  ref.place_ = objects_.size();
  objects_.push_back(std::move(obj));
  TagSet& sameTag = tagged(ref.tag_);
  sameTag.insert(sameTag.end(), &ref);  // the newest object: the last of its tag
  listName(ref);
  if (parent) {
    ref.parent_ = parent;
    parent->children_.push_back(&ref);
    ++parent->childrenChanges_;
  }
  ref.activeInHierarchy_ = false;
  refreshActive(ref, parent ? parent->activeInHierarchy_ : true);
  return ref;
}

void Scene::registerTemplate(std::string name, TemplateBuilder builder) {
  templates_[std::move(name)] = Template{std::move(builder), {}};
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
  Template& t = it->second;
  const std::vector<bool>* outerPlan = std::exchange(coldPlan_, &t.cold);
  const std::size_t outerFirst = std::exchange(copyFirst_, first);
  beginBuild();
  GameObject& root = t.build(*this);
  coldPlan_ = outerPlan;
  copyFirst_ = outerFirst;
  learnColdPlan(t, root, first);
  if (parent) root.setParent(parent, false);
  root.setPosition(position);
  root.setRotation(rotation);
  if (--building_ == 0) awakenFrom(first);
  return root;
}

void Scene::learnColdPlan(Template& t, const GameObject& root, std::size_t first) {
  // Switched off inside the copy: itself or an object above it, up to the copy's root, is off.
  t.cold.resize(objects_.size() - first);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    bool off = false;
    for (const GameObject* o = objects_[i].get(); o && !off; o = o == &root ? nullptr : o->parent_)
      off = !o->activeSelf_;
    t.cold[i - first] = off;
  }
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
  tagged(object.tag_).insert(&object);
}

Scene::TagSet& Scene::tagged(const std::string& tag) {
  auto it = tags_.find(tag);
  if (it == tags_.end()) it = tags_.try_emplace(tag, BySeq{}, PoolAllocator<GameObject*>(pools_)).first;
  return it->second;
}

void Scene::renamed(GameObject& object, const std::string& oldName) {
  if (object.dead_) return;
  assert(object.nameEntry_->first == oldName && "an object lost its name's entry");
  (void)oldName;
  unlistName(object);
  listName(object);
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

void Scene::listName(GameObject& object) {
  // A name's entry stays once made, empty or not: names come from the game's data, and the
  // objects a running level makes and destroys come back under the same few.
  auto entry = names_.find(object.name_);
  if (entry == names_.end()) entry = names_.try_emplace(object.name_, nullptr).first;
  object.nameEntry_ = entry;
  object.namePrev_ = nullptr;
  object.nameNext_ = entry->second;
  if (entry->second) entry->second->namePrev_ = &object;
  entry->second = &object;
}

void Scene::unlistName(GameObject& object) {
  if (object.namePrev_)
    object.namePrev_->nameNext_ = object.nameNext_;
  else
    object.nameEntry_->second = object.nameNext_;
  if (object.nameNext_) object.nameNext_->namePrev_ = object.namePrev_;
  object.namePrev_ = object.nameNext_ = nullptr;
}

GameObject* Scene::findByName(std::string_view name) const {
  auto entry = names_.find(name);
  if (entry == names_.end()) return nullptr;
  GameObject* best = nullptr;
  for (GameObject* o = entry->second; o; o = o->nameNext_)
    if (!best || o->id() < best->id()) best = o;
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
  for (std::size_t i = first; i < objects_.size(); ++i)
    if (GameObject* o = objects_[i].get()) addBodies(*o);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o && o->activeInHierarchy_ && !o->awakened_ && !o->destroyRequested_) awaken(*o);
  }
}

void Scene::refreshActive(GameObject& object, bool parentActive) {
  const bool now = parentActive && object.activeSelf_;
  if (now == object.activeInHierarchy_) return;
  object.activeInHierarchy_ = now;
  ++activeChanges_;
  if (now) {
    dormantMayWake_ = true;
    addBodies(object);
    if (!building()) awaken(object);
  } else {
    removeBodies(object);
    deactivated(object);
  }
  // The children as they are now (a step called from here may change the list), kept on a stack
  // the scene reuses: deeper calls push theirs above and take them off again.
  const std::size_t from = activeWalk_.size();
  activeWalk_.insert(activeWalk_.end(), object.children_.begin(), object.children_.end());
  const std::size_t to = activeWalk_.size();
  for (std::size_t i = from; i < to; ++i) refreshActive(*activeWalk_[i], object.activeInHierarchy_);
  activeWalk_.resize(from);
}

void Scene::activeChanged(GameObject& object) {
  refreshActive(object, object.parent_ ? object.parent_->activeInHierarchy_ : true);
}

void Scene::awaken(GameObject& object) {
  object.awakened_ = true;
  // Those attached meanwhile were created as they came (or wait for the build to end); the list
  // only grows, so the ones there now are walked by place.
  const std::size_t count = object.behaviours_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = object.behaviours_[i].get();
    if (b->created_ || b->destroyed_) continue;
    b->created_ = true;
    b->onCreate();
    queueStart(*b);
    if (!object.activeInHierarchy_) break;  // it switched itself off
  }
}

void Scene::listBehaviour(BehaviourListKind kind, Behaviour& b) {
  auto& list = lists_[kind];
  b.listed_[kind] = static_cast<std::uint32_t>(list.items.size());
  list.items.push_back(&b);
  list.objects.push_back(b.object_);
}

void Scene::unlistBehaviour(BehaviourListKind kind, Behaviour& b) {
  auto& list = lists_[kind];
  assert(b.listed_[kind] < list.items.size() && list.items[b.listed_[kind]] == &b && "behaviour lost its place");
  list.items[b.listed_[kind]] = nullptr;
  list.objects[b.listed_[kind]] = nullptr;
  ++list.gaps;
}

void Scene::closeUp(BehaviourListKind kind) {
  auto& list = lists_[kind];
  std::size_t to = 0;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    Behaviour* b = list.items[i];
    if (!b) continue;
    b->listed_[kind] = static_cast<std::uint32_t>(to);
    list.items[to] = b;
    list.objects[to] = list.objects[i];
    ++to;
  }
  list.items.resize(to);
  list.objects.resize(to);
  list.gaps = 0;
}

void Scene::behaviourAttached(GameObject& object, Behaviour& behaviour) {
  listBehaviour(kAllList, behaviour);
  if (behaviour.hooks_ & kFrameHook) listBehaviour(kFrameList, behaviour);
  if (behaviour.hooks_ & kLateHook) listBehaviour(kLateList, behaviour);
  if (behaviour.hooks_ & kPhysicsHook) listBehaviour(kPhysicsList, behaviour);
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

void Scene::orderStarts(std::vector<Behaviour*>& batch) {
  // By start order, then as queued: each order asked once, sorted in storage kept from call to call.
  auto& keys = startKeys_;
  keys.clear();
  for (std::size_t i = 0; i < batch.size(); ++i)
    keys.emplace_back(batch[i]->startOrder(), static_cast<std::uint32_t>(i));
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::sort(keys.begin(), keys.end());
  auto& sorted = startSorted_;
  sorted.clear();
  for (const auto& k : keys) sorted.push_back(batch[k.second]);
  std::copy(sorted.begin(), sorted.end(), batch.begin());
}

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
    orderStarts(batch);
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

// The behaviours of a tick list lie all over the heap: each step asks for the behaviour and the
// object a few places ahead, both read from the list itself (no wait for a behaviour to come in
// to learn where its object is), so they are in the cache when their turn comes.
void prefetchAhead(const std::vector<Behaviour*>& list, const std::vector<GameObject*>& objects, std::size_t i) {
  constexpr std::size_t kAhead = 12;
  if (i + kAhead < list.size()) {
    __builtin_prefetch(list[i + kAhead]);
    if (const GameObject* next = objects[i + kAhead]) {
      __builtin_prefetch(next->frameFieldsBegin());  // its flags, parent and transform
      __builtin_prefetch(next->frameFieldsBegin() + 64);
    }
  }
}
}  // namespace

void Scene::frameTick() {
  const std::vector<GameObject*>& objects = lists_[kFrameList].objects;
  const std::size_t n = frameList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    prefetchAhead(frameList_, objects, i);
    Behaviour* b = frameList_[i];
    if (ticks(b) && b->started_) b->onFrame();
  }
}

void Scene::lateTick() {
  const std::vector<GameObject*>& objects = lists_[kLateList].objects;
  const std::size_t n = lateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    prefetchAhead(lateList_, objects, i);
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

// ---- destroys ------------------------------------------------------------------------------------------
void Scene::destroyNow(GameObject& object) {
  // Destroyed already this sweep, with a parent that went first.
  if (object.dead_) return;
  // The children go with it: taken out first, so none has to find itself in the list.
  const std::vector<GameObject*> children = std::move(object.children_);
  object.children_.clear();
  if (!children.empty()) ++object.childrenChanges_;
  for (GameObject* c : children) destroyNow(*c);
  for (const auto& b : object.behaviours_) {
    b->destroyed_ = true;
    routines_.stopAll(b.get());
    unlistBehaviour(kAllList, *b);
    if (b->hooks_ & kFrameHook) unlistBehaviour(kFrameList, *b);
    if (b->hooks_ & kLateHook) unlistBehaviour(kLateList, *b);
    if (b->hooks_ & kPhysicsHook) unlistBehaviour(kPhysicsList, *b);
    if (b->startQueued_) startsHaveDestroyed_ = true;
  }
  removeBodies(object);
  object.destroyRequested_ = true;
  object.dead_ = true;
  if (object.activeInHierarchy_) ++activeChanges_;
  object.activeInHierarchy_ = false;
  if (auto it = tags_.find(object.tag_); it != tags_.end()) it->second.erase(&object);
  unlistName(object);
  if (object.parent_ && !object.parent_->dead_) {
    auto& siblings = object.parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
    ++object.parent_->childrenChanges_;
  }
  object.parent_ = nullptr;
  swept_.push_back(&object);
}

namespace {
bool earlier(const GameObject* a, const GameObject* b) { return a->id() < b->id(); }

// Takes the swept objects (in creation order) out of a list in creation order: each one found by
// its id, then the list closed up once from the first gap on, without looking at the others.
template <class List, class Wanted>
void takeOut(List& list, const std::vector<GameObject*>& swept, Wanted wanted) {
  using Item = typename List::value_type;
  auto idOf = [](const Item& item) {
    if constexpr (std::is_pointer_v<Item>)
      return item->id();
    else
      return item.get()->id();
  };
  std::size_t first = list.size();
  auto from = list.begin();
  for (GameObject* o : swept) {
    if (!wanted(*o)) continue;
    from = std::lower_bound(from, list.end(), o->id(), [&](const Item& item, ObjectId id) { return idOf(item) < id; });
    assert(from != list.end() && idOf(*from) == o->id() && "a destroyed object missing from its list");
    first = std::min(first, static_cast<std::size_t>(from - list.begin()));
    *from = nullptr;  // an object's own entry lets it go here, in creation order
    ++from;
  }
  if (first < list.size())
    list.erase(std::remove(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(), nullptr), list.end());
}
}  // namespace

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
  // Swapped with storage kept from sweep to sweep: a destroy may queue more meanwhile.
  std::vector<ObjectRef>& pending = sweeping_;
  pending.swap(pendingDestroy_);
  pendingDestroy_.clear();
  swept_.clear();
  for (auto& ref : pending)
    if (GameObject* o = ref.get()) destroyNow(*o);
  pending.clear();  // its references would keep the objects' storage
  if (swept_.empty()) return;
  for (int kind = 0; kind < kBehaviourLists; ++kind) {
    const BehaviourList& list = lists_[kind];
    if (list.gaps > 0 && list.gaps * 4 >= list.items.size()) closeUp(static_cast<BehaviourListKind>(kind));
  }
  if (startsHaveDestroyed_) {
    std::erase_if(pendingStarts_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(dormantStarts_, [](Behaviour* b) { return b->destroyed_; });
    startsHaveDestroyed_ = false;
  }
  std::sort(swept_.begin(), swept_.end(), earlier);
  takeOut(bodyObjects_, swept_, [](const GameObject& o) { return o.listedForBodies_; });
  takeOut(cameraObjects_, swept_, [](const GameObject& o) { return o.get<Camera>() != nullptr; });
  // The last: this frees them, in creation order.
  for (GameObject* o : swept_) {
    assert(o->place_ < objects_.size() && objects_[o->place_].get() == o && "a destroyed object lost its place");
    objects_[o->place_].reset();
    ++objectGaps_;
  }
  swept_.clear();
  if (objectGaps_ * 4 >= objects_.size()) closeUpObjects();
}

void Scene::closeUpObjects() {
  std::erase(objects_, nullptr);
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->place_ = i;
  objectGaps_ = 0;
}

}  // namespace crowdrun
