// layout view: the game scene as the loader builds it, looked at without running it — what each
// layout object is, where its volumes reach, which file it came from
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/math.h"

namespace crowdrun {

class GameData;
class GameObject;
class Scene;
struct Collider;

struct Box3 {
  Vec3 lo{0.0f}, hi{0.0f};
  Vec3 size() const { return hi - lo; }
  bool contains(Vec3 p) const {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool overlaps(const Box3& o) const {
    return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z && o.lo.z < hi.z;
  }
};

// The world-space box around one collider of an object (its shape, scale and rotation).
Box3 colliderBox(const GameObject& object, const Collider& collider);
// The world-space box around an object's solid colliders; false (and a box at its position) when it
// has none.
bool solidBox(const GameObject& object, Box3& out);
// The world-space box around what an object shows: its renderer's unit mesh, scaled and turned,
// and its children's; false when nothing of it is drawn.
bool shownBox(const GameObject& object, Box3& out);

// What a thing on the track is, by the behaviours it carries.
enum class Thing {
  Idle,         // recruits into the crowd (asissstans)
  Coin,         // collectablecoin
  Key,          // collectablekey
  Shield,       // shieldscript
  PowerUp,      // collectables
  Barrier,      // barrior: knocks out a member running into it
  Chaser,       // toplayyerr
  Bomb,         // spherescript
  Cannon,       // Cannon: fires balls down the track
  JumpPad,      // jumperr
  Counter,      // asdzxc
  Spawner,      // instantiate: a cannon level's runner wave
  TouchCannon,  // cannonfire
  Ground,       // tagged "ground"
  Other,
};
Thing thingOf(const GameObject& object);
const char* thingName(Thing t);  // "idle character", "coin", ...
bool isHazard(Thing t);          // takes crowd members

// The game scene built from the data with no behaviour created and no frame run.
class BuiltGame {
 public:
  // False with the loader's reason when the scene cannot be built.
  bool build(const GameData& data, std::string& error);
  Scene& scene() { return *scene_; }
  GameObject* layout(int level) const;  // the layout's root, level 1..32 (null when absent)
  // The track, the arena platform (with its behaviour) and the crowd's first members.
  GameObject* track() const;
  GameObject* arena() const;
  std::vector<GameObject*> startMembers() const;
  ~BuiltGame();

 private:
  Context ctx_;
  Log quiet_;
  std::unique_ptr<Scene> scene_;
};

// The layout file of a level in a folder, whatever its form ("07.json", "07.txt" ...); empty
// when there is none.
std::string layoutFile(const std::string& levelsDir, int level);

}  // namespace crowdrun
