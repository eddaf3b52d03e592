// chasing runner: runs at crowd members in its sensing range and knocks out the first it touches
#include "track/toplayyerr.h"

#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "platform/object_calls.h"
#include "platform/store.h"

namespace crowdrun {

namespace {
constexpr float kChaseSpeed = 1.5f;  // "MoveSpeed" while chasing
constexpr float kChaseStep = 0.1f;   // units per member in range per physics step
constexpr double kKnockOutDelay = 0.3;

bool crowdMember(const GameObject& o) { return o.compareTag(tags::Companion) || o.compareTag(tags::Shielded); }

void switchOffFirst(GameObject& o, ShapeKind kind) {
  for (std::size_t i = 0; i < o.colliders().size(); ++i)
    if (o.colliders()[i].shape.kind == kind) {
      o.setColliderEnabled(i, false);
      return;
    }
}
}  // namespace

void toplayyerr::bindFields(FieldBinder& f) {
  f.field("splash", splash);
  f.field("splash2", splash2);
}

// ---- before the first frame -----------------------------------------------------------------
void toplayyerr::onStart() { animatorOf(gameObject()).setBool(anim::Grounded, true); }

// ---- contacts ---------------------------------------------------------------------------------
// The stays of a physics step: one turn and one step towards each member in range.
void toplayyerr::onTriggerStay(GameObject& other) {
  if (!crowdMember(other)) return;
  GameObject& self = gameObject();
  animatorOf(self).setFloat(anim::MoveSpeed, kChaseSpeed);
  self.lookAt(other.position());
  self.translate(Vec3{0.0f, 0.0f, kChaseStep}, Space::Self);
}

void toplayyerr::onCollisionEnter(const Collision& collision) {
  if (collisioncount != 0 || !collision.other || !crowdMember(*collision.other)) return;
  GameObject& member = *collision.other;
  GameObject& self = gameObject();
  platorm& arena = *platorm::instance.operator->();
  GameObject& crowd = *arena.playerrrr;
  const bool inCrowd = member.parent() == &crowd;  // not one another hazard has already taken

  SoundManager::Instance->soundplay(SoundManager::Instance->enemydeath);
  member.setParent(nullptr);
  switchOffFirst(self, ShapeKind::Box);
  switchOffFirst(self, ShapeKind::Capsule);
  if (RigidBody* body = self.rigidBody()) body->setKinematic(true);
  scene().instantiate(splash, self.position(), kIdentity);
  scene().instantiate(splash2, member.position(), kIdentity);
  scene().destroy(member, kKnockOutDelay);
  scene().destroy(self, kKnockOutDelay);

  if (inCrowd) ctx().events().record("member lost", {{"cause", "chaser"}, {"left", crowd.childCount()}});
  if (crowd.childCount() == 0) {
    GameObject& lose = *arena.lose;
    if (!lose.activeSelf()) {
      const int level = GameManager::instance ? GameManager::instance->levelNo : store().getInt(keys::LevelNo);
      ctx().events().record("level lost", {{"level", level}});
    }
    lose.setActive(true);
    time().timeScale = 0.0f;
  }
  collisioncount = 1;

  animatorOf(member).setBool(anim::Knocked, true);
  animatorOf(self).setBool(anim::Knocked, true);
}

}  // namespace crowdrun
