// test scene for the rewards: the shop scene with the advertising glue and the ledger, a level
// manager paying `wincoin`, the win panel's coin label and the key chest screen with its chests
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "rewards/Adss.h"
#include "rewards/ShareAndRate.h"
#include "rewards/Testing.h"
#include "rewards/btnscriptforrward.h"
#include "rewards/rewardeddscript.h"
#include "shop/shop_scene.h"

namespace crowdrun::rewardtest {

inline constexpr int kWincoin = 400;
inline constexpr int kChests = 3;

struct RewardScene : shoptest::ShopScene {
  RewardScene() {
    // No level layout: the manager keeps the scene's win coins and the arena stays idle.
    store->setInt(keys::First, 1);
    store->setInt(keys::LevelNo, 99);
    more = [](Scene& sc) { addRewards(sc); };
  }

  SimulatedAdvertising& ads() const { return static_cast<SimulatedAdvertising&>(engine->context().ads()); }
  EventLog& events() const { return engine->context().events(); }
  Adss& ledger() const { return *Adss::Instance.get(); }
  rewardeddscript& chests() const { return *rewardeddscript::instance.get(); }
  int keys() const { return store->getInt(keys::Keys); }
  // Presses the named object's button, as a tap on it does.
  void press(const std::string& name) {
    std::string error;
    ASSERT_TRUE(scene().press(object(name), error)) << error;
  }
  std::vector<std::string> results(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : events().ofKind(kind))
      for (const auto& [k, v] : e.fields)
        if (k == "result") out.push_back(v.toText());
    return out;
  }

  static void addRewards(Scene& sc) {
    auto& ads = sc.create("ads");
    ads.addBehaviour<Testing>();
    ads.addBehaviour<Adss>();
    auto& gm = sc.create("GameManager").addBehaviour<GameManager>();
    gm.wincoin = kWincoin;
    auto& wincoins = sc.create("wincoins");
    wincoins.add<Text>().text = "0";
    auto& arena = sc.create("arena").addBehaviour<platorm>();
    arena.wincoins = &wincoins;
    arena.setEnabled(false);  // no battle here; only its coin label is used

    // The chest screen is the shop's reward object.
    GameObject& screen = *sc.findByName("reward");
    auto& chestScreen = screen.addBehaviour<rewardeddscript>();
    sc.registerTemplate("burst", [](Scene& s) -> GameObject& {
      auto& o = s.create("burst");
      o.add<Widget>();
      return o;
    });
    chestScreen.oparto = TemplateRef{"burst"};
    for (int draw = 0; draw < 13; ++draw) {
      auto& picture = sc.create("img" + std::to_string(draw), &screen);
      picture.add<Widget>();
      picture.setActive(false);
      chestScreen.img.emplace_back(&picture);
    }
    auto& closure = sc.create("closure", &screen);
    closure.setActive(false);
    chestScreen.closure = &closure;
    auto& last = sc.create("btnn", &screen);
    last.setActive(false);
    chestScreen.btnn = &last;
    auto& keyVideo = sc.create("btnfoerkey", &screen);
    keyVideo.setActive(false);
    sc.findByName("shop")->behaviour<StoreManager>()->btnfoerkey = &keyVideo;
    for (int c = 1; c <= kChests; ++c) {
      auto& chest = sc.create("chest" + std::to_string(c), &screen);
      chest.setPosition(Vec3{static_cast<float>(c), 0.0f, 0.0f});
      chest.add<Widget>().anchor = Vec2{0.25f * static_cast<float>(c), 0.5f};
      chest.add<Image>().picture = "chest";
      Button& b = chest.add<Button>();
      b.operation = "rewardeddscript.btnforreward";
      b.alsoCalls = {"btnscriptforrward.btnclicked", "btnscriptforrward.here"};
      chest.addBehaviour<btnscriptforrward>().asd = "chest-open";
    }

    auto& links = sc.create("share").addBehaviour<ShareAndRate>();
    links.developerpage = "https://example.org/developer";
    links.ratelink = "https://example.org/rate";
  }
};

}  // namespace crowdrun::rewardtest
