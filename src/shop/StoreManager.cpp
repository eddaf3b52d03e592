// shop: balance, marks, purchases, skin and prop choice, upgrade buttons
#include "shop/StoreManager.h"

#include <charconv>
#include <string>

#include "core/keys.h"
#include "menus/NewBehaviourScript.h"
#include "menus/gffhg.h"
#include "platform/object_calls.h"
#include "platform/store.h"
#include "shop/materialcolor.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"

namespace crowdrun {

// Runs the shop screen between the store and the scene. Each frame copies balance, prices and
// bought keys from the store into fields and shows them; button operations check those copies,
// then write to the store, and the changed revision makes the next frame read again. Operations
// that spend coins also refresh `totalcash` at once, since a further press can come before that
// frame. Upgrades are handed to the weapon and shield objects, and `instance` lets other code
// reach the shop's controls.
SharedInstance<StoreManager> StoreManager::instance;

namespace {

// Eighteen operations share seventeen keys and sixteen rows, so keyOf and rowOf must stay in step
// with the bought check in buy.
constexpr int kBuyOperations = 18;  // buy00 .. buy17
constexpr std::size_t kRows = 16;
constexpr int kSkins = 10;
constexpr int kProps = 7;

// The key a purchase operation writes: its own number, except buy17, which writes "buy16".
std::string_view keyOf(int op) { return keys::Buy[static_cast<std::size_t>(op < 17 ? op : 16)]; }

// The shop row a purchase operation marks: buy00 and buy01 share row 0, buy16 and buy17 row 15.
std::size_t rowOf(int op) { return op == 0 ? 0 : static_cast<std::size_t>(op < 17 ? op - 1 : 15); }

void showText(const ObjectRef& o, int value) {
  if (Text* t = componentOf<Text>(o)) t->text = std::to_string(value);
}

// The whole text must be a number. "12x" leaves 12 in `out` but returns false, so use `out` only
// after true.
bool parsePrice(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

// The lists take whatever length the binding gives them, which is why mark and prop check sizes
// before indexing.
void StoreManager::bindFields(FieldBinder& f) {
  f.field("ticks", ticks);
  f.field("assetpur", assetpur);
  f.field("assetpurq11", assetpurq11);
  f.field("btnforsheildads", btnforsheildads);
  f.field("btnforweaponads", btnforweaponads);
  f.field("shieldlevelbtn", shieldlevelbtn);
  f.field("weaponlevelbtn", weaponlevelbtn);
  f.field("btnfoerkey", btnfoerkey);
  f.field("shieldbtn", shieldbtn);
  f.field("shieldbtntext", shieldbtntext);
  f.field("shieldbtncash", shieldbtncash);
  f.field("weaponbtntext", weaponbtntext);
  f.field("weaponbtncash", weaponbtncash);
  f.field("lowcash", lowcash);
  f.field("totalcash", totalcash);
  f.field("proandskinprice", proandskinprice);
  f.field("prices", prices);
  f.field("cash", cash);
  f.field("propobj", propobj);
  f.field("skinobj", skinobj);
  f.field("props", props);
  f.field("mats", mats);
  f.field("reward", reward);
}

void StoreManager::bindOperations(OperationTable& ops) {
  for (int op = 0; op < kBuyOperations; ++op) {
    // Pads to two digits, so 7 becomes "buy07".
    const std::string name = std::string("buy") + (op < 10 ? "0" : "") + std::to_string(op);
    // `op` and `name` are captured by value because the operation runs after this loop has ended.
    ops.add(name, [this, op, name](std::string_view argument) {
      int price = 0;
      if (!parsePrice(argument, price)) {
        log("StoreManager." + name + ": the price '" + std::string(argument) + "' is not a whole number");
        return;
      }
      buy(op, price);
    });
  }
  constexpr const char* kSkinNames[kSkins] = {"onemat", "twomat",   "threemat", "fourmat", "fivemat",
                                              "sixmat", "sevenmat", "eightmat", "ninemat", "tenmat"};
  // Skins count from 1 and the name table from 0, so "onemat" calls skin(1).
  for (int k = 1; k <= kSkins; ++k) ops.add(kSkinNames[k - 1], [this, k] { skin(k); });
  for (int k = 1; k <= kProps; ++k) ops.add("prop" + std::to_string(k), [this, k] { prop(k, true); });
  ops.add("propschange", [this] { propschange(); });
  ops.add("skinschange", [this] { skinschange(); });
  ops.add("btnforweapon", [this] { btnforweapon(); });
  ops.add("btnforshield", [this] { btnforshield(); });
  ops.add("weaponbtnforads", [this] { weaponbtnforads(); });
  ops.add("sheildbtnforads", [this] { sheildbtnforads(); });
}

// ---- at creation ----------------------------------------------------------------------------
void StoreManager::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void StoreManager::onStart() {
  log("shop keys " + std::to_string(store().getInt(keys::Keys)));
  a = store().getInt(keys::Mat);
  // 0 means no skin stored yet; skin 1 is taken and written back, so the store holds a skin number
  // from here on.
  if (a == 0) a = 1;
  store().setInt(keys::Mat, a);
  b = store().getInt(keys::Propss);
  // A stored prop outside 1 to 7 leaves the scene's own state. Passing false keeps this restore
  // from being recorded as a player's choice.
  if (b >= 1 && b <= kProps) prop(b, false);
  totalcash = store().getInt(keys::Cash);
  if (store().getInt(keys::Keys) >= 3) show(reward, true);
}

// ---- each frame -----------------------------------------------------------------------------
void StoreManager::onFrame() {
  // Must come first: the balance and prices used below are the copies it refreshes.
  readStore();
  totalcash = storedCash;
  // The video offers compare the balance with last frame's prices; an exact match changes nothing.
  if (weaponbtncash > totalcash) show(btnforweaponads, true);
  if (shieldbtncash > totalcash) show(btnforsheildads, true);
  if (weaponbtncash < totalcash) show(btnforweaponads, false);
  if (shieldbtncash < totalcash) show(btnforsheildads, false);
  // Prices are taken over after the comparisons. With 550 coins and a price going from 500 to 600,
  // this frame still hides the video offer and the next one shows it.
  shieldbtncash = storedShieldCash;
  weaponbtncash = storedWeaponCash;
  showText(shieldbtntext, shieldbtncash);
  showText(weaponbtntext, weaponbtncash);
  // Bits 0 and 1 both mark row 0; from there bit k marks row k - 1, so bit 5 marks row 4.
  for (std::size_t k = 0; k < keys::Buy.size(); ++k)
    if (boughtKeys & (1u << k)) mark(k == 0 ? 0 : k - 1);
  showText(cash, totalcash);
}

// The store is read again only when some value in it changed since the last read.
void StoreManager::readStore() {
  const std::uint64_t now = store().revision();
  if (now == readAt) return;
  storedCash = store().getInt(keys::Cash);
  storedShieldCash = store().getInt(keys::ShieldCash);
  storedWeaponCash = store().getInt(keys::WeaponCash);
  // One bit per key must fit the 32-bit mask; a shift by 32 or more would be undefined.
  static_assert(keys::Buy.size() <= 32);
  boughtKeys = 0;
  for (std::size_t k = 0; k < keys::Buy.size(); ++k)
    if (store().getInt(keys::Buy[k]) == 1) boughtKeys |= 1u << k;
  readAt = now;
}

// A bought row shows its tick in place of its price.
void StoreManager::mark(std::size_t row) {
  // The two lists are checked separately, as their lengths may differ.
  if (row < proandskinprice.size()) show(proandskinprice[row], false);
  if (row < ticks.size()) show(ticks[row], true);
}

// ---- operations: purchases ------------------------------------------------------------------
void StoreManager::buy(int op, int price) {
  // The row decides whether the item is sold, the operation decides which key is written.
  // Operation 5 gives row 4 and checks and writes Buy[5]; operation 17 gives row 15 and uses
  // Buy[16], the same as operation 16.
  const std::size_t row = rowOf(op);
  // A row already bought is not sold again (row 0 is bought through either of its two keys).
  const bool bought = row == 0 ? store().getInt(keys::Buy[0]) == 1 || store().getInt(keys::Buy[1]) == 1
                               : store().getInt(keys::Buy[row + 1]) == 1;
  // A repeat press ends here with no notice, event or charge.
  if (bought) return;
  // A balance equal to the price is enough: 300 coins buy an item at 300 and leave 0.
  if (totalcash < price) {
    showLowCash();
    ctx().events().record("purchase refused", {{"row", row}, {"price", price}, {"cash", totalcash}});
    return;
  }
  // Subtracts from the store's balance, not the frame's copy, so a change made since the last read
  // is not overwritten.
  const int left = store().getInt(keys::Cash) - price;
  store().setInt(keys::Cash, left);
  // The copy follows at once, as after an upgrade: a second press before the next frame must not
  // spend the same coins again.
  totalcash = left;
  store().setInt(keyOf(op), 1);
  show(assetpur, true);
  if (NewBehaviourScript* notice = NewBehaviourScript::instance.get()) notice->asd();
  // The key tells buy00 from buy01, which report the same row.
  ctx().events().record("purchase", {{"row", row}, {"key", std::string(keyOf(op))}, {"price", price}, {"cash", left}});
}

void StoreManager::showLowCash() {
  show(lowcash, true);
  if (gffhg* notice = gffhg::instance.get()) notice->asd();
}

// These serve calls from code. The bound operations go straight to buy, so a change made in one of
// these wrappers does not reach the buttons.
void StoreManager::buy00(int price) { buy(0, price); }
void StoreManager::buy01(int price) { buy(1, price); }
void StoreManager::buy02(int price) { buy(2, price); }
void StoreManager::buy03(int price) { buy(3, price); }
void StoreManager::buy04(int price) { buy(4, price); }
void StoreManager::buy05(int price) { buy(5, price); }
void StoreManager::buy06(int price) { buy(6, price); }
void StoreManager::buy07(int price) { buy(7, price); }
void StoreManager::buy08(int price) { buy(8, price); }
void StoreManager::buy09(int price) { buy(9, price); }
void StoreManager::buy10(int price) { buy(10, price); }
void StoreManager::buy11(int price) { buy(11, price); }
void StoreManager::buy12(int price) { buy(12, price); }
void StoreManager::buy13(int price) { buy(13, price); }
void StoreManager::buy14(int price) { buy(14, price); }
void StoreManager::buy15(int price) { buy(15, price); }
void StoreManager::buy16(int price) { buy(16, price); }
void StoreManager::buy17(int price) { buy(17, price); }

// ---- operations: skins and props ------------------------------------------------------------
// The skin's material goes on at the next frame of the appliers; a random tint ends with it.
void StoreManager::skin(int k) {
  if (materialcolor* look = materialcolor::instance.get()) look->change = false;
  store().setInt(keys::Mat, k);
  ctx().events().record("skin chosen", {{"skin", k}});
}

// Hides the props before showing the chosen one, so at most one of the seven stays on show. The
// number is stored even when the list is too short to show it.
void StoreManager::prop(int k, bool chosen) {
  for (std::size_t i = 0; i < props.size() && i < static_cast<std::size_t>(kProps); ++i) show(props[i], false);
  // The cast also covers k below 1: k - 1 turns into a huge index and fails the size check.
  if (static_cast<std::size_t>(k - 1) < props.size()) show(props[static_cast<std::size_t>(k - 1)], true);
  store().setInt(keys::Propss, k);
  if (chosen) ctx().events().record("prop chosen", {{"prop", k}});
}

// As with the buy wrappers, the bound operations call skin and prop directly, not these.
void StoreManager::onemat() { skin(1); }
void StoreManager::twomat() { skin(2); }
void StoreManager::threemat() { skin(3); }
void StoreManager::fourmat() { skin(4); }
void StoreManager::fivemat() { skin(5); }
void StoreManager::sixmat() { skin(6); }
void StoreManager::sevenmat() { skin(7); }
void StoreManager::eightmat() { skin(8); }
void StoreManager::ninemat() { skin(9); }
void StoreManager::tenmat() { skin(10); }
void StoreManager::prop1() { prop(1, true); }
void StoreManager::prop2() { prop(2, true); }
void StoreManager::prop3() { prop(3, true); }
void StoreManager::prop4() { prop(4, true); }
void StoreManager::prop5() { prop(5, true); }
void StoreManager::prop6() { prop(6, true); }
void StoreManager::prop7() { prop(7, true); }

// The two page buttons keep their own states; neither resets the other's.
void StoreManager::propschange() {
  // The flag says what the next press does, not what is on show. Press props, then skins: the
  // props page is hidden but its flag is still false, so the next props press only hides it again
  // and the one after shows it.
  if (propstoggle) {
    show(skinobj, false);
    show(propobj, true);
    propstoggle = false;
  } else {
    show(propobj, false);
    propstoggle = true;
  }
}

void StoreManager::skinschange() {
  if (skintoggle) {
    show(propobj, false);
    show(skinobj, true);
    skintoggle = false;
  } else {
    show(skinobj, false);
    skintoggle = true;
  }
}

// ---- operations: upgrades for coins ---------------------------------------------------------
void StoreManager::btnforweapon() {
  // Compares with the price last shown; a balance equal to it passes.
  if (totalcash < weaponbtncash) {
    showLowCash();
    return;
  }
  if (weaponspawncode* weapon = weaponspawncode::instance.get()) weapon->addshield();
  // This method subtracts nothing itself, so it reads back what addshield left. The next press is
  // then checked against that balance even before a new frame.
  totalcash = store().getInt(keys::Cash);
}

void StoreManager::btnforshield() {
  if (totalcash < shieldbtncash) {
    showLowCash();
    return;
  }
  if (sheildspawncode* shield = sheildspawncode::instance.get()) shield->addshield();
  // Same read-back as in btnforweapon.
  totalcash = store().getInt(keys::Cash);
}

}  // namespace crowdrun
