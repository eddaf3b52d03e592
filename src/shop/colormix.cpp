// skin in the level colour
#include "shop/colormix.h"

#include "core/keys.h"
#include "level/GameManager.h"
#include "platform/store.h"
#include "shop/materialcolor.h"

namespace crowdrun {

void colormix::bindFields(FieldBinder& f) { f.field("mat", mat); }

// ---- before the first frame -----------------------------------------------------------------
void colormix::onStart() {
  const materialcolor* look = materialcolor::instance.get();
  Renderer* r = gameObject().get<Renderer>();
  if (!look || !r) return;
  if (look->mat) r->material = look->mat.name;
  r->tint = look->color;
}

// ---- each frame -----------------------------------------------------------------------------
void colormix::onFrame() {
  const int k = store().getInt(keys::Mat);
  const MaterialRef* m = materialcolor::skin(k);
  if (!m) return;
  mat = *m;
  Renderer* r = gameObject().get<Renderer>();
  if (!r) return;
  r->material = mat.name;
  // Skin 1 takes the level colour from its owner, the others from the level manager's copy.
  if (k == 1) {
    if (const materialcolor* look = materialcolor::instance.get()) r->tint = look->color;
  } else if (const GameManager* gm = GameManager::instance.get()) {
    r->tint = gm->asd;
  }
}

}  // namespace crowdrun
