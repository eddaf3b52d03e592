// shopper: open the shop, buy upgrades and a skin, wear it, close the shop
#include "sim/shopper.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "core/keys.h"
#include "platform/context.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace crowdrun {

namespace {

// The buttons are recognised by the text of the operation they call. The buy prefix extends the
// shop prefix, so a price button also counts as a shop control in holdsShopButtons.
constexpr std::string_view kShopPrefix = "StoreManager.";
constexpr std::string_view kBuyPrefix = "StoreManager.buy";
constexpr const char* kSkinHandlers[] = {"onemat", "twomat",   "threemat", "fourmat", "fivemat",
                                         "sixmat", "sevenmat", "eightmat", "ninemat", "tenmat"};

// Ties the operation an upgrade's button calls to the two store keys that hold its current level
// and its next price; buy() reads both through ctx.store().
struct Upgrade {
  const char* operation;
  std::string_view level, price;
};
constexpr Upgrade kUpgrades[] = {{"StoreManager.btnforweapon", keys::Weapon, keys::WeaponCash},
                                 {"StoreManager.btnforshield", keys::Sheild, keys::ShieldCash}};

bool visible(const GameObject& o) { return o.activeInHierarchy() && !o.destroyRequested(); }

// Null unless the button could be pressed now: interactable, active along with its parents, and
// not on an object already asked to go.
const Button* buttonOf(const GameObject& o) {
  const Button* b = o.get<Button>();
  return b && b->interactable && visible(o) ? b : nullptr;
}

// Searches the descendants and not `o` itself, and skips the visibility test on purpose: the panel
// is still hidden when shop() asks, so its buttons are inactive.
bool holdsShopButtons(const GameObject& o) {
  for (const GameObject* c : o.children()) {
    if (const Button* b = c->get<Button>(); b && b->operation.starts_with(kShopPrefix)) return true;
    if (holdsShopButtons(*c)) return true;
  }
  return false;
}

// "StoreManager.twomat" loses the prefix and matches "twomat"; "StoreManager.btnforweapon" leaves
// "btnforweapon", which is no skin.
bool isSkinHandler(std::string_view operation) {
  if (!operation.starts_with(kShopPrefix)) return false;
  operation.remove_prefix(kShopPrefix.size());
  for (const char* h : kSkinHandlers)
    if (operation == h) return true;
  return false;
}

// The whole argument must be a number: "250" gives 250, while "250x", an empty text or a value too
// large for int gives no price.
std::optional<int> priceOf(const Button& b) {
  int p = 0;
  const char* end = b.argument.data() + b.argument.size();
  auto [at, ec] = std::from_chars(b.argument.data(), end, p);
  if (ec != std::errc() || at != end || b.argument.empty()) return std::nullopt;
  return p;
}

}  // namespace

// topped_ is kept on purpose, so an upgrade found at its top is not pressed again in a later
// scene. panel_ and boughtButton_ need no clearing, as each is written again before it is read.
void Shopper::sceneChanged() {
  step_ = Step::Open;
  skinDone_ = false;
  upgrading_.clear();
}

// Takes one step per call and adds at most one press, because the next choice depends on what that
// press changed. Wear and Close answer true even when they found no button, which just costs a
// turn.
bool Shopper::shop(Scene& scene, const Context& ctx, std::vector<std::string>& presses) {
  switch (step_) {
    case Step::Open:
      // The button that shows the panel the shop's controls are on.
      for (const auto& o : scene.objects()) {
        const Button* b = buttonOf(*o);
        if (!b || b->operation != "object.show") continue;
        const GameObject* target = scene.findByName(b->target);
        // A panel already showing needs no opening, and one without shop controls belongs to
        // something else.
        if (!target || visible(*target) || !holdsShopButtons(*target)) continue;
        panel_ = b->target;
        presses.push_back(o->name());
        step_ = Step::Buying;
        return true;
      }
      // Done holds until sceneChanged(), so a menu without a shop is searched once.
      step_ = Step::Done;
      return false;
    case Step::Buying: return buy(scene, ctx, presses);
    case Step::Wear:
      // The skin's own button shows in place of its price once it is bought.
      if (const GameObject* price = scene.findByName(boughtButton_); price && price->parent())
        for (const GameObject* c : price->parent()->children())
          if (const Button* b = buttonOf(*c); b && isSkinHandler(b->operation)) {
            presses.push_back(b->operation);
            break;
          }
      // Set whether or not the skin's button was found: one skin is bought per scene, and the
      // visit cannot stick in this step.
      skinDone_ = true;
      step_ = Step::Buying;
      return true;
    case Step::Close:
      for (const auto& o : scene.objects())
        if (const Button* b = buttonOf(*o); b && b->operation == "closepanal.close" && b->target == panel_) {
          presses.push_back(o->name());
          break;
        }
      step_ = Step::Done;
      return true;
    case Step::Done: return false;
  }
  return false;
}

bool Shopper::buy(Scene& scene, const Context& ctx, std::vector<std::string>& presses) {
  const PreferenceStore& store = ctx.store();
  // An upgrade pressed last time that did not rise is at its top.
  if (!upgrading_.empty()) {
    // The check waits for the next call because a press takes effect after this one returns. Level
    // 3 before and still 3 now marks the upgrade as topped; 4 leaves it open.
    for (const Upgrade& u : kUpgrades)
      if (upgrading_ == u.operation && store.getInt(u.level) <= levelBefore_) topped_[upgrading_] = true;
    upgrading_.clear();
  }
  const int cash = store.getInt(keys::Cash);

  // What the screen offers: upgrade buttons with their prices, skins with theirs.
  const Upgrade* cheapestUpgrade = nullptr;
  // Has no meaning until cheapestUpgrade is set, which is why the comparison below tests the
  // pointer first.
  int upgradePrice = 0;
  std::string cheapestSkin;
  std::optional<int> skinPrice;
  for (const auto& o : scene.objects()) {
    const Button* b = buttonOf(*o);
    if (!b) continue;
    for (const Upgrade& u : kUpgrades)
      if (b->operation == u.operation && !topped_[u.operation]) {
        const int p = store.getInt(u.price);
        if (!cheapestUpgrade || p < upgradePrice) cheapestUpgrade = &u, upgradePrice = p;
      }
    if (b->operation.starts_with(kBuyPrefix) && !skinDone_)
      if (const auto p = priceOf(*b); p && (!skinPrice || *p < *skinPrice)) {
        // Only skins: the tile must hold a skin's own button.
        bool skin = false;
        if (o->parent())
          for (const GameObject* c : o->parent()->children())
            if (const Button* w = c->get<Button>(); w && isSkinHandler(w->operation)) skin = true;
        // The price is taken over after the tile has proved to be a skin's, so a cheaper item of
        // another kind cannot displace the skin.
        if (skin) skinPrice = p, cheapestSkin = b->operation;
      }
  }

  auto pressUpgrade = [&] {
    upgrading_ = cheapestUpgrade->operation;
    levelBefore_ = store.getInt(cheapestUpgrade->level);
    presses.emplace_back(cheapestUpgrade->operation);
    return true;
  };
  const bool upgradeAffordable = cheapestUpgrade && upgradePrice <= cash;
  if (!skinDone_ && skinPrice) {
    // With 500 coins, an upgrade at 100 and a skin at 300, 400 remain and the upgrade goes first.
    // If the next upgrade costs 200, 200 would remain, so the skin is bought instead.
    if (upgradeAffordable && cash - upgradePrice >= *skinPrice) return pressUpgrade();
    if (*skinPrice <= cash) {
      presses.push_back(cheapestSkin);
      // Wear finds the tile again through this object's name, since the skin's own button is a
      // sibling of the price button.
      for (const auto& o : scene.objects())
        if (const Button* b = buttonOf(*o); b && b->operation == cheapestSkin) boughtButton_ = o->name();
      step_ = Step::Wear;
      return true;
    }
  }
  if (upgradeAffordable) return pressUpgrade();
  step_ = Step::Close;
  // Closes in the same call instead of wasting a turn; the Close step does not come back to buy(),
  // so this goes one level deep.
  return shop(scene, ctx, presses);
}

}  // namespace crowdrun
