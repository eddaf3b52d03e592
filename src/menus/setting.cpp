// settings panel
#include "menus/setting.h"

#include "core/keys.h"
#include "level/GameManager.h"
#include "platform/object_calls.h"
#include "platform/store.h"

namespace crowdrun {

// Keeps two switches, sound and vibration, in step across a flag, a picture and a stored number.
// The store holds 1 for off and 0 for on, the reverse of the flags. onStart replays a stored off
// through the same methods the buttons call, and buzz reads the vibration flag before it touches
// the device.
SharedInstance<setting> setting::instance;

namespace {
void showPicture(const ObjectRef& o, const std::string& picture) {
  if (Image* image = componentOf<Image>(o)) image->picture = picture;
}
}  // namespace

void setting::bindFields(FieldBinder& f) {
  f.field("sound", sound);
  f.field("vib", vib);
  f.field("settingsoff", settingsoff);
  f.field("settingson", settingson);
  f.field("vibrationon", vibrationon);
  f.field("vibrationoff", vibrationoff);
  f.field("level", level);
}

void setting::bindOperations(OperationTable& ops) {
  ops.add("settingss", [this] { settingss(); });
  ops.add("vibra", [this] { vibra(); });
}

void setting::onCreate() { instance.claim(this); }

void setting::onStart() {
  // With the flag at its default of true, a stored 1 takes the else branch: audio is paused and 1
  // is written again. Calling this for a stored 0 would switch the sound off.
  if (store().getInt(keys::Sound) == 1) settingss();
  if (store().getInt(keys::Vib) == 1) vibra();
  if (Text* text = componentOf<Text>(level)) text->text = std::to_string(GameManager::instance->levelNo);
}

void setting::settingss() {
  if (!settings && store().getInt(keys::Sound) != 0) {
    ctx().pauseAudio(false);
    showPicture(sound, settingson);
    settings = true;
    store().setInt(keys::Sound, 0);
  } else {
    showPicture(sound, settingsoff);
    ctx().pauseAudio(true);
    store().setInt(keys::Sound, 1);
    settings = false;
  }
}

void setting::buzz(std::string_view cause) {
  if (!vibration) return;
  ctx().device().vibrate();
  ctx().events().record("vibration", {{"cause", std::string(cause)}});
}

void setting::vibra() {
  if (!vibration && store().getInt(keys::Vib) != 0) {
    showPicture(vib, vibrationon);
    store().setInt(keys::Vib, 0);
    vibration = true;
  } else {
    showPicture(vib, vibrationoff);
    store().setInt(keys::Vib, 1);
    vibration = false;
  }
}

}  // namespace crowdrun
