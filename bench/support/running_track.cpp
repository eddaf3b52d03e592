// running track: level 1 started with a crowd of a given size, its track made endless around the
// crowd and the crowd filled up in rows of nine, for measures of a whole crowd running
#include "support/running_track.h"

#include <vector>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "crowd/asissstans.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "session/input_script.h"

namespace crowdrun {

void makeTrackEndless(Scene& scene, int members) {
  const float back = static_cast<float>(members / 9 + 1) * 0.9f + 10.0f;
  const float front = 200000.0f;
  GameObject* path = scene.findByName("Path");
  // 16 wide: the crowd's nine columns weave 3 units either way and stay over it.
  path->setLocalScale({16.0f, 0.5f, front + back});
  path->setPosition({0.0f, -0.25f, (front - back) / 2.0f});
  scene.collidersChanged(*path);
  for (const char* far : {"arena", "finish", "castle", "castle2", "side1", "side2"}) {
    GameObject* o = scene.findByName(far);
    o->setPosition(o->position() + Vec3{0.0f, 0.0f, 300000.0f});
    scene.collidersChanged(*o);
  }
  int i = 0;
  for (GameObject* root = scene.findByName("level01"); GameObject * idle : root->children())
    if (idle->behaviour<asissstans>()) {
      idle->setPosition({i % 2 ? 20.0f : -20.0f, 1.0f, 12.0f + 40.0f * static_cast<float>(i)});
      ++i;
    }
}

void fillCrowd(Scene& scene, int members) {
  GameObject* crowd = scene.findWithTag(tags::Player);
  const std::vector<GameObject*> own = crowd->children();
  for (int spot = 0; static_cast<int>(crowd->childCount()) < members; ++spot) {
    const Vec3 at{static_cast<float>(spot % 9) - 4.0f, 1.0f, 2.0f - static_cast<float>(spot / 9) * 0.9f};
    bool taken = false;
    for (GameObject* m : own) taken = taken || glm::distance(m->position(), at) < 0.5f;
    if (!taken) scene.instantiate(TemplateRef{"companion"}, at, kIdentity, crowd);
  }
}

bool RunningLevel::start(std::shared_ptr<const GameData> data, int members, bool endlessTrack, std::string& error) {
  store = openSqliteStore(":memory:", error);
  if (!store) return false;
  store->setInt(keys::First, 1);
  store->setInt(keys::LevelNo, 1);
  store->setInt(keys::Hello, 1);
  Services s;
  s.store = store.get();
  s.input = &input;
  s.events = &events;
  engine = std::make_unique<Engine>(s);
  GameData::addScenes(*engine, std::move(data));
  if (!engine->loadNow(kGameScene)) {
    error = engine->lastError();
    return false;
  }
  scene = engine->scene();
  if (endlessTrack) makeTrackEndless(*scene, members);
  fillCrowd(*scene, members);
  frame();
  if (!pressButton(*scene, "startbtn", error)) return false;
  for (int f = 0; f < 150; ++f) frame();  // the opening camera move
  touches.down(0, {360.0f, 400.0f});
  frame();
  return true;
}

void RunningLevel::frame() {
  touches.emit(input);
  engine->frame(1.0 / 60.0);
}

void RunningLevel::weaveFinger() {
  x_ += (weaveFrame_++ / 30) % 2 == 0 ? 2.0f : -2.0f;
  touches.move(0, {x_, 400.0f});
}

int RunningLevel::crowdSize() const { return static_cast<int>(scene->findWithTag(tags::Player)->childCount()); }

}  // namespace crowdrun
