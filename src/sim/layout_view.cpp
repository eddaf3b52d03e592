// layout view: the built game scene, its objects' kinds and world boxes, and the layout files
#include "sim/layout_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/levels.h"
#include "core/tags.h"
#include "crowd/asdzxc.h"
#include "crowd/asissstans.h"
#include "crowd/instantiate.h"
#include "level/platorm.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "track/Cannon.h"
#include "track/barrior.h"
#include "track/cannonfire.h"
#include "track/collectablecoin.h"
#include "track/collectablekey.h"
#include "track/collectables.h"
#include "track/jumperr.h"
#include "track/shieldscript.h"
#include "track/spherescript.h"
#include "track/toplayyerr.h"

namespace crowdrun {

namespace {

// Answers questions about a scene that has been built but not started: what kind of thing an
// object is, how far its volumes and drawn parts reach in the world, and where the track, the
// arena and the first crowd members are. The lookups of BuiltGame need a successful build() first,
// since they search the scene it makes. The box functions share one path: a shape or unit mesh
// becomes a local box, whose corners are carried into the world and merged.
template <class T>
bool has(const GameObject& o) {
  return o.behaviour<T>() != nullptr;
}

// The box around a local box (centre c, half extents h) carried into the world by `o`.
Box3 worldBox(const GameObject& o, Vec3 c, Vec3 h) {
  Box3 b{Vec3{1e30f}, Vec3{-1e30f}};
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the signs: i = 5 (binary 101) is +x, -y, +z. All eight are
    // needed, as a turned box can have its extreme at any corner.
    const Vec3 corner{c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
    const Vec3 w = o.transformPoint(corner);
    b.lo = glm::min(b.lo, w);
    b.hi = glm::max(b.hi, w);
  }
  return b;
}

// The first box replaces b outright, so whatever the caller's box held before cannot stretch the
// result.
void grow(Box3& b, const Box3& o, bool& any) {
  if (!any) b = o;
  b.lo = glm::min(b.lo, o.lo);
  b.hi = glm::max(b.hi, o.hi);
  any = true;
}

// An object without an enabled renderer adds no box of its own, but its children are still
// visited.
void shown(const GameObject& o, Box3& b, bool& any) {
  if (const Renderer* r = o.get<Renderer>(); r && r->enabled) grow(b, worldBox(o, Vec3{0.0f}, Vec3{0.5f}), any);
  for (const GameObject* c : o.children()) shown(*c, b, any);
}

}  // namespace

Box3 colliderBox(const GameObject& o, const Collider& c) {
  Vec3 h = c.shape.halfExtents;
  if (c.shape.kind == ShapeKind::Sphere) h = Vec3{c.shape.radius};
  // A capsule stands along local y and is never shorter than its sphere: radius 1 with height 1
  // gives a half height of 1, not 0.5.
  if (c.shape.kind == ShapeKind::Capsule)
    h = Vec3{c.shape.radius, std::max(c.shape.height * 0.5f, c.shape.radius), c.shape.radius};
  return worldBox(o, c.shape.centre, h);
}

bool solidBox(const GameObject& object, Box3& out) {
  out = Box3{object.position(), object.position()};
  bool any = false;
  for (const Collider& c : object.colliders())
    if (!c.trigger) {
      const Box3 cb = colliderBox(object, c);
      if (!any) out = cb;
      out.lo = glm::min(out.lo, cb.lo), out.hi = glm::max(out.hi, cb.hi), any = true;
    }
  return any;
}

// Unlike solidBox, this leaves out untouched when nothing is drawn.
bool shownBox(const GameObject& o, Box3& out) {
  bool any = false;
  shown(o, out, any);
  return any;
}

// The first match wins, so the order decides for an object with several of these behaviours; the
// ground tag counts only when none of them is present.
Thing thingOf(const GameObject& o) {
  if (has<asissstans>(o)) return Thing::Idle;
  if (has<collectablecoin>(o)) return Thing::Coin;
  if (has<collectablekey>(o)) return Thing::Key;
  if (has<shieldscript>(o)) return Thing::Shield;
  if (has<collectables>(o)) return Thing::PowerUp;
  if (has<toplayyerr>(o)) return Thing::Chaser;
  if (has<spherescript>(o)) return Thing::Bomb;
  if (has<Cannon>(o)) return Thing::Cannon;
  if (has<instantiate>(o)) return Thing::Spawner;
  if (has<cannonfire>(o)) return Thing::TouchCannon;
  if (has<barrior>(o)) return Thing::Barrier;
  if (has<jumperr>(o)) return Thing::JumpPad;
  if (has<asdzxc>(o)) return Thing::Counter;
  if (o.compareTag(tags::Ground)) return Thing::Ground;
  return Thing::Other;
}

const char* thingName(Thing t) {
  switch (t) {
    case Thing::Idle: return "idle character";
    case Thing::Coin: return "coin";
    case Thing::Key: return "key";
    case Thing::Shield: return "shield";
    case Thing::PowerUp: return "power-up";
    case Thing::Barrier: return "barrier";
    case Thing::Chaser: return "chaser";
    case Thing::Bomb: return "bomb";
    case Thing::Cannon: return "cannon";
    case Thing::JumpPad: return "jump pad";
    case Thing::Counter: return "counter";
    case Thing::Spawner: return "runner spawner";
    case Thing::TouchCannon: return "touch cannon";
    case Thing::Ground: return "ground";
    case Thing::Other: return "other";
  }
  return "other";
}

bool isHazard(Thing t) { return t == Thing::Barrier || t == Thing::Chaser || t == Thing::Bomb || t == Thing::Cannon; }

// Defined here because it needs the complete Scene type, which the header only forward-declares.
// The scene goes first, while the context and log it was built with still exist.
BuiltGame::~BuiltGame() { scene_.reset(); }

bool BuiltGame::build(const GameData& data, std::string& error) {
  // The log is in place before the scene is made from ctx_. A BuiltGame can be neither copied nor
  // moved, so the address of quiet_ stays valid.
  quiet_.setEcho(false);
  ctx_.services.log = &quiet_;
  scene_ = std::make_unique<Scene>(ctx_, kGameScene, "look");
  scene_->beginBuild();  // never ended: nothing is created, nothing runs
  return data.buildGame(*scene_, error);
}

GameObject* BuiltGame::layout(int level) const {
  char name[16];
  std::snprintf(name, sizeof name, "level%02d", level);
  return scene_->findByName(name);
}

GameObject* BuiltGame::track() const {
  for (const auto& o : scene_->objects())
    if (!o->parent() && o->name() == "Path") return o.get();
  // Else the longest ground on the way of the crowd.
  GameObject* best = nullptr;
  float length = 0.0f;
  for (const auto& o : scene_->objects()) {
    // Roots only, and not the arena platform, which could otherwise win by its length.
    if (o->parent() || !o->compareTag(tags::Ground) || o->behaviour<platorm>()) continue;
    for (const Collider& c : o->colliders()) {
      const Box3 b = colliderBox(*o, c);
      if (b.size().z > length) length = b.size().z, best = o.get();
    }
  }
  return best;
}

GameObject* BuiltGame::arena() const {
  if (Behaviour* b = scene_->findBehaviourNamed(platorm::kClassName)) return &b->gameObject();
  for (const auto& o : scene_->objects())
    if (o->behaviour<platorm>()) return o.get();
  return nullptr;
}

std::vector<GameObject*> BuiltGame::startMembers() const {
  std::vector<GameObject*> out;
  for (const auto& o : scene_->objects())
    if (o->compareTag(tags::Player) && !o->parent())
      for (GameObject* m : o->children()) out.push_back(m);
  return out;
}

std::string layoutFile(const std::string& levelsDir, int level) {
  namespace fs = std::filesystem;
  char stem[8];
  std::snprintf(stem, sizeof stem, "%02d", level);
  std::error_code ec;
  std::string found;
  // A folder that cannot be opened sets ec, so the loop ends at once and the result is empty.
  for (fs::directory_iterator it(levelsDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    // Directory order is unspecified, so the smallest path is kept: with 07.json and 07.txt both
    // present, level 7 gets 07.json.
    if (p.stem() == stem && it->is_regular_file(ec) && (found.empty() || p.string() < found)) found = p.string();
  }
  return found;
}

}  // namespace crowdrun
