// cannon-level runner: the run down the lane and what a ball or the cannon does to it
#include "crowd/run.h"

#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "platform/object_calls.h"
#include "platform/store.h"

namespace crowdrun {

namespace {
constexpr float kStride = 0.5f;  // units per frame, whatever the frame time
constexpr int kBounty = 20;      // coins for a runner shot
const Vec3 kSpriteHeading{0.0f, 180.0f, 0.0f};
}  // namespace

void run::bindFields(FieldBinder& f) {
  f.field("sprite", sprite);
  f.field("point", point);
}

// ---- before the first frame -----------------------------------------------------------------
void run::onStart() { animatorOf(gameObject()).setBool(anim::Grounded, true).setFloat(anim::MoveSpeed, 2.0f); }

// ---- each frame -----------------------------------------------------------------------------
void run::onFrame() { gameObject().translate(Vec3{0.0f, 0.0f, kStride}, Space::Self); }

// ---- contacts -------------------------------------------------------------------------------
void run::onTriggerEnter(GameObject& other) {
  // Already on its way out (two balls, or a ball and the cannon, in one physics step): a runner
  // is shot, and paid for, once.
  if (gameObject().destroyRequested()) return;
  if (other.compareTag(tags::Sphare)) {
    scene().instantiate(sprite, point->position(), quatFromEuler(kSpriteHeading));
    scene().instantiate(platorm::instance->splash, gameObject().position(), kIdentity);
    const int cash = store().getInt(keys::Cash) + kBounty;
    store().setInt(keys::Cash, cash);
    SoundManager& sounds = *SoundManager::Instance.operator->();
    sounds.soundplay(sounds.enemydeath);
    ctx().events().record("runner shot", {{"cash", cash}});
    scene().destroy(gameObject());
  } else if (other.compareTag(tags::Cannon)) {
    ctx().events().record("runner reached the cannon");
    scene().destroy(gameObject());
  }
}

}  // namespace crowdrun
