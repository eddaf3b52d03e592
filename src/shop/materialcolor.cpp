// level colour and skin
#include "shop/materialcolor.h"

#include "core/keys.h"
#include "level/GameManager.h"
#include "platform/store.h"
#include "shop/StoreManager.h"

namespace crowdrun {

SharedInstance<materialcolor> materialcolor::instance;

void materialcolor::bindFields(FieldBinder& f) {
  f.field("mat", mat);
  f.field("change", change);
  f.field("color", color);
}

void materialcolor::bindOperations(OperationTable& ops) {
  ops.add("colorchange", [this] { colorchange(); });
}

const MaterialRef* materialcolor::skin(int k) {
  StoreManager* shop = StoreManager::instance.get();
  if (!shop || k < 1 || k > 10 || static_cast<std::size_t>(k) > shop->mats.size()) return nullptr;
  const MaterialRef& m = shop->mats[static_cast<std::size_t>(k - 1)];
  return m ? &m : nullptr;
}

Colour materialcolor::draw(Random& random) { return random.colourHsv(0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f); }

// ---- at creation ----------------------------------------------------------------------------
void materialcolor::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void materialcolor::onStart() {
  color = draw(random());
  Renderer* r = gameObject().get<Renderer>();
  if (r) r->tint = color;
  if (GameManager* gm = GameManager::instance.get()) gm->asd = color;
  worn_ = nullptr;
  wearSkin();  // the chosen skin replaces the tinted copy: the object starts untinted
}

// ---- each frame -----------------------------------------------------------------------------
void materialcolor::onFrame() {
  if (change) return;
  wearSkin(chosenSkin());
}

// Every wearer asks each frame; the first to ask in a frame takes the store's answer (read again
// only when the store changed) and keeps it on the shared instance for the others (skins are
// chosen between frames). Without a shared instance each wearer reads for itself.
int materialcolor::chosenSkin() {
  materialcolor* keeper = instance.get();
  if (!keeper) return store().getInt(keys::Mat);
  const std::uint64_t frame = time().frameCount;
  if (keeper->skinReadFrame_ != frame) {
    if (const std::uint64_t now = store().revision(); now != keeper->skinReadAt_) {
      keeper->skinRead_ = store().getInt(keys::Mat);
      keeper->skinReadAt_ = now;
    }
    keeper->skinReadFrame_ = frame;
  }
  return keeper->skinRead_;
}

void materialcolor::wearSkin() { wearSkin(store().getInt(keys::Mat)); }

// Putting the skin's material on again drops the renderer's tinted copy. Only this behaviour
// dresses its renderer, so a wearer already in the chosen skin has nothing to redo.
void materialcolor::wearSkin(int k) {
  const MaterialRef* m = skin(k);
  if (!m || m == worn_) return;
  mat = *m;
  if (Renderer* r = gameObject().get<Renderer>()) {
    r->material = mat.name;
    r->tint = Colour{1.0f};
  }
  worn_ = m;
}

// ---- operations -----------------------------------------------------------------------------
void materialcolor::colorchange() {
  change = true;
  worn_ = nullptr;  // the next skin goes on again, even the one it had
  if (Renderer* r = gameObject().get<Renderer>()) r->tint = color;
}

}  // namespace crowdrun
