// test scene for the shop: the shop with its rows, notices, labels, pages and props, the two
// upgrade objects with their level children, and optionally the level manager and the level colour
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/GameManager.h"
#include "menus/NewBehaviourScript.h"
#include "menus/gffhg.h"
#include "menus/newa.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "shop/StoreManager.h"
#include "shop/materialcolor.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"

namespace crowdrun::shoptest {

// Builds a small shop scene in code, as scene 1 of a real engine, and gives tests the means to
// drive it and look at it. A test sets the public options and seeds the store first, then calls
// load(), which makes the engine and builds the scene, and then mixes call() with frames(). The
// store belongs to the fixture and outlives a scene load, so loading scene 1 again shows what a
// later start makes of the saved values.
inline constexpr double kDt = 0.25;  // exact in binary: the notices' 2 s end on a frame
inline constexpr int kRows = 16;
inline constexpr int kProps = 7;

struct ShopScene {
  int weaponLevels = 6;  // children of the upgrade objects
  int shieldLevels = 6;
  bool placedProps = true;           // the props as the scene places them: all shown
  std::function<void(Scene&)> more;  // further objects of a test

  // Declared before the engine so that it is destroyed after it: the services given to the engine
  // hold only a raw pointer to this store.
  std::unique_ptr<RecordingStore> store = std::make_unique<RecordingStore>();
  std::unique_ptr<Engine> engine;

  void load() {
    Services s;
    s.store = store.get();
    engine = std::make_unique<Engine>(s);
    // The builder captures `this` and runs when scene 1 is loaded, so the options and `more` are
    // read then and the fixture must not move in memory.
    engine->addScene(1, "game", [this](Scene& sc, std::string&) {
      build(sc);
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  Scene& scene() const { return *engine->scene(); }
  GameObject& object(const std::string& name) const {
    GameObject* o = scene().findByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  bool shown(const std::string& name) const { return object(name).activeSelf(); }
  StoreManager& shop() const { return *StoreManager::instance.get(); }
  int cash() const { return store->getInt("cash"); }
  // Presses a shop control as its button would, with the price as the argument.
  void call(const std::string& operation, const std::string& argument = "") {
    std::string error;
    ASSERT_TRUE(scene().invoke(operation, "", argument, error)) << error;
  }
  std::string label(const std::string& name) const { return object(name).get<Text>()->text; }

 private:
  static GameObject& notice(Scene& sc, const char* name) {
    GameObject& o = sc.create(name);
    o.setActive(false);
    return o;
  }
  void build(Scene& sc) {
    auto& shopObject = sc.create("shop");
    auto& shop = shopObject.addBehaviour<StoreManager>();
    // Tick and price of a row share the index r. Ticks begin hidden and prices shown, as in a shop
    // where nothing is bought.
    for (int r = 0; r < kRows; ++r) {
      auto& tick = sc.create("tick" + std::to_string(r));
      tick.setActive(false);
      shop.ticks.emplace_back(&tick);
      shop.proandskinprice.emplace_back(&sc.create("price" + std::to_string(r)));
    }
    auto& lowcash = notice(sc, "lowcash");
    lowcash.addBehaviour<gffhg>();
    auto& bought = notice(sc, "assetpur");
    bought.addBehaviour<NewBehaviourScript>();
    auto& upgraded = notice(sc, "assetpurq11");
    upgraded.addBehaviour<newa>();
    shop.lowcash = &lowcash;
    shop.assetpur = &bought;
    shop.assetpurq11 = &upgraded;
    shop.btnforweaponads = &sc.create("btnforweaponads");
    shop.btnforsheildads = &sc.create("btnforsheildads");
    shop.weaponlevelbtn = &sc.create("weaponlevelbtn");
    shop.shieldlevelbtn = &sc.create("shieldlevelbtn");
    // The text "placed" lets a test tell a label the shop has written from an untouched one.
    auto text = [&sc](const char* name) {
      auto& o = sc.create(name);
      o.add<Text>().text = "placed";
      return &o;
    };
    shop.cash = text("cashlabel");
    shop.weaponbtntext = text("weaponprice");
    shop.shieldbtntext = text("shieldprice");
    auto& reward = sc.create("reward");
    reward.setActive(false);
    shop.reward = &reward;
    shop.skinobj = &sc.create("skinpage");
    auto& props = sc.create("proppage");
    props.setActive(false);
    shop.propobj = &props;
    for (int k = 1; k <= kProps; ++k) {
      auto& p = sc.create("prop" + std::to_string(k));
      p.setActive(placedProps);
      shop.props.emplace_back(&p);
    }
    // Skin k sits at index k - 1, so skin3 is mats[2]. The red part sets the skins apart: 0.1 for
    // skin1 up to 1.0 for skin10.
    for (int k = 1; k <= 10; ++k) {
      const std::string m = "skin" + std::to_string(k);
      sc.setMaterial(m, Colour{0.1f * static_cast<float>(k), 0.5f, 0.5f, 1.0f});
      shop.mats.push_back(MaterialRef{m});
    }
    // Child i is the look of level i, so n children make n - 1 the highest level: the default six
    // give levels 0 to 5.
    auto levels = [&sc](const char* name, int n) -> GameObject& {
      auto& o = sc.create(name);
      for (int i = 0; i < n; ++i) sc.create(std::string(name) + std::to_string(i), &o);
      return o;
    };
    levels("weapon", weaponLevels).addBehaviour<weaponspawncode>();
    levels("shield", shieldLevels).addBehaviour<sheildspawncode>();
    // Runs last, so a test's hook can find the shop's objects. The check is needed because calling
    // an empty std::function throws.
    if (more) more(sc);
  }
};

}  // namespace crowdrun::shoptest
