// follow camera: track offset, picking the next member, the lose panel for an emptied crowd
#include "runner/camfolloww.h"

#include <string>

#include "core/keys.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/store.h"

namespace crowdrun {

void camfolloww::bindFields(FieldBinder& f) { f.field("player", player); }

// ---- before the first frame -------------------------------------------------------------------
void camfolloww::onStart() { offset = gameObject().position() - player->position(); }

// ---- each frame -------------------------------------------------------------------------------
void camfolloww::onFrame() {
  if (player) return;  // still there (a switched-off member counts)
  platorm* arena = platorm::instance.get();
  assert(arena && "the follow camera needs the arena controller in the scene");
  GameObject& crowd = *arena->playerrrr;
  if (crowd.childCount() == 0) {
    // The crowd is gone on the track: the run is lost.
    GameObject& lose = *arena->lose;
    if (!lose.activeSelf()) {
      const int level = GameManager::instance ? GameManager::instance->levelNo : store().getInt(keys::LevelNo);
      ctx().events().record("level lost", {{"level", level}});
    }
    lose.setActive(true);
    time().timeScale = 0.0f;
    return;
  }
  player = crowd.child(0);
}

// ---- late in the frame ------------------------------------------------------------------------
void camfolloww::onLateFrame() {
  // Along the track only; the offset's x and y hold the camera's height and side.
  if (GameObject* followed = player.get())
    gameObject().setPosition({offset.x, offset.y, followed->position().z + offset.z});
}

}  // namespace crowdrun
