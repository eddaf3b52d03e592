// appearance appliers: the level colour's rule, drawn once per load before anything reads it;
// the skin on the level-colour object and on the skin-in-colour objects; the colour button; the
// chosen prop; the one-shot colours
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "shop/animapropss.h"
#include "shop/colormacth.h"
#include "shop/colormacthtext.h"
#include "shop/colormix.h"
#include "shop/flagcolor.h"
#include "shop/flamecolor.h"
#include "shop/main.h"
#include "shop/randomcolor.h"
#include "shop_scene.h"

namespace crowdrun {
namespace {

using shoptest::ShopScene;

const Colour kWhite{1.0f};

// Saturation and value of a colour.
std::pair<float, float> saturationValue(Colour c) {
  const float hi = std::max({c.x, c.y, c.z});
  const float lo = std::min({c.x, c.y, c.z});
  return {hi > 0.0f ? (hi - lo) / hi : 0.0f, hi};
}

void expectLevelColourRule(Colour c) {
  const auto [s, v] = saturationValue(c);
  EXPECT_NEAR(s, 1.0f, 1e-5f);
  EXPECT_GE(v, 0.5f);
  EXPECT_LE(v, 1.0f);
  EXPECT_EQ(c.w, 1.0f);
}

TEST(LevelColour, FullySaturatedNeverDarkerThanHalfAndSpreadOverHuesAndValues) {
  Random random(7);
  float lowest = 1.0f, highest = 0.0f;
  std::set<int> hueSixths;
  for (int i = 0; i < 2000; ++i) {
    const Colour c = materialcolor::draw(random);
    expectLevelColourRule(c);
    const float v = saturationValue(c).second;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    // Which primary or secondary the hue sits nearest to.
    hueSixths.insert((c.x >= 0.5f * v ? 1 : 0) + (c.y >= 0.5f * v ? 2 : 0) + (c.z >= 0.5f * v ? 4 : 0));
  }
  EXPECT_LT(lowest, 0.52f);
  EXPECT_GT(highest, 0.98f);
  EXPECT_EQ(hueSixths.size(), 6u);
}

// The scene of these tests: the shop, the level manager (for its colour copy), the level-colour
// object, and skin-in-colour objects; `oneShots` adds one object per one-shot applier, created
// before the level-colour object so that only the start order puts the colour first.
struct Look : ShopScene {
  explicit Look(bool oneShots = false) {
    more = [oneShots](Scene& sc) {
      auto renderer = [&sc](const char* name) -> GameObject& {
        auto& o = sc.create(name);
        o.add<Renderer>().material = "placed";
        return o;
      };
      sc.setMaterial("placed", Colour{0.5f});
      sc.create("GameManager").addBehaviour<GameManager>().setEnabled(false);
      if (oneShots) {
        auto& image = sc.create("image");
        image.add<Image>();
        image.addBehaviour<colormacth>();
        auto& text = sc.create("text");
        text.add<Text>();
        text.addBehaviour<colormacthtext>();
        renderer("flag").addBehaviour<flagcolor>();
        auto& flame = sc.create("flame");
        flame.add<ParticleSystem>();
        flame.addBehaviour<flamecolor>();
        for (int i = 0; i < 5; ++i) renderer(("random" + std::to_string(i)).c_str()).addBehaviour<randomcolor>();
      }
      auto& hero = renderer("hero").addBehaviour<materialcolor>();
      hero.mat = MaterialRef{"placed"};
      renderer("runner1").addBehaviour<colormix>();
      renderer("runner2").addBehaviour<colormix>();
      sc.create("colourbutton").addBehaviour<main>();
    };
  }
  const Renderer& renderer(const char* name) const { return *object(name).get<Renderer>(); }
  Colour level() const { return materialcolor::instance->color; }
};

TEST(Appliers, TheLevelColourIsReadyForEveryOneShotAndCopiedToTheLevelManager) {
  Look look(true);
  look.load();
  look.frames();
  const Colour c = look.level();
  expectLevelColourRule(c);
  EXPECT_EQ(GameManager::instance->asd, c);
  EXPECT_EQ(look.object("image").get<Image>()->colour, c);
  EXPECT_EQ(look.object("text").get<Text>()->colour, c);
  EXPECT_EQ(look.renderer("flag").tint, c);
  EXPECT_EQ(look.object("flame").get<ParticleSystem>()->startColour, c);
  std::set<std::tuple<float, float, float>> own;
  for (int i = 0; i < 5; ++i) {
    const Colour r = look.renderer(("random" + std::to_string(i)).c_str()).tint;
    expectLevelColourRule(r);
    EXPECT_NE(r, c) << "its own colour, not the level's";
    own.insert({r.x, r.y, r.z});
  }
  EXPECT_EQ(own.size(), 5u) << "each draws its own";
  // One-shots: nothing changes them later.
  look.frames(5);
  EXPECT_EQ(look.renderer("flag").tint, c);
}

TEST(Appliers, EachLoadDrawsANewLevelColour) {
  Look look;
  look.load();
  look.frames();
  const Colour first = look.level();
  look.engine->loadScene(1);
  look.frames(2);
  EXPECT_NE(look.level(), first);
  expectLevelColourRule(look.level());
  EXPECT_EQ(GameManager::instance->asd, look.level());
}

TEST(Appliers, AtStartTheLevelColourObjectWearsTheStoredSkinUntintedAndTheOthersTintIt) {
  Look look;
  look.store->setInt(keys::Mat, 3);
  look.load();
  look.frames();
  EXPECT_EQ(look.renderer("hero").material, "skin3");
  EXPECT_EQ(look.renderer("hero").tint, kWhite);
  EXPECT_EQ(materialcolor::instance->mat.name, "skin3");
  for (const char* r : {"runner1", "runner2"}) {
    EXPECT_EQ(look.renderer(r).material, "skin3") << r;
    EXPECT_EQ(look.renderer(r).tint, look.level()) << r;
  }
}

// On a fresh install the shop writes skin 1 during the same start, after the level-colour object
// started: its first frame tick puts skin 1 on.
TEST(Appliers, AFreshInstallWearsSkinOneByTheEndOfTheFirstFrame) {
  Look look;
  look.load();
  look.frames();
  EXPECT_EQ(look.store->getInt(keys::Mat), 1);
  EXPECT_EQ(look.renderer("hero").material, "skin1");
  EXPECT_EQ(look.renderer("hero").tint, kWhite);
}

TEST(Appliers, ChoosingASkinDressesEveryoneOnTheNextFrame) {
  Look look;
  look.load();
  look.frames(2);
  look.call("StoreManager.fourmat");
  EXPECT_EQ(look.renderer("hero").material, "skin1") << "not before the next frame";
  look.frames();
  EXPECT_EQ(look.renderer("hero").material, "skin4");
  EXPECT_EQ(look.renderer("hero").tint, kWhite);
  EXPECT_EQ(look.renderer("runner1").material, "skin4");
  EXPECT_EQ(look.renderer("runner1").tint, look.level()) << "the skin-in-colour objects keep the tint";
}

// Skin 1 takes its tint from the level-colour object, the others from the level manager's copy.
TEST(Appliers, SkinInColourReadsTheTintFromItsTwoSources) {
  Look look;
  look.store->setInt(keys::Mat, 1);
  look.load();
  look.frames();
  const Colour copy{0.0f, 1.0f, 0.0f, 1.0f};
  GameManager::instance->asd = copy;
  look.frames();
  EXPECT_EQ(look.renderer("runner1").tint, look.level());
  look.store->setInt(keys::Mat, 2);
  look.frames();
  EXPECT_EQ(look.renderer("runner1").tint, copy);
  // Out of range: left as it is.
  look.store->setInt(keys::Mat, 11);
  look.object("runner1").get<Renderer>()->material = "placed";
  look.frames();
  EXPECT_EQ(look.renderer("runner1").material, "placed");
  EXPECT_EQ(look.renderer("hero").material, "skin2");
}

TEST(Appliers, TheColourButtonTintsUntilASkinIsChosen) {
  Look look;
  look.store->setInt(keys::Mat, 6);
  look.load();
  look.frames();
  look.call("main.colorbtn");
  EXPECT_EQ(look.renderer("hero").material, "skin6");
  EXPECT_EQ(look.renderer("hero").tint, look.level());
  look.frames(5);
  EXPECT_EQ(look.renderer("hero").tint, look.level()) << "kept while no skin is chosen";
  look.store->setInt(keys::Mat, 8);  // not through the shop: the tint stays
  look.frames();
  EXPECT_EQ(look.renderer("hero").material, "skin6");
  look.call("StoreManager.twomat");
  EXPECT_FALSE(materialcolor::instance->change);
  look.frames();
  EXPECT_EQ(look.renderer("hero").material, "skin2");
  EXPECT_EQ(look.renderer("hero").tint, kWhite) << "the skin after the colour button drops the tint";
}

// Choosing again the skin it already wears, after the colour button, still drops the tint.
TEST(Appliers, ChoosingTheSameSkinAfterTheColourButtonDropsTheTint) {
  Look look;
  look.store->setInt(keys::Mat, 6);
  look.load();
  look.frames(2);
  look.call("main.colorbtn");
  look.frames(2);
  ASSERT_EQ(look.renderer("hero").tint, look.level());
  look.call("StoreManager.sixmat");
  look.frames();
  EXPECT_EQ(look.renderer("hero").material, "skin6");
  EXPECT_EQ(look.renderer("hero").tint, kWhite);
}

struct Props : ShopScene {
  Props() {
    more = [](Scene& sc) {
      auto& wearer = sc.create("wearer").addBehaviour<animapropss>();
      for (int k = 1; k <= 7; ++k) {
        auto& p = sc.create("hat" + std::to_string(k), &wearer.gameObject());
        p.setActive(k == 1);
        wearer.propsss.emplace_back(&p);
      }
    };
  }
  int hatShown() const {
    int shown = 0;
    for (int k = 1; k <= 7; ++k)
      if (object("hat" + std::to_string(k)).activeSelf()) shown = shown * 10 + k;
    return shown;
  }
};

TEST(Appliers, TheChosenPropIsShownAtTheNextLoadOnly) {
  Props props;
  props.load();
  props.frames();
  EXPECT_EQ(props.hatShown(), 1) << "no prop chosen: as placed";
  props.call("StoreManager.prop5");
  props.frames();
  EXPECT_EQ(props.hatShown(), 1);
  props.engine->loadScene(1);
  props.frames(2);
  EXPECT_EQ(props.hatShown(), 5);
  EXPECT_TRUE(props.shown("prop5")) << "and the shop's own props";
  EXPECT_FALSE(props.shown("prop1"));
}

}  // namespace
}  // namespace crowdrun
