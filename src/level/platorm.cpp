// arena controller: entry and teams, the battle race, the end of the level and its buttons
#include "level/platorm.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "crowd/enemy.h"
#include "level/GameManager.h"
#include "level/fireworks.h"
#include "menus/SoundManager.h"
#include "platform/object_calls.h"
#include "platform/store.h"
#include "rewards/Testing.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

SharedInstance<platorm> platorm::instance;

namespace {

Slider* gaugeOf(const ObjectRef& o) { return componentOf<Slider>(o); }

// A gauge showing n of n.
void fillGauge(const ObjectRef& o, float n) {
  if (Slider* s = gaugeOf(o)) {
    s->maxValue = n;
    s->value = std::clamp(n, s->minValue, s->maxValue);
  }
}

// Gauges never go below their minimum; the boss gauge relies on that.
void lowerGauge(const ObjectRef& o, float by) {
  if (Slider* s = gaugeOf(o)) s->value = std::max(s->minValue, s->value - by);
}

// Plays one of the sound manager's cues; a scene without sound stays silent.
void cue(std::string SoundManager::*clip, bool loop = false) {
  SoundManager* sounds = SoundManager::Instance.get();
  if (!sounds) return;
  if (loop)
    sounds->soundplayonloop(sounds->*clip);
  else
    sounds->soundplay(sounds->*clip);
}

// Children of `parent` that are still standing.
int standing(const GameObject* parent) {
  if (!parent) return 0;
  const auto& kids = parent->children();
  return static_cast<int>(std::count_if(kids.begin(), kids.end(), [](const GameObject* c) { return c->activeSelf(); }));
}

// A child that is missing counts as down.
bool childDown(const GameObject& parent, int index) {
  if (index < 0) return true;
  const GameObject* c = parent.child(static_cast<std::size_t>(index));
  return !c || !c->activeSelf();
}

}  // namespace

void platorm::bindFields(FieldBinder& f) {
  f.field("wincoins", wincoins);
  f.field("enemynosslider", enemynosslider);
  f.field("playernosslider", playernosslider);
  f.field("bigenemy", bigenemy);
  f.field("flag", flag);
  f.field("flagene", flagene);
  f.field("towin", towin);
  f.field("obj", obj);
  f.field("winani", winani);
  f.field("loseani", loseani);
  f.field("splash", splash);
  f.field("splash2", splash2);
  f.field("cam", cam);
  f.field("playerpower", playerpower);
  f.field("playerpower2", playerpower2);
  f.field("opponetpower", opponetpower);
  f.field("points", points);
  f.field("playerrrr", playerrrr);
  f.field("lose", lose);
  f.field("Win", Win);
  f.field("Winbtn", Winbtn);
  f.field("enemy1", enemy1);
  f.field("pointofspawn", pointofspawn);
  f.field("pointofspawnw", pointofspawnw);
  f.field("noofenemy", noofenemy);
  f.field("enemys", enemys);
}

void platorm::bindOperations(OperationTable& ops) {
  ops.add("btn", [this] { btn(); });
  ops.add("btnreload", [this] { btnreload(); });
  ops.add("asssd", [this] { asssd(); });
  ops.add("shieldon", [this] { shieldon(); });
  ops.add("makecoin", [this] { makecoin(); });
}

bool platorm::bossLevel() const { return isBossLevel(GameManager::instance->levelNo); }

GameObject* platorm::currentEnemy() const { return scene().findWithTag(tags::Enemy); }

// ---- at creation ----------------------------------------------------------------------------
void platorm::onCreate() { instance.claim(this); }

// ---- before the first frame (after the level manager's) -------------------------------------
void platorm::onStart() {
  if (bossLevel()) fillGauge(enemynosslider, opponetpower);
  time().timeScale = 1.0f;
  comm = scene().findWithTag(tags::Player);
  comm33 = scene().findWithTag(tags::Companion);
  enemyteam.assign(static_cast<std::size_t>(std::max(noofenemy, 0)), ObjectRef{});
}

// ---- each frame -----------------------------------------------------------------------------
void platorm::onFrame() {
  // The win coins, once, in the frame after the win panel came up (the game is frozen by then).
  if (checkcoins) {
    const int coins = GameManager::instance->wincoin;
    const int cash = store().getInt(keys::Cash) + coins;
    store().setInt(keys::Cash, cash);
    makecoin();
    checkcoins = false;
    ctx().events().record("coins paid", {{"amount", coins}, {"cash", cash}});
  }

  // Until the arena is reached the gauges follow the crowd and the enemy count.
  if (trigger) {
    noofplayers = static_cast<float>(playerrrr->childCount());
    fillGauge(playernosslider, noofplayers);
    if (!bossLevel()) fillGauge(enemynosslider, static_cast<float>(noofenemy));
  }

  if (!comm33) comm33 = scene().findWithTag(tags::Companion);
  comm334 = scene().findWithTag(tags::Player);
  children = comm ? static_cast<int>(comm->childCount()) : 0;

  // Each routine below starts only once (its first step says so); a start it would end at once
  // is not made, so a frame of the battle costs no routine.
  if (com && count1 == 0) startRoutine("delete", delete_());

  if (checkk && comm) {
    GameObject& crowd = *comm;
    // Down to the last member: the enemy side loses no one after the fight in progress.
    if (crowd.childCount() < 2 || !crowd.child(1)->activeSelf()) opponetpower = 9999.0f;
    // Both sides down in the same frame is a win: the loss sequence then ends at its guard.
    if (childDown(*enemys, noofenemy - 1)) {
      attack = 0;
      com = false;
      stopRoutine("delete");
      stopRoutine("dead");
      if (!gameended22) startRoutine("wonnn", wonnn());
      gameended22 = true;
    }
    if (childDown(crowd, 0)) {
      if (!gameended22) startRoutine("loseee", loseee());
      gameended22 = true;
    }
  }

  if (attack == 1 && count == 0) startRoutine("dead", dead());
}

// ---- contacts -------------------------------------------------------------------------------
void platorm::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion) && !other.compareTag(tags::Shielded)) return;

  // A bonus level is won on reaching the arena: no battle, no coins.
  if (GameManager::instance->bonus) {
    show(Win, true);
    log("bonus level: arena reached");
    startRoutine("buttonshow", buttonshow());
    time().timeScale = 0.0f;
    GameObject* crowd = comm334 ? comm334.get() : comm.get();
    if (crowd)
      for (GameObject* member : crowd->children())
        if (Behaviour* steering = member->behaviourNamed(SwipeDetector::kClassName)) steering->setEnabled(false);
    if (!bonusReported_) {
      bonusReported_ = true;
      ctx().events().record("arena entered", {{"crowd", crowd ? crowd->childCount() : 0}});
      ctx().events().record("level won", {{"level", GameManager::instance->levelNo}});
    }
    return;
  }

  show(playernosslider, true);
  show(enemynosslider, true);
  if (!trigger) return;

  // First entry only: the enemy team comes out.
  trigger = false;
  checkifequal = true;
  if (GameObject* view = scene().mainCamera())
    if (RigidBody* body = view->rigidBody()) body->setKinematic(true);
  const bool boss = bossLevel();
  assert(points.size() >= 7 && "the arena needs seven spawn points");
  if (enemyteam.size() < static_cast<std::size_t>(std::max(noofenemy, 0)))
    enemyteam.resize(static_cast<std::size_t>(noofenemy));
  for (int n = 0; n < noofenemy; ++n) {
    const TemplateRef& kind = boss ? bigenemy : enemy1;
    const ObjectRef& spot = boss ? points[5] : points[static_cast<std::size_t>(random().range(0, 7))];
    scene().instantiate(kind, spot->position(), kIdentity, enemys.get());
    enemyteam[static_cast<std::size_t>(n)] = scene().findWithTag(tags::Enemy);
  }
  log("hittedplatform");
  ctx().events().record("arena entered", {{"crowd", comm ? comm->childCount() : 0}});
}

// ---- timed routines: the battle race ----------------------------------------------------------
// Crowd knock-outs: one member every `playerpower` seconds, from the last child to child 0.
Routine platorm::delete_() {
  if (count1 != 0) co_return;
  count1 = 1;
  z = static_cast<int>(comm->childCount()) - 1;
  while (z >= 0) {
    checkk = true;
    comm1 = comm->child(static_cast<std::size_t>(z));
    co_await waitSeconds(playerpower);
    // A member removed during the wait (destroyed by something else) is simply skipped.
    if (GameObject* member = comm1.get()) {
      if (splash2) scene().instantiate(splash2, member->position(), kIdentity);
      cue(&SoundManager::enemydeath);
      lowerGauge(playernosslider, 1.0f);
      animatorOf(member).setBool(anim::Dead, true);
      member->setActive(false);
      if (enemy* chaser = enemy::instance.get()) chaser->checkwaypoint();
      log("playerkilleddddd");
      ctx().events().record("knocked out", {{"side", "crowd"}, {"left", standing(comm.get())}});
    }
    --z;
  }
}

// Enemy knock-outs: one member every `opponetpower` seconds; the giant lasts `opponetpower`.
Routine platorm::dead() {
  if (count != 0) co_return;
  count = 1;
  i = 0;
  while (i < noofenemy && !breeeak) {
    if (bossLevel()) {
      startRoutine("timer", timer());
      fightCue();
      timmer = true;
      ++attack;
      co_await waitSeconds(opponetpower - 2.0f);
      GameObject* giant = currentEnemy();
      if (!giant) co_return;
      animatorOf(giant).setBool(anim::Dead, true);
      co_await waitSeconds(2.0);
      giant = currentEnemy();
      if (!giant) co_return;
      if (splash) scene().instantiate(splash, giant->position(), kIdentity);
      cue(&SoundManager::enemydeath);
      log("opponetpower " + std::to_string(opponetpower));
      giant->setActive(false);
    } else {
      fightCue();
      ++attack;
      co_await waitSeconds(opponetpower);
      GameObject* foe = currentEnemy();
      if (!foe) co_return;
      animatorOf(foe).setBool(anim::Dead, true);
      if (splash) scene().instantiate(splash, foe->position(), kIdentity);
      cue(&SoundManager::enemydeath);
      lowerGauge(enemynosslider, 1.0f);
      foe->setActive(false);
    }
    log("desstroyexdddddddddddddddddddddddd");
    ctx().events().record("knocked out", {{"side", "enemy"}, {"left", standing(enemys.get())}});
    ++i;
  }
}

void platorm::fightCue() {
  readytofight = true;
  animatorOf(comm33).setFloat(anim::MoveSpeed, 1.0f).setBool(anim::Fight, true);
  cue(&SoundManager::fighting, true);
}

// The boss gauge: down by 1.2 a second for as long as the giant lasts.
Routine platorm::timer() {
  int seconds = 0;
  while (static_cast<float>(seconds) < opponetpower) {
    co_await waitSeconds(1.0);
    lowerGauge(enemynosslider, 1.2f);
    ++seconds;
  }
}

// ---- timed routines: the end of the level ---------------------------------------------------
Routine platorm::wonnn() {
  if (gameended22) co_return;
  GameManager& level = *GameManager::instance.operator->();
  ctx().events().record("level won", {{"level", level.levelNo}});
  show(level.fog, false);
  show(level.fog2, false);
  cue(&SoundManager::crowd);
  cue(&SoundManager::fireworks);
  breeeak = true;
  if (fireworks* shells = fireworks::instance.get()) shells->fireee();
  show(winani, true);
  switchCamera(towin, true);
  switchCamera(cam, false);
  show(flag, true);
  if (comm && comm334)
    for (std::size_t n = 0; n < comm334->childCount(); ++n) show(comm->child(n), false);
  show(playernosslider, false);
  show(enemynosslider, false);
  log("endedddddddddddd");
  co_await waitSeconds(8.0);
  show(Win, true);
  if (!aaa) startRoutine("buttonshow", buttonshow());
  checkcoins = true;
  time().timeScale = 0.0f;
}

Routine platorm::loseee() {
  if (gameended22) co_return;
  ctx().events().record("level lost", {{"level", GameManager::instance->levelNo}});
  cue(&SoundManager::crowd);
  show(loseani, true);
  switchCamera(towin, true);
  switchCamera(cam, false);
  show(flagene, true);
  if (GameObject* team = enemys.get())
    for (GameObject* foe : team->children()) foe->setActive(false);
  show(playernosslider, false);
  show(enemynosslider, false);
  log("endedddddddddddd");
  co_await waitSeconds(8.0);
  show(lose, true);
  time().timeScale = 0.0f;
}

// The continue button, in real time: the screen is frozen by then.
Routine platorm::buttonshow() {
  aaa = true;
  co_await waitRealSeconds(4.0);
  show(Winbtn, true);
}

Routine platorm::shieldoff() {
  co_await waitSeconds(10.0);
  const bool wasUp = shield;
  shield = false;
  log("shield false");
  if (wasUp) ctx().events().record("shield down");  // a later pick-up's switch-off finds it down already
}

// ---- operations -----------------------------------------------------------------------------
void platorm::shieldon() {
  log("shield picked up");
  shield = true;
  log("shield true");
  ctx().events().record("shield up");
  startRoutine("shieldoff", shieldoff());
}

void platorm::asssd() { startRoutine("buttonshow", buttonshow()); }

void platorm::makecoin() {
  if (Text* text = componentOf<Text>(wincoins)) text->text = std::to_string(GameManager::instance->wincoin);
}

void platorm::btn() {
  const int stored = store().getInt(keys::LevelNo);
  store().setInt(keys::LevelNo, stored >= kLevelCount ? 1 : stored + 1);
  ctx().scenes->loadScene(ctx().scenes->activeSceneIndex());
}

void platorm::btnreload() {
  ctx().scenes->loadScene(ctx().scenes->activeSceneIndex());
  if (Testing* ads = Testing::instance.get())
    ads->showInter();
  else
    ctx().events().record("advert requested", {{"advert", "interstitial"}, {"result", "no advertising here"}});
}

}  // namespace crowdrun
