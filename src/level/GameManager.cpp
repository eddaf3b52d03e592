// level manager: level choice, catalogue row, weakening, colour theme and per-frame housekeeping
#include "level/GameManager.h"

#include <string>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "level/platorm.h"
#include "platform/object_calls.h"
#include "platform/store.h"
#include "rewards/Testing.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

// Reads the level number from the store at creation and shows that level's layout, then before the
// first frame turns the number into coin rewards, arena strengths and theme colours. The arena
// controller holds the fight's numbers and is written through its shared instance, so those writes
// must be done before it reads them. After that, the frame step refreshes the upgrade labels,
// quits on the back key and holds the cannon view while it is needed. A request for a weaker enemy
// travels through a flag in the store, set by one operation and used up at a later start.
SharedInstance<GameManager> GameManager::instance;

// `complete`, `toggle` and the cached upgrade values are not bound, so they begin at their
// defaults from the class.
void GameManager::bindFields(FieldBinder& f) {
  f.field("adsfailed", adsfailed);
  f.field("levelofweapon", levelofweapon);
  f.field("levelofshield", levelofshield);
  f.field("wincoin", wincoin);
  f.field("losecoin", losecoin);
  f.field("bonus", bonus);
  f.field("zxcasd", zxcasd);
  f.field("obj", obj);
  f.field("castle", castle);
  f.field("castle2", castle2);
  f.field("Path", Path);
  f.field("platform", platform);
  f.field("side1", side1);
  f.field("side2", side2);
  f.field("maincam", maincam);
  f.field("cam", cam);
  f.field("cam2", cam2);
  f.field("camback", camback);
  f.field("fog", fog);
  f.field("fog2", fog2);
  f.field("btn", btn);
  f.field("castlePink", castlePink);
  f.field("pathPink", pathPink);
  f.field("platformPink", platformPink);
  f.field("castleGreen", castleGreen);
  f.field("pathGreen", pathGreen);
  f.field("platformGreen", platformGreen);
  f.field("castleYellow", castleYellow);
  f.field("pathYellow", pathYellow);
  f.field("platformYellow", platformYellow);
  f.field("castleBlue", castleBlue);
  f.field("pathBlue", pathBlue);
  f.field("platformBlue", platformBlue);
  f.field("pink", pink);
  f.field("yellow", yellow);
  f.field("green", green);
  f.field("blue", blue);
  f.field("fogpink", fogpink);
  f.field("fogyellow", fogyellow);
  f.field("foggreen", foggreen);
  f.field("fogblue", fogblue);
  f.field("levels", levels);
}

// The operations are looked up by these strings, so renaming a method does not rename its
// operation. Each lambda holds `this`, so the table must not call them once the object is gone.
void GameManager::bindOperations(OperationTable& ops) {
  ops.add("asdzxc", [this] { asdzxc(); });
  ops.add("camerachange", [this] { camerachange(); });
  ops.add("hidepanal", [this] { hidepanal(); });
  ops.add("health", [this] { health(); });
}

namespace {

void showText(const ObjectRef& o, int value) {
  if (Text* t = componentOf<Text>(o)) t->text = std::to_string(value);
}

}  // namespace

// ---- at creation ----------------------------------------------------------------------------
void GameManager::onCreate() {
  instance.claim(this);
  // With `First` still 0 the level is set to 1 before it is read below; later runs keep the stored
  // level.
  if (store().getInt(keys::First) == 0) {
    store().setInt(keys::LevelNo, 1);
    store().setInt(keys::First, 1);
  }
  levelNo = store().getInt(keys::LevelNo);
  // Level numbers start at 1 and entries at 0, so level 5 shows entry 4. A number outside the
  // range or the list activates no layout.
  if (levelNo >= 1 && levelNo <= kLevelCount && static_cast<std::size_t>(levelNo - 1) < levels.size())
    show(levels[static_cast<std::size_t>(levelNo - 1)], true);
}

// ---- before the first frame -----------------------------------------------------------------
void GameManager::onStart() {
  startRoutine("bannnnn", bannnnn());
  // Both upgrades must be read before `applyCatalogue`, which adds them into the arena's
  // `playerpower`.
  playerweaponupgrade = store().getFloat(keys::PlayerWeapon);
  playershieldupgrade = store().getFloat(keys::PlayerShield);
  applyCatalogue();
  // Must follow `applyCatalogue`: it assigns the enemy numbers afresh on ordinary levels and would
  // wipe out the weakening.
  if (store().getInt(keys::Check) == 1) health();
  applyTheme();
}

void GameManager::applyCatalogue() {
  const auto row = levelRow(levelNo);
  // Without a row, the coin values and the arena keep what they already hold.
  if (!row) return;
  if (row->wincoin) wincoin = *row->wincoin;
  if (row->losecoin) losecoin = *row->losecoin;
  if (isBonusLevel(levelNo)) {
    bonus = true;
    // Replaces whatever `wincoin` the row gave; the arena's numbers are not written on a bonus
    // level.
    wincoin = 1000;
  } else {
    platorm* arena = platorm::instance.operator->();
    // The row of an ordinary level must hold `noofenemy`, `opponetpower` and `crowdBase`, which
    // are read unchecked; only `playerpower2` and the coins may be absent.
    arena->noofenemy = *row->noofenemy;
    arena->opponetpower = *row->opponetpower;
    // For example, a `crowdBase` of 2.0 with upgrades of 0.5 and 0.25 gives 2.75.
    arena->playerpower = playerweaponupgrade + *row->crowdBase + playershieldupgrade;
    if (row->playerpower2) arena->playerpower2 = *row->playerpower2;
  }
  // The last level does not rewrite "levelNo" here: the next-level button after it wraps to
  // level 1, and a retry of the last level replays it.
}

void GameManager::health() {
  platorm* arena = platorm::instance.operator->();
  arena->opponetpower = arena->opponetpower * 0.5f;
  const int n = arena->noofenemy;
  // Halves the count, rounding a positive odd one up: 7 becomes 3 + 1 = 4, 8 becomes 4, and 1
  // stays 1, so a lone enemy is not removed.
  arena->noofenemy = n / 2 + (n % 2 != 0 && n > 0 ? 1 : 0);
  // Clearing the flag uses up the request, so the next start does not weaken the enemy again.
  store().setInt(keys::Check, 0);
  log("health functio");
}

void GameManager::applyTheme() {
  const auto theme = levelTheme(levelNo);
  // A level without a theme keeps the materials and colours it already has.
  if (!theme) return;
  // The switch must set all three pointers for every theme, since they are dereferenced below
  // without a check.
  const MaterialRef* path = nullptr;
  const MaterialRef* plat = nullptr;
  const MaterialRef* cast = nullptr;
  Colour background{1.0f}, overlay{1.0f};
  switch (*theme) {
    case Theme::Pink:
      path = &pathPink, plat = &platformPink, cast = &castlePink, background = pink, overlay = fogpink;
      break;
    case Theme::Blue:
      path = &pathBlue, plat = &platformBlue, cast = &castleBlue, background = blue, overlay = fogblue;
      break;
    case Theme::Yellow:
      path = &pathYellow, plat = &platformYellow, cast = &castleYellow, background = yellow, overlay = fogyellow;
      break;
    case Theme::Green:
      path = &pathGreen, plat = &platformGreen, cast = &castleGreen, background = green, overlay = foggreen;
      break;
  }
  auto paint = [](const ObjectRef& o, const MaterialRef& m) {
    if (Renderer* r = componentOf<Renderer>(o)) r->material = m.name;
  };
  paint(Path, *path);
  paint(platform, *plat);
  paint(side1, *plat);
  paint(side2, *plat);
  paint(castle, *cast);
  paint(castle2, *cast);
  // All four cameras get the same background, so switching between them keeps the theme's colour.
  for (const ObjectRef* c : {&maincam, &cam, &cam2, &camback})
    if (Camera* camera = componentOf<Camera>(*c)) camera->background = background;
  for (const ObjectRef* f : {&fog, &fog2})
    if (Image* image = componentOf<Image>(*f)) image->colour = overlay;
}

// ---- each frame -----------------------------------------------------------------------------
void GameManager::onFrame() {
  // Shop upgrades show at once; the crowd's knock-out interval takes them at the next start.
  // (read again only when the store changed)
  if (const std::uint64_t now = store().revision(); now != storeReadAt) {
    storedWeaponUpgrade = store().getFloat(keys::PlayerWeapon);
    storedShieldUpgrade = store().getFloat(keys::PlayerShield);
    shieldLevel = store().getInt(keys::Sheild);
    weaponLevel = store().getInt(keys::Weapon);
    storeReadAt = now;
  }
  // Copied every frame, even when the store is unchanged, so a value written here from elsewhere
  // lasts only until the next frame.
  playerweaponupgrade = storedWeaponUpgrade;
  playershieldupgrade = storedShieldUpgrade;
  showText(levelofshield, shieldLevel);
  showText(levelofweapon, weaponLevel);
  if (input().backKeyDown) ctx().device().quit();
  if (isCannonLevel(levelNo) && !complete) holdCannonView();
}

// Until the runner wave is done the cannon view stays on and the crowd stands still; the
// runner spawner switches the cameras back when it sets `complete`.
void GameManager::holdCannonView() {
  // This runs every frame until `complete` is set, so anything that shows these objects or enables
  // the steering again is overruled on the next frame.
  show(fog, false);
  show(fog2, false);
  show(btn, false);
  switchCamera(cam2, true);
  switchCamera(maincam, false);
  show(obj, false);
  if (GameObject* first = scene().findWithTag(tags::Companion))
    if (Behaviour* steering = first->behaviourNamed(SwipeDetector::kClassName)) steering->setEnabled(false);
}

// ---- timed routines -------------------------------------------------------------------------
Routine GameManager::bannnnn() {
  // The wait suspends only this routine; the rest of the level start and the frames go on
  // meanwhile.
  co_await waitSeconds(3.0);
  log("BannerCall");
  Testing::instance->showbannerbelow();
}

// ---- operations -----------------------------------------------------------------------------
void GameManager::asdzxc() { store().setInt(keys::Check, 1); }

// `toggle` starts true, so the first call shows `camback` with the canvas as a screen overlay, and
// the second returns to `maincam` with the canvas in camera space. The cameras switch even if no
// canvas is found.
void GameManager::camerachange() {
  Canvas* canvas = zxcasd ? zxcasd->get<Canvas>() : nullptr;
  if (toggle) {
    if (canvas) canvas->mode = Canvas::Mode::ScreenOverlay;
    switchCamera(camback, true);
    switchCamera(maincam, false);
    toggle = false;
  } else {
    if (canvas) canvas->mode = Canvas::Mode::CameraSpace;
    switchCamera(maincam, true);
    switchCamera(camback, false);
    toggle = true;
  }
}

void GameManager::hidepanal() { show(obj, false); }

}  // namespace crowdrun
