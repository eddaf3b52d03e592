// shop: coin balance, bought marks and upgrade prices on show, purchases, skin and prop choice
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class StoreManager : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "StoreManager";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // Purchases: each takes the price its button passes; `buy17` marks the same key as `buy16`.
  void buy00(int price);
  void buy01(int price);
  void buy02(int price);
  void buy03(int price);
  void buy04(int price);
  void buy05(int price);
  void buy06(int price);
  void buy07(int price);
  void buy08(int price);
  void buy09(int price);
  void buy10(int price);
  void buy11(int price);
  void buy12(int price);
  void buy13(int price);
  void buy14(int price);
  void buy15(int price);
  void buy16(int price);
  void buy17(int price);

  // Skins 1 to 10.
  void onemat();
  void twomat();
  void threemat();
  void fourmat();
  void fivemat();
  void sixmat();
  void sevenmat();
  void eightmat();
  void ninemat();
  void tenmat();
  // Props 1 to 7: shows that prop and hides the other six.
  void prop1();
  void prop2();
  void prop3();
  void prop4();
  void prop5();
  void prop6();
  void prop7();
  // Page buttons.
  void propschange();
  void skinschange();

  // Upgrades for coins; the video ones go through the advertising glue, so these do nothing.
  void btnforweapon();
  void btnforshield();
  void weaponbtnforads() {}
  void sheildbtnforads() {}

  static SharedInstance<StoreManager> instance;

  std::vector<ObjectRef> ticks;
  ObjectRef assetpur;
  ObjectRef assetpurq11;
  ObjectRef btnforsheildads;
  ObjectRef btnforweaponads;
  ObjectRef shieldlevelbtn;
  ObjectRef weaponlevelbtn;
  ObjectRef btnfoerkey;
  ObjectRef shieldbtn;
  ObjectRef shieldbtntext;
  int shieldbtncash = 0;
  ObjectRef weaponbtntext;
  int weaponbtncash = 0;
  ObjectRef lowcash;
  int totalcash = 0;
  std::vector<ObjectRef> proandskinprice;
  std::vector<ObjectRef> prices;
  ObjectRef cash;
  ObjectRef propobj;
  ObjectRef skinobj;
  std::vector<ObjectRef> props;
  std::vector<MaterialRef> mats;
  ObjectRef reward;

 private:
  void buy(int op, int price);
  void skin(int k);
  void prop(int k, bool chosen);
  void mark(std::size_t row);
  void showLowCash();
  void readStore();

  // What the shop shows from the store, as read at store revision `readAt` (0: never read).
  std::uint64_t readAt = 0;
  int storedCash = 0;
  int storedShieldCash = 0;
  int storedWeaponCash = 0;
  std::uint32_t boughtKeys = 0;  // bit k: keys::Buy[k] holds 1

  int a = 0;
  int b = 0;
  bool skintoggle = true;
  bool propstoggle = true;
};

}  // namespace crowdrun
