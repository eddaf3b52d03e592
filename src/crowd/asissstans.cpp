// idle character: contact and proximity recruitment, standing or falling pose
#include "crowd/asissstans.h"

#include <algorithm>

#include "core/tags.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"

namespace crowdrun {

namespace {
constexpr float kRecruitDistance = asissstans::kRecruitDistance;
constexpr float kFloorCosine = 0.5f;  // contacts less than 60 degrees from horizontal hold it up

bool floorLike(const Collision& c) { return glm::dot(c.normal, Vec3{0.0f, 1.0f, 0.0f}) > kFloorCosine; }
}  // namespace

void asissstans::bindFields(FieldBinder& f) { f.field("assistanGenerate", assistanGenerate); }

// ---- before the first frame -----------------------------------------------------------------
void asissstans::onStart() {
  m_isGrounded = true;
  onceEnem = false;
}

// ---- each frame: proximity to the crowd's parent object ---------------------------------------
// One distance per object tagged "Player" (the crowd's parent, normally just one): the cost is
// the number of idle characters, whatever the crowd's size.
void asissstans::onFrame() {
  if (gameObject().compareTag(tags::NoRecruit)) return;
  const Vec3 here = gameObject().position();
  scene().findAllWithTag(tags::Player, crowdParents_);
  for (GameObject* parent : crowdParents_) {
    if (glm::distance(here, parent->position()) >= kRecruitDistance) continue;
    log("asissstans: idle character beside the crowd");
    if (!onceEnem) {
      onceEnem = true;
      recruit();
      gameObject().setActive(false);
    }
  }
}

void asissstans::onPhysicsStep() {
  if (Animator* a = gameObject().get<Animator>()) {
    if (!paramsLooked_) {
      groundedParam_ = a->handle(anim::Grounded);
      paramsLooked_ = true;
    }
    a->setBool(groundedParam_, m_isGrounded);
  }
}

// ---- contacts -----------------------------------------------------------------------------------
void asissstans::onTriggerEnter(GameObject& other) {
  if (other.compareTag(tags::Companion) || other.compareTag(tags::Shielded)) {
    setting::instance->buzz("recruit");
    recruit();
    SoundManager::Instance->soundplay(SoundManager::Instance->newplayer);
    gameObject().setActive(false);
  } else if (other.compareTag(tags::Invincible)) {
    recruit();
    gameObject().setActive(false);
  }
}

void asissstans::onCollisionEnter(const Collision& c) {
  if (!floorLike(c)) return;
  addFloor(c.other->id());
  m_isGrounded = true;
}

void asissstans::onCollisionStay(const Collision& c) {
  if (floorLike(c)) {
    m_isGrounded = true;
    addFloor(c.other->id());
  } else {
    removeFloor(c.other->id());
    if (m_collisions.empty()) m_isGrounded = false;
  }
}

void asissstans::onCollisionExit(const Collision& c) {
  removeFloor(c.other->id());
  if (m_collisions.empty()) m_isGrounded = false;
}

// ---- helpers ---------------------------------------------------------------------------------------
void asissstans::recruit() {
  GameObject& crowd = *platorm::instance->comm;
  scene().instantiate(assistanGenerate, gameObject().position(), kIdentity, &crowd);
}

void asissstans::addFloor(ObjectId other) {
  if (std::find(m_collisions.begin(), m_collisions.end(), other) == m_collisions.end()) m_collisions.push_back(other);
}

void asissstans::removeFloor(ObjectId other) { std::erase(m_collisions, other); }

}  // namespace crowdrun
