// start menu hand-over
#include "menus/checktoactivepanal.h"

#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/object_calls.h"
#include "rewards/Testing.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

SharedInstance<checktoactivepanal> checktoactivepanal::instance;

void checktoactivepanal::bindFields(FieldBinder& f) {
  f.field("ui", ui);
  f.field("asd", asd);
}

void checktoactivepanal::bindOperations(OperationTable& ops) {
  ops.add("btnpressed", [this] { btnpressed(); });
}

// ---- at creation ----------------------------------------------------------------------------
void checktoactivepanal::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void checktoactivepanal::onStart() {
  if (check) steering(false);
}

// ---- each frame -----------------------------------------------------------------------------
void checktoactivepanal::onFrame() {
  if (check) {
    steering(false);
    return;
  }
  // Once the crowd is at the arena the steering is never given back from here.
  if (platorm::instance->checkifequal) return;
  steering(true);
  if (Canvas* c = componentOf<Canvas>(GameManager::instance->zxcasd)) c->mode = Canvas::Mode::ScreenOverlay;
  setEnabled(false);  // the hand-over happens once
}

// ---- operations -----------------------------------------------------------------------------
void checktoactivepanal::btnpressed() {
  GameManager& gm = *GameManager::instance.operator->();
  if (Camera* c = gm.maincam->get<Camera>()) c->enabled = true;
  if (Camera* c = gm.camback->get<Camera>()) c->enabled = false;
  Testing::instance->hidebanner();
  ui->setActive(false);
}

// The member held may be gone already (knocked out before the hand-over): nothing to hand over then.
void checktoactivepanal::steering(bool on) {
  GameObject* member = asd.get();
  if (!member) return;
  if (Behaviour* swipe = member->behaviourNamed(SwipeDetector::kClassName)) swipe->setEnabled(on);
}

}  // namespace crowdrun
