// chest button of the key chest screen
#include "rewards/btnscriptforrward.h"

#include "rewards/rewardeddscript.h"

namespace crowdrun {

namespace {

// Puts `o` where `at` is: its place in the world and, for interface widgets, its place on the
// screen (both sit under the same screen panel, so anchor and offset mean the same there), moved
// by `offset` pixels.
void placeAt(GameObject& o, const GameObject& at, Vec2 offset = Vec2{0.0f}) {
  o.setPosition(at.position());
  const Widget* from = at.get<Widget>();
  if (Widget* to = o.get<Widget>(); to && from) {
    to->anchor = from->anchor;
    to->offset = from->offset + offset;
  }
}

}  // namespace

SharedInstance<btnscriptforrward> btnscriptforrward::instance;

void btnscriptforrward::bindFields(FieldBinder& f) { f.field("asd", asd); }

void btnscriptforrward::bindOperations(OperationTable& ops) {
  ops.add("btnclicked", [this] { btnclicked(); });
  ops.add("here", [this] { here(); });
}

void btnscriptforrward::onCreate() { instance.claim(this); }

void btnscriptforrward::btnclicked() {
  if (rewardeddscript::instance->refused) return;  // a press without a key opens nothing
  GameObject& effect =
      scene().instantiate(rewardeddscript::instance->oparto, gameObject().position(), kIdentity, gameObject().parent());
  // A fresh copy: its template's own offset places it beside the chest.
  const Widget* own = effect.get<Widget>();
  placeAt(effect, gameObject(), own ? own->offset : Vec2{0.0f});
  gameObject().add<Image>().picture = asd;
}

void btnscriptforrward::here() {
  if (rewardeddscript::instance->refused) return;  // nor shows a prize
  const auto& pictures = rewardeddscript::instance->img;
  GameObject& picture = *pictures.at(static_cast<std::size_t>(rewardeddscript::instance->a));
  placeAt(picture, gameObject());
  picture.setActive(true);
}

}  // namespace crowdrun
