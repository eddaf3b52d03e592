// scene graph: objects with tags, active flags, parents and transforms; behaviours and their
// lifecycle; object templates; the tag index; contacts delivered to behaviours
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/context.h"
#include "platform/fields.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/routine.h"

namespace crowdrun {

class Scene;
class GameObject;
class Engine;

using ObjectId = std::uint64_t;

// ---- storage kept for reuse ----------------------------------------------------------------------
// Blocks of a few fixed sizes, each handed out again once given back: the objects a running
// level makes and destroys frame after frame (bursts, members lost and joined) take the storage
// their predecessors left instead of asking the heap. It is shared by whatever holds a block,
// so an object's storage can outlive its scene (a reference left looking at it).
class BlockPools {
 public:
  BlockPools() = default;
  BlockPools(const BlockPools&) = delete;
  BlockPools& operator=(const BlockPools&) = delete;
  ~BlockPools();
  void* take(std::size_t size, std::size_t align);
  void give(void* block, std::size_t size, std::size_t align) noexcept;

 private:
  struct Free {
    Free* next;
  };
  struct Pool {
    std::size_t size, align;
    Free* free = nullptr;
    std::size_t nextChunk = 16;  // blocks in the next chunk taken from the heap
  };
  Pool& poolOf(std::size_t size, std::size_t align);
  std::vector<Pool> pools_;
  static constexpr std::size_t kSizeSlots = 1024;
  std::array<std::uint16_t, kSizeSlots> bySize_{};     // a pool's place in pools_ + 1 by block size
  std::vector<std::pair<void*, std::size_t>> chunks_;  // with their alignment
};

// An allocator over BlockPools for one block at a time (nodes, objects); arrays, and any use
// without pools, go to the heap as usual.
template <class T>
struct PoolAllocator {
  using value_type = T;
  std::shared_ptr<BlockPools> pools;

  PoolAllocator() = default;
  explicit PoolAllocator(std::shared_ptr<BlockPools> p) : pools(std::move(p)) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& o) : pools(o.pools) {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) {
    if (n == 1 && pools) return static_cast<T*>(pools->take(sizeof(T), alignof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && pools)
      pools->give(p, sizeof(T), alignof(T));
    else
      ::operator delete(p, std::align_val_t(alignof(T)));
  }
  template <class U>
  bool operator==(const PoolAllocator<U>& o) const {
    return pools == o.pools;
  }
};

// Objects by name; several may share one (every crowd member has the same). Each name's objects
// are linked through the objects themselves, in no order: a lookup takes the earliest created of
// them, and an object comes and goes without a search among its namesakes.
using NameIndex =
    std::map<std::string, GameObject*, std::less<>, PoolAllocator<std::pair<const std::string, GameObject*>>>;
enum class Space { Self, World };

struct Collision {
  GameObject* other = nullptr;
  Vec3 normal{0.0f};  // points from the other object towards this one
  Vec3 point{0.0f};
};

// ---- behaviours -----------------------------------------------------------------------------
// The per-frame steps a behaviour class has. The scene calls a behaviour only for the steps its
// class overrides; a behaviour attached without its class known is called for all of them.
// Contact reports are handed only to objects with a behaviour that has the handler.
enum TickHook : std::uint16_t {
  kFrameHook = 1 << 0,
  kLateHook = 1 << 1,
  kPhysicsHook = 1 << 2,
  kTriggerEnterHook = 1 << 3,
  kTriggerStayHook = 1 << 4,
  kTriggerExitHook = 1 << 5,
  kCollisionEnterHook = 1 << 6,
  kCollisionStayHook = 1 << 7,
  kCollisionExitHook = 1 << 8,
  kAllHooks = (1 << 9) - 1,
};

class Behaviour;
template <class T>
constexpr std::uint16_t tickHooksOf();
template <class T, class... Args>
std::shared_ptr<T> makeBehaviourIn(const std::shared_ptr<BlockPools>& pools, Args&&... args);

class Behaviour : public std::enable_shared_from_this<Behaviour> {
 public:
  virtual ~Behaviour() = default;
  virtual std::string_view className() const = 0;
  // Before-first-frame steps of one batch run in ascending order of this value, then creation order.
  virtual int startOrder() const { return 0; }
  virtual void bindFields(FieldBinder&) {}
  virtual void bindOperations(OperationTable&) {}

  virtual void onCreate() {}
  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onLateFrame() {}
  virtual void onTriggerEnter(GameObject&) {}
  virtual void onTriggerStay(GameObject&) {}
  virtual void onTriggerExit(GameObject&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool destroyed() const { return destroyed_; }
  GameObject& gameObject() const {
    assert(object_ && "behaviour is not attached to an object");
    return *object_;
  }
  Scene& scene() const;
  Context& ctx() const;

  // Timed routines belong to their behaviour and die with it.
  void startRoutine(std::string name, Routine routine);
  void stopRoutine(std::string_view name);
  void stopAllRoutines();
  bool routineRunning(std::string_view name) const;

 protected:
  // Short forms of the services every behaviour uses.
  PreferenceStore& store() const;
  Random& random() const;
  const Input& input() const;
  Time& time() const;
  void log(std::string_view line) const;

 private:
  friend class Scene;
  friend class GameObject;
  template <class T, class... Args>
  friend std::shared_ptr<T> makeBehaviourIn(const std::shared_ptr<BlockPools>& pools, Args&&... args);
  GameObject* object_ = nullptr;
  std::uint16_t hooks_ = kAllHooks;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  // Where the scene lists it: all behaviours, then the frame, late and physics-step tick lists.
  std::uint32_t listed_[4] = {0, 0, 0, 0};
  [[no_unique_address]] LiveCounted<LiveKind::Behaviour> counted_;
};

template <class T>
constexpr std::uint16_t tickHooksOf() {
  static_assert(std::is_base_of_v<Behaviour, T>);
  using Step = void (Behaviour::*)();
  using Trigger = void (Behaviour::*)(GameObject&);
  using Hit = void (Behaviour::*)(const Collision&);
  std::uint16_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFrame), Step>) hooks |= kFrameHook;
  if constexpr (!std::is_same_v<decltype(&T::onLateFrame), Step>) hooks |= kLateHook;
  if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), Step>) hooks |= kPhysicsHook;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), Trigger>) hooks |= kTriggerEnterHook;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), Trigger>) hooks |= kTriggerStayHook;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), Trigger>) hooks |= kTriggerExitHook;
  if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), Hit>) hooks |= kCollisionEnterHook;
  if constexpr (!std::is_same_v<decltype(&T::onCollisionStay), Hit>) hooks |= kCollisionStayHook;
  if constexpr (!std::is_same_v<decltype(&T::onCollisionExit), Hit>) hooks |= kCollisionExitHook;
  return hooks;
}

// A new behaviour of class T that knows which per-frame steps it has, in `pools` when given.
template <class T, class... Args>
std::shared_ptr<T> makeBehaviourIn(const std::shared_ptr<BlockPools>& pools, Args&&... args) {
  auto b = pools ? std::allocate_shared<T>(PoolAllocator<T>(pools), std::forward<Args>(args)...)
                 : std::make_shared<T>(std::forward<Args>(args)...);
  b->hooks_ = tickHooksOf<T>();
  return b;
}

// One shared instance per class: the first object of the class created in a scene claims it;
// it reads as empty once that object (or its whole scene) is gone.
template <class T>
class SharedInstance {
 public:
  // Read by every member in its tick: the raw pointer saves taking a reference each time; the
  // weak reference only tells whether the instance is still alive.
  T* get() const {
    T* t = p_.expired() ? nullptr : raw_;
    return t && !t->destroyed() ? t : nullptr;
  }
  T* operator->() const {
    T* t = get();
    assert(t && "shared instance read before any object of its class exists");
    return t;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool is(const T* t) const { return get() == t; }
  // Returns true when `self` became the instance.
  bool claim(T* self) {
    if (get()) return false;
    p_ = std::static_pointer_cast<T>(self->shared_from_this());
    raw_ = self;
    return true;
  }

 private:
  std::weak_ptr<T> p_;
  T* raw_ = nullptr;
};

// ---- physics components -----------------------------------------------------------------------
struct Collider {
  ShapeDesc shape;
  bool trigger = false;
  bool enabled = true;
  float friction = 0.5f;
  BodyId body = 0;  // set while the collider is in the physics world
};

struct RigidBody : Component {
  float mass = 1.0f;
  bool gravity = true;
  bool freezeRotation = false;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // Along the object's own axes: the velocity a dynamic body leaves with when it first enters
  // the physics world (a projectile copied from a template flies off on its own).
  Vec3 startVelocity{0.0f};

  bool kinematic() const { return kinematic_; }
  void setKinematic(bool on);
  void addForce(Vec3 v, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vec3 v, ForceMode mode = ForceMode::Force);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  void setAngularVelocity(Vec3 v);

 private:
  friend class Scene;
  friend class GameObject;
  bool kinematic_ = false;
  bool launched_ = false;
};

// ---- objects ------------------------------------------------------------------------------------
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  // With pools, its behaviour list and components take their storage from them.
  GameObject(Scene& scene, ObjectId id, std::string name, std::shared_ptr<BlockPools> pools = nullptr);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return scene_; }
  ObjectId id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string_view tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  bool destroyRequested() const { return destroyRequested_; }

  // Panels report being shown and hidden to the run's event record.
  bool isPanel() const { return panel_; }
  void setPanel(bool panel) { panel_ = panel; }

  GameObject* parent() const { return parent_; }
  void setParent(GameObject* parent, bool keepWorldTransform = true);
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Counts every change of the children list (a child joining or leaving), to tell it unchanged.
  std::uint64_t childrenChanges() const { return childrenChanges_; }
  GameObject* findChild(std::string_view name) const;  // direct child by name

  // Transform. Position and rotation are world-space; local ones are relative to the parent.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) { localRotation_ = glm::normalize(q); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }
  // Under an object at the top of the scene that only moves its children (a crowd's own object,
  // most groups) these are the sums the walk up the parents makes there, worked out inline: a big
  // crowd's members ask for them many times a frame.
  Vec3 position() const {
    if (!parent_) return localPosition_;
    return parentOnlyMovesAtTop() ? parent_->localPosition_ + localPosition_ : positionThroughParents();
  }
  void setPosition(Vec3 p) {
    if (parent_ && parentOnlyMovesAtTop())
      localPosition_ = p - parent_->localPosition_;
    else
      setPositionThroughParents(p);
  }
  Quat rotation() const {
    // (An unturned child of an unturned parent at the top: the unit rotation, kept as it is.)
    if (!parent_ || (localRotation_ == kIdentity && !parent_->parent_ && parent_->localRotation_ == kIdentity))
      return localRotation_;
    return rotationThroughParents();
  }
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 lossyScale() const;
  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void lookAt(Vec3 target, Vec3 worldUp = Vec3{0, 1, 0});
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  // Where the fields every frame reads of an object lie (its flags, parent, transform, tag and
  // bodies), for asking for them ahead of a walk over many objects.
  const char* frameFieldsBegin() const { return reinterpret_cast<const char*>(&pools_); }
  const char* frameFieldsEnd() const { return reinterpret_cast<const char*>(&soleBody_ + 1); }

  // Behaviours.
  template <class T, class... Args>
  T& addBehaviour(Args&&... args) {
    auto b = makeBehaviourIn<T>(blockPools(), std::forward<Args>(args)...);
    T& ref = *b;
    attach(std::move(b));
    return ref;
  }
  Behaviour& attach(std::shared_ptr<Behaviour> behaviour);
  template <class T>
  T* behaviour() const {
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  Behaviour* behaviourNamed(std::string_view className) const;
  using BehaviourVector = std::vector<std::shared_ptr<Behaviour>, PoolAllocator<std::shared_ptr<Behaviour>>>;
  const BehaviourVector& behaviours() const { return behaviours_; }
  // The storage its parts are kept in (the scene's pools for switched-on or switched-off parts;
  // none, the heap): behaviours made for it go there too.
  std::shared_ptr<BlockPools> blockPools() const { return behaviours_.get_allocator().pools; }

  // Components.
  template <class C>
  C* get() const {
    return std::get<Held<C>>(components_).get();
  }
  template <class C>
  C& add() {
    auto& slot = std::get<Held<C>>(components_);
    if (!slot) {
      slot.reset(pools_ ? new (pools_->take(sizeof(C), alignof(C))) C() : new C());
      slot->owner = this;
      componentAdded(*slot);
    }
    return *slot;
  }

  // Physics.
  Collider& addCollider(ShapeDesc shape, bool trigger);
  std::vector<Collider>& colliders() { return colliders_; }
  const std::vector<Collider>& colliders() const { return colliders_; }
  void setColliderEnabled(std::size_t index, bool enabled);
  void setCollidersEnabled(bool enabled);
  RigidBody* rigidBody() const { return rigidBody_.get(); }
  RigidBody& addRigidBody();

 private:
  friend class Scene;
  friend struct RigidBody;
  void componentAdded(Component&) {}
  void componentAdded(AudioSource& source);
  void componentAdded(Camera& camera);
  glm::mat4 worldMatrix() const;
  // The parent (there is one) stands at the top, unturned and unscaled.
  bool parentOnlyMovesAtTop() const {
    return !parent_->parent_ && parent_->localRotation_ == kIdentity && parent_->localScale_ == Vec3{1.0f};
  }
  Vec3 positionThroughParents() const;
  void setPositionThroughParents(Vec3 p);
  Quat rotationThroughParents() const;

  // What every frame reads of every object first and together (the flags, the parent, the
  // transform, the tag, the bodies and where the physics world last saw it): a big crowd's
  // members each cost the cache as few lines as these take. Then what contacts, building,
  // finding and destroying read.
  BlockPools* pools_;  // kept alive by the storage this object itself lives in
  Scene& scene_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool awakened_ = false;
  bool destroyRequested_ = false;
  bool dead_ = false;             // destroyed; gone from the scene at the end of the sweep
  bool listedForBodies_ = false;  // in the scene's list of objects with bodies
  bool panel_ = false;
  bool synced_ = false;
  std::uint16_t contactHooks_ = 0;  // what its behaviours' contact handlers together take
  GameObject* parent_ = nullptr;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  std::string tag_ = "Untagged";
  std::vector<Collider> colliders_;
  // What the physics world last saw of this object (to tell game moves from physics moves).
  Vec3 syncedPosition_{0.0f};
  Quat syncedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  // The body of its only collider in the physics world, when it has exactly one there (most
  // objects): moved without reading the colliders. 0: none, or several.
  BodyId soleBody_ = 0;
  BehaviourVector behaviours_;
  // A component goes back where it came from: its owner's pools, or the heap.
  struct ComponentDelete {
    template <class C>
    void operator()(C* c) const noexcept {
      BlockPools* pools = c->owner->pools_;
      if (!pools) {
        delete c;
        return;
      }
      c->~C();
      pools->give(c, sizeof(C), alignof(C));
    }
  };
  template <class C>
  using Held = std::unique_ptr<C, ComponentDelete>;
  Held<RigidBody> rigidBody_;
  std::tuple<Held<Renderer>, Held<ParticleSystem>, Held<Camera>, Held<LineRenderer>, Held<Animator>,
             Held<LegacyAnimation>, Held<AudioSource>, Held<Widget>, Held<Text>, Held<Slider>, Held<Image>,
             Held<Canvas>, Held<Button>>
      components_;
  ObjectId id_;
  std::size_t place_ = 0;  // in the scene's list of objects
  std::string name_;
  NameIndex::iterator nameEntry_;   // its name's entry in the scene's name index
  GameObject* namePrev_ = nullptr;  // and its namesakes
  GameObject* nameNext_ = nullptr;
  std::vector<GameObject*> children_;
  std::uint64_t childrenChanges_ = 0;
  [[no_unique_address]] LiveCounted<LiveKind::Object> counted_;
};

// ---- the scene ------------------------------------------------------------------------------------
using TemplateBuilder = std::function<GameObject&(Scene&)>;

class Scene {
 public:
  Scene(Context& ctx, int index, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Context& ctx() const { return ctx_; }
  int index() const { return index_; }
  const std::string& name() const { return name_; }
  PhysicsWorld& physics() { return *physics_; }
  RoutineScheduler& routines() { return routines_; }

  // Creating objects. While the scene is being built (or a template copied) nothing is created
  // in the lifecycle sense; that happens when the build ends.
  GameObject& create(std::string name, GameObject* parent = nullptr);
  void registerTemplate(std::string name, TemplateBuilder builder);
  bool hasTemplate(std::string_view name) const;
  std::vector<std::string> templateNames() const;
  // A copy of a template at a position and rotation, optionally under a parent; its behaviours
  // are created inside this call, their before-first-frame steps come before their first tick.
  GameObject& instantiate(const TemplateRef& tmpl, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  // Destroys the object (and its children) at the end of this frame, or `delay` game seconds later.
  void destroy(GameObject& object, double delay = 0.0);

  // Materials: name -> colour.
  void setMaterial(std::string name, Colour colour) { materials_[std::move(name)] = colour; }
  Colour materialColour(std::string_view name) const;
  bool hasMaterial(std::string_view name) const { return materials_.find(name) != materials_.end(); }
  const std::map<std::string, Colour, std::less<>>& materials() const { return materials_; }

  // Finding. First = earliest created active object with the tag.
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;  // into `out`, reusing its storage
  GameObject* findByName(std::string_view name) const;                             // earliest created, active or not
  // Every object of the scene, in creation order (the destroyed ones skipped).
  class ObjectList {
   public:
    using Slots = std::vector<std::shared_ptr<GameObject>>;
    class iterator {
     public:
      using value_type = std::shared_ptr<GameObject>;
      using reference = const value_type&;
      using pointer = const value_type*;
      using difference_type = std::ptrdiff_t;
      using iterator_category = std::forward_iterator_tag;
      iterator() = default;
      iterator(Slots::const_iterator at, Slots::const_iterator end) : at_(at), end_(end) { skip(); }
      reference operator*() const { return *at_; }
      pointer operator->() const { return &*at_; }
      iterator& operator++() {
        ++at_;
        skip();
        return *this;
      }
      iterator operator++(int) {
        iterator was = *this;
        ++*this;
        return was;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }

     private:
      void skip() {
        while (at_ != end_ && !*at_) ++at_;
      }
      Slots::const_iterator at_{}, end_{};
    };
    using const_iterator = iterator;
    ObjectList(const Slots& slots, std::size_t gaps) : slots_(slots), gaps_(gaps) {}
    iterator begin() const { return {slots_.begin(), slots_.end()}; }
    iterator end() const { return {slots_.end(), slots_.end()}; }
    std::size_t size() const { return slots_.size() - gaps_; }
    bool empty() const { return size() == 0; }
    const std::shared_ptr<GameObject>& front() const {
      assert(!empty() && "front of an empty object list");
      return *begin();
    }

   private:
    const Slots& slots_;
    std::size_t gaps_;
  };
  ObjectList objects() const { return {objects_, objectGaps_}; }
  // Counts every change of any object's tag in this scene, to tell the tags unchanged.
  std::uint64_t tagChanges() const { return tagChanges_; }
  // Counts every time some object became active or inactive in the hierarchy (made, switched,
  // moved under another parent or destroyed), to tell the set of active objects unchanged.
  std::uint64_t activeChanges() const { return activeChanges_; }
  template <class T>
  T* findBehaviour() const {
    for (Behaviour* b : behaviourList_)
      if (b && b->created_)
        if (auto* t = dynamic_cast<T*>(b)) return t;
    return nullptr;
  }
  Behaviour* findBehaviourNamed(std::string_view className) const;

  // Buttons: calls `Class.operation` on the behaviour of that class on `target` (an object's
  // name); with no target, on the pressed button's own behaviour of that class when it has one,
  // else on the scene's first created behaviour of that class. "object.show" and "object.hide"
  // show or hide the target itself. Returns false, with a reason, when there is nothing to call.
  bool invoke(std::string_view operation, std::string_view target, std::string_view argument, std::string& error,
              GameObject* pressed = nullptr);
  // A press of the button on `object`: its operation, then each of its further calls.
  bool press(GameObject& object, std::string& error);

  // The main camera, the one the screen shows: the earliest created enabled camera on an active
  // object tagged "MainCamera", else the earliest created enabled camera.
  GameObject* mainCamera() const;

  // Building: objects made between the outermost begin and end are created when it ends (the
  // engine builds its scenes so; a tool that only looks at a layout may never end it).
  void beginBuild() { ++building_; }
  void endBuild();  // the outermost end creates every active object's behaviours, then queues their starts
  bool building() const { return building_ > 0; }
  // After an object's colliders, rigid body or scale were changed in place: its bodies follow.
  void collidersChanged(GameObject& object);

 private:
  // The frame's steps are the engine's to run, in its order.
  friend class Engine;
  void runPendingStarts();
  void physicsStep(float dt);
  void frameTick();
  void lateTick();
  void sweep();  // pending and due destroys

  // What objects and behaviours tell their scene.
  friend class GameObject;
  friend class Behaviour;
  void retag(GameObject& object, const std::string& oldTag);
  void renamed(GameObject& object, const std::string& oldName);
  void activeChanged(GameObject& object);
  void behaviourAttached(GameObject& object, Behaviour& behaviour);
  void runPendingStartsLater(Behaviour& b);
  void behaviourEnabled() { dormantMayWake_ = true; }

  struct BySeq {
    bool operator()(const GameObject* a, const GameObject* b) const { return a->id() < b->id(); }
  };
  void refreshActive(GameObject& object, bool parentActive);
  std::vector<GameObject*> activeWalk_;  // the children refreshActive is walking, at every depth
  void awakenFrom(std::size_t first);    // objects_[first..] that are active and not yet created
  void awaken(GameObject& object);
  void queueStart(Behaviour& b);
  void deactivated(GameObject& object);
  BodyDesc bodyDescOf(const GameObject& object, std::size_t index, std::size_t main) const;
  void addBodies(GameObject& object);
  void removeBodies(GameObject& object);
  void pushTransforms();
  void pullTransforms();
  static void noteSoleBody(GameObject& object);
  void deliverContacts();
  void destroyNow(GameObject& object);

  Context& ctx_;
  int index_;
  std::string name_;
  std::unique_ptr<PhysicsWorld> physics_;
  RoutineScheduler routines_;
  ObjectId nextId_ = 1;
  int building_ = 0;
  int nextAudioId_ = 1;
  // Creation order. A destroyed object leaves a null behind (each object knows its place), and
  // the list is closed up once a quarter of it is such gaps: a destroy in a big scene costs no
  // pass over every object. Whoever walks it steps over the nulls.
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::size_t objectGaps_ = 0;
  void closeUpObjects();
  // Storage reused for objects and index entries; before the indexes, so that it outlasts them.
  std::shared_ptr<BlockPools> pools_ = std::make_shared<BlockPools>();
  // Storage for the objects made switched off (a crowd member's props, say), with their
  // components and behaviours: kept apart from the active ones, so that the objects a frame
  // walks lie next to each other instead of a page apart.
  std::shared_ptr<BlockPools> coldPools_ = std::make_shared<BlockPools>();
  using TagSet = std::set<GameObject*, BySeq, PoolAllocator<GameObject*>>;
  std::map<std::string, TagSet, std::less<>> tags_;  // tag index
  TagSet& tagged(const std::string& tag);
  NameIndex names_{PoolAllocator<std::pair<const std::string, GameObject*>>(pools_)};
  void listName(GameObject& object);
  void unlistName(GameObject& object);
  // Behaviours in creation order: all of them, and those with a frame tick, a late tick and a
  // physics-step tick. A destroyed behaviour leaves a null behind (each behaviour knows its
  // places); a list is closed up once a quarter of it is such gaps, so a destroy costs the same
  // however many behaviours there are. Whoever walks these lists steps over the nulls.
  enum BehaviourListKind { kAllList, kFrameList, kLateList, kPhysicsList, kBehaviourLists };
  struct BehaviourList {
    std::vector<Behaviour*> items;
    std::vector<GameObject*> objects;  // each one's object, beside it: fetched ahead without reading the behaviour
    std::size_t gaps = 0;
  };
  BehaviourList lists_[kBehaviourLists];
  std::vector<Behaviour*>& behaviourList_ = lists_[kAllList].items;
  std::vector<Behaviour*>& frameList_ = lists_[kFrameList].items;
  std::vector<Behaviour*>& lateList_ = lists_[kLateList].items;
  std::vector<Behaviour*>& physicsList_ = lists_[kPhysicsList].items;
  void listBehaviour(BehaviourListKind kind, Behaviour& b);
  void unlistBehaviour(BehaviourListKind kind, Behaviour& b);
  void closeUp(BehaviourListKind kind);
  std::vector<Behaviour*> pendingStarts_;
  // Starts put off because their behaviour was disabled or its object inactive. They are looked
  // at again only once some behaviour was enabled or some object activated since.
  std::vector<Behaviour*> dormantStarts_;
  bool dormantMayWake_ = false;
  std::vector<Behaviour*> startBatch_, startWaiting_, startSorted_;  // kept for their capacity
  std::vector<std::pair<int, std::uint32_t>> startKeys_;             // the same
  void orderStarts(std::vector<Behaviour*>& batch);
  // A template, with which objects of its last copy ended up switched off inside the copy (by
  // place in creation order): the next copy takes their storage from the cold pools.
  struct Template {
    TemplateBuilder build;
    std::vector<bool> cold;
  };
  std::map<std::string, Template, std::less<>> templates_;
  // The copy being made, with the place its first object has in objects_.
  const std::vector<bool>* coldPlan_ = nullptr;
  std::size_t copyFirst_ = 0;
  bool placingCold(const GameObject* parent) const;
  void learnColdPlan(Template& t, const GameObject& root, std::size_t first);
  std::map<std::string, Colour, std::less<>> materials_;
  // Owner by body id (ids count up from 1 and are never reused); null once the body is gone.
  std::vector<GameObject*> bodyOwners_;
  GameObject* ownerOf(BodyId id) const { return id < bodyOwners_.size() ? bodyOwners_[id] : nullptr; }
  std::vector<GameObject*> bodyObjects_;    // objects with bodies, in creation order
  std::vector<GameObject*> pulling_;        // objects the last physics step moved, kept for its capacity
  std::vector<GameObject*> cameraObjects_;  // objects with a camera, in creation order
  std::vector<ObjectRef> pendingDestroy_, sweeping_;
  std::vector<std::pair<ObjectRef, double>> delayedDestroy_;
  // Objects the sweep destroyed, to take out of the object lists when it ends; kept for capacity.
  std::vector<GameObject*> swept_;
  bool startsHaveDestroyed_ = false;  // a destroyed behaviour still waits for its start
  std::uint64_t tagChanges_ = 0;
  std::uint64_t activeChanges_ = 0;
};

// What every behaviour's tick asks for: inline, a few loads instead of a chain of calls.
inline Scene& Behaviour::scene() const { return gameObject().scene(); }
inline Context& Behaviour::ctx() const { return scene().ctx(); }
inline const Input& Behaviour::input() const { return ctx().input(); }
inline Time& Behaviour::time() const { return ctx().time; }

}  // namespace crowdrun
