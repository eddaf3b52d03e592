// arena controller: gauges, arena entry, the battle race, the end of the level and its buttons
#include "level/platorm.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "level/GameManager.h"
#include "level/fireworks.h"
#include "menus/SoundManager.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "rewards/Testing.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Times are sums of many 1/60 steps, so the extra millionth keeps a result that is exactly one
// frame off from failing through rounding.
constexpr double kTick = 1.0 / 60.0 + 1e-6;  // one frame of slack on timed expectations

// Stands in for the steering every crowd member carries; only its switch matters here.
class SteeringStub : public Behaviour {
 public:
  // The tests look this behaviour up by the string "SwipeDetector", so the name must match that of
  // the real steering.
  std::string_view className() const override { return "SwipeDetector"; }
};

// Crowd members, enemies and the giant get the same parameters, since the race tests read Fight
// and Dead from their animators.
void declareCharacter(Animator& a) {
  a.declare(std::string(anim::MoveSpeed), Animator::Kind::Float);
  a.declare(std::string(anim::Fight), Animator::Kind::Bool);
  a.declare(std::string(anim::Dead), Animator::Kind::Bool);
}

// Tests fill this with designated initialisers, which must follow the declaration order; moving a
// field breaks the calls that name it. Fields left out keep the defaults given here.
struct Arrange {
  int level = 1;
  int crowd = 3;
  bool weakened = false;  // a weaker-enemy reward is pending ("check" = 1)
  int cash = 0;
  float weapon = 0.0f;  // bought weapon bonus ("playerweapon")
};

// An arena scene built in code: the level manager, the arena with its gauges, panels, cameras
// and spawn points, a crowd of `crowd` members, sound cues, fireworks and the advertising glue.
class ArenaScene : public ::testing::Test {
 protected:
  void build(Arrange setup) {
    // The old engine must go before store_ is replaced, because it holds a raw pointer to the old
    // store. The recorded sounds are cleared as well, so that counts start at zero in each build.
    engine_.reset();
    audio.calls.clear();
    std::string error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::First, 1);
    store_->setInt(keys::LevelNo, setup.level);
    store_->setInt(keys::Cash, setup.cash);
    if (setup.weakened) store_->setInt(keys::Check, 1);
    store_->setFloat(keys::PlayerWeapon, setup.weapon);
    Services services;
    services.store = store_.get();
    services.audio = &audio;
    engine_ = std::make_unique<Engine>(services);
    // The crowd size is captured by value because the engine keeps this function and runs it again
    // when a button reloads the scene, after build() has returned and setup is gone.
    engine_->addScene(1, "game", [crowd = setup.crowd](Scene& s, std::string&) {
      populate(s, crowd);
      return true;
    });
    ASSERT_TRUE(engine_->loadNow(1)) << engine_->lastError();
    // The first frame lets the level manager put the level's values on the arena, so a test can
    // use the arena right after build().
    frames(1);
  }

  // Builds the object tree first and wires the arena's references last, when the objects looked up
  // by name exist. It is static and takes no state but the crowd size, so a reload gives the same
  // scene again.
  static void populate(Scene& s, int crowd) {
    auto character = [](const char* name, std::string_view tag) {
      return [name, tag](Scene& t) -> GameObject& {
        GameObject& o = t.create(name);
        o.setTag(tag);
        declareCharacter(o.add<Animator>());
        return o;
      };
    };
    s.registerTemplate("enemy1", character("enemy", tags::Enemy));
    // Giant and ordinary enemy share the tag and differ in name, which is how the entry tests tell
    // which template was used.
    s.registerTemplate("bigenemy", character("giant", tags::Enemy));
    for (const char* effect : {"splash", "splash2", "burst"})
      s.registerTemplate(effect, [effect](Scene& t) -> GameObject& { return t.create(effect); });

    GameObject& maincam = s.create("maincam");
    maincam.add<Camera>();
    maincam.addRigidBody().gravity = false;
    s.create("cam").add<Camera>();
    s.create("towin").add<Camera>().enabled = false;

    auto hidden = [&s](const char* name, GameObject* parent = nullptr) -> GameObject& {
      GameObject& o = s.create(name, parent);
      o.setActive(false);
      return o;
    };
    GameObject& fog = s.create("fog");
    fog.add<Image>();
    GameObject& fog2 = s.create("fog2");
    fog2.add<Image>();
    GameObject& crowdGauge = s.create("playernosslider");
    // Both gauges start at 1, a value that the gauge test does not expect at the start, so a gauge
    // that was not written is noticed.
    crowdGauge.add<Slider>().value = 1.0f;
    GameObject& enemyGauge = s.create("enemynosslider");
    enemyGauge.add<Slider>().value = 1.0f;
    GameObject& win = hidden("Win");
    s.create("wincoins", &win).add<Text>().text = "0";
    hidden("Winbtn", &win);
    hidden("lose");
    for (const char* o : {"winani", "loseani", "flag", "flagene"}) hidden(o);

    GameObject& sounds = s.create("sounds");
    sounds.add<AudioSource>();
    auto& cues = sounds.addBehaviour<SoundManager>();
    cues.Sounds = &sounds;
    cues.enemydeath = "enemydeath";
    cues.fighting = "fighting";
    cues.crowd = "crowd";
    cues.fireworks = "fireworks";
    s.create("ads").addBehaviour<Testing>();
    auto& shells = s.create("fireworks").addBehaviour<fireworks>();
    shells.pointss = {&s.create("launch0"), &s.create("launch1")};
    // All three templates make an object called "burst", so one launch at the two points shows up
    // as 2 x 3 = 6 objects of that name.
    shells.fireworktemplate1 = shells.fireworktemplate2 = shells.fireworktemplate3 = {"burst"};

    GameObject& enemys = s.create("enemys");
    std::vector<ObjectRef> points;
    // Seven points in a row from x -6 to 6, two units apart. They must stay distinct, because the
    // entry tests work out the spawn point used from an enemy's position alone.
    for (int p = 0; p < 7; ++p) {
      GameObject& point = s.create("point" + std::to_string(p));
      point.setPosition(Vec3{static_cast<float>(p * 2 - 6), 0.0f, 230.0f});
      points.emplace_back(&point);
    }
    GameObject& player = s.create("Player");
    player.setTag(tags::Player);
    for (int m = 0; m < crowd; ++m) {
      // Being a child of Player is what makes a member count as crowd. The creation order is also
      // the child order, and the race tests rely on it: the highest number falls first and member0
      // last.
      GameObject& member = s.create("member" + std::to_string(m), &player);
      member.setTag(tags::Companion);
      member.setPosition(Vec3{0.0f, 0.0f, 220.0f - static_cast<float>(m)});
      declareCharacter(member.add<Animator>());
      member.addBehaviour<SteeringStub>();
    }
    // Has the crowd's tag but no parent, so it stays out of the count until a test moves it under
    // Player.
    GameObject& spare = s.create("spare");  // joins the crowd when a test says so
    spare.setTag(tags::Companion);
    spare.addBehaviour<SteeringStub>();

    auto& level = s.create("GameManager").addBehaviour<GameManager>();
    level.fog = &fog;
    level.fog2 = &fog2;

    auto& arena = s.create("arena").addBehaviour<platorm>();
    arena.noofenemy = 3;  // the scene's own battle values, for the levels the catalogue leaves alone
    arena.opponetpower = 0.5f;
    arena.playerpower = 0.7f;
    arena.wincoins = s.findByName("wincoins");
    arena.enemynosslider = &enemyGauge;
    arena.playernosslider = &crowdGauge;
    arena.bigenemy = {"bigenemy"};
    arena.enemy1 = {"enemy1"};
    arena.splash = {"splash"};
    arena.splash2 = {"splash2"};
    arena.flag = s.findByName("flag");
    arena.flagene = s.findByName("flagene");
    arena.towin = s.findByName("towin");
    arena.winani = s.findByName("winani");
    arena.loseani = s.findByName("loseani");
    arena.cam = s.findByName("cam");
    arena.lose = s.findByName("lose");
    arena.Win = &win;
    arena.Winbtn = s.findByName("Winbtn");
    arena.points = points;
    arena.playerrrr = &player;
    arena.enemys = &enemys;
  }

  void frames(int n) {
    for (int f = 0; f < n; ++f) engine_->frame(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame. Without it a product such as 3.9 * 60 that lands just
  // under 234 would be cut to 233 frames.
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Runs frames until `done` holds (checked after each frame) or `limit` seconds have passed.
  bool runUntil(const std::function<bool()>& done, double limit) {
    // The limit counts frames, not game time, so waiting also ends while the game is frozen. A
    // frame is run before the first check, so a condition that already holds still costs one
    // frame.
    for (int f = 0; f < static_cast<int>(limit * 60.0); ++f) {
      engine_->frame(kFrame);
      if (done()) return true;
    }
    return false;
  }

  Scene& scene() const { return *engine_->scene(); }
  GameObject& object(std::string_view name) const {
    GameObject* o = scene().findByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  GameObject& member(int m) const { return object("member" + std::to_string(m)); }
  // Fetched anew on each call, because a reload replaces the arena and a kept reference would
  // point into the old scene.
  platorm& arena() const { return *platorm::instance.get(); }
  Slider& gauge(std::string_view name) const { return *object(name).get<Slider>(); }
  std::vector<Event> events(std::string_view kind) const { return engine_->context().events().ofKind(kind); }
  double now() const { return engine_->time().time; }
  // static_cast checks nothing at run time, so this holds only while the engine runs with
  // SimulatedAdvertising.
  SimulatedAdvertising& ads() const { return static_cast<SimulatedAdvertising&>(engine_->context().ads()); }
  // Runs an operation by its "class.method" name, the way a button of the scene does. A name that
  // cannot be run fails the test and shows the scene's own error text.
  bool invoke(std::string_view op) const {
    std::string error;
    const bool ok = scene().invoke(op, "", "", error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // The crowd's first member reaches the platform, and, when `fight`, an enemy touches the crowd
  // the way the enemy behaviour does. Returns the game time of the frame the battle starts in.
  double enterAndFight(bool fight = true) {
    // Calls the trigger handler directly, so no colliders are needed and the moment of entry is
    // exact. The frame in between finishes the entry before attack and com report the contact; the
    // next frame starts the race, and its time is zero for the knock-out times.
    arena().onTriggerEnter(member(0));
    frames(1);
    if (!fight) return now();
    arena().attack = 1;
    arena().com = true;
    frames(1);
    return now();
  }

  RecordingAudio audio;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<Engine> engine_;
};

// ---- gauges before the arena --------------------------------------------------------------------
class ArenaGauges : public ArenaScene {};

TEST_F(ArenaGauges, ShowBothTeamsUntilTheCrowdReachesTheArena) {
  struct Case {
    const char* name;
    int level;
    bool weakened;
    int crowd;
    float crowdGauge, enemyGauge;
  };
  // On an ordinary level the enemy gauge counts heads, 3 at level 1. On a boss level it holds the
  // giant's time instead: 10, or 5 when weakened, although one enemy stands there.
  const Case cases[] = {
      {"normal level", 1, false, 5, 5, 3},
      {"boss level shows the seconds the giant lasts", 4, false, 3, 3, 10},
      {"weakened boss", 4, true, 3, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({.level = c.level, .crowd = c.crowd, .weakened = c.weakened});
    frames(2);
    EXPECT_FLOAT_EQ(gauge("playernosslider").maxValue, c.crowdGauge);
    EXPECT_FLOAT_EQ(gauge("playernosslider").value, c.crowdGauge);
    EXPECT_FLOAT_EQ(gauge("enemynosslider").maxValue, c.enemyGauge);
    EXPECT_FLOAT_EQ(gauge("enemynosslider").value, c.enemyGauge);

    // A recruit shows on the crowd gauge at once ...
    object("spare").setParent(&object("Player"));
    frames(1);
    EXPECT_FLOAT_EQ(gauge("playernosslider").value, c.crowdGauge + 1);
    EXPECT_FLOAT_EQ(gauge("playernosslider").maxValue, c.crowdGauge + 1);

    // ... until the arena is reached; then only knock-outs move the gauges.
    arena().onTriggerEnter(member(0));
    frames(1);
    // Takes a member away after entry. In the first case five children are left but the gauge must
    // stay at 6, which shows it no longer follows the child count.
    member(1).setParent(nullptr);
    frames(2);
    EXPECT_FLOAT_EQ(gauge("playernosslider").value, c.crowdGauge + 1);
    EXPECT_FLOAT_EQ(gauge("enemynosslider").value, c.enemyGauge);
  }
}

// ---- arena entry --------------------------------------------------------------------------------
class ArenaEntry : public ArenaScene {};

TEST_F(ArenaEntry, TheFirstCrowdMemberBringsOutTheEnemyTeamOnce) {
  struct Case {
    const char* name;
    int level;
    std::string_view tag;  // of the member that arrives first
    int enemies;
  };
  const Case cases[] = {{"crowd member", 1, tags::Companion, 3},
                        {"shielded member", 2, tags::Shielded, 5},
                        {"large team", 18, tags::Companion, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({.level = c.level, .crowd = 4});
    // Hidden beforehand, so finding the gauges active later proves that the entry switched them
    // on.
    object("playernosslider").setActive(false);
    object("enemynosslider").setActive(false);
    GameObject& enemys = object("enemys");

    // Nobody but crowd members opens the arena.
    GameObject& stranger = scene().create("stranger");
    stranger.setTag(tags::Enemy);
    arena().onTriggerEnter(stranger);
    frames(1);
    EXPECT_EQ(enemys.childCount(), 0u);
    EXPECT_FALSE(arena().checkifequal);

    member(0).setTag(c.tag);
    arena().onTriggerEnter(member(0));
    ASSERT_EQ(enemys.childCount(), static_cast<std::size_t>(c.enemies));
    // Counts the enemies on each spawn point. The tolerance of 1e-4 is far below the spacing of 2,
    // so a position can match one point at most.
    std::vector<int> used(7, 0);
    for (GameObject* foe : enemys.children()) {
      EXPECT_TRUE(foe->compareTag(tags::Enemy));
      EXPECT_EQ(foe->name(), "enemy");
      int at = -1;
      for (int p = 0; p < 7; ++p)
        if (glm::length(foe->position() - object("point" + std::to_string(p)).position()) < 1e-4f) at = p;
      ASSERT_GE(at, 0) << "every member stands on a spawn point";
      ++used[static_cast<std::size_t>(at)];
    }
    // Which point an enemy gets is left open. With 22 enemies for 7 points some must share, and
    // the test asks only that they do not all stand on one.
    if (c.enemies > 7) {
      EXPECT_GT(std::count_if(used.begin(), used.end(), [](int u) { return u > 0; }), 1);
    }
    EXPECT_TRUE(arena().checkifequal);
    EXPECT_TRUE(object("maincam").rigidBody()->kinematic()) << "the camera stops being pushed";
    EXPECT_TRUE(object("playernosslider").activeSelf());
    EXPECT_TRUE(object("enemynosslider").activeSelf());
    EXPECT_TRUE(engine_->context().log().contains("hittedplatform"));

    // Later members only show the gauges again.
    object("playernosslider").setActive(false);
    // One new member and the one that opened the arena arrive again. Neither may bring out more
    // enemies or record a second "arena entered" event.
    arena().onTriggerEnter(member(1));
    arena().onTriggerEnter(member(0));
    frames(2);
    EXPECT_EQ(enemys.childCount(), static_cast<std::size_t>(c.enemies));
    EXPECT_TRUE(object("playernosslider").activeSelf());
    const auto entered = events("arena entered");
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].value("crowd"), 4);
  }
}

TEST_F(ArenaEntry, TheGiantAlwaysComesOutAtTheFifthPoint) {
  for (int level : {4, 9, 29}) {
    SCOPED_TRACE("level " + std::to_string(level));
    build({.level = level, .crowd = 2});
    arena().onTriggerEnter(member(0));
    GameObject& enemys = object("enemys");
    ASSERT_EQ(enemys.childCount(), 1u);
    EXPECT_EQ(enemys.child(0)->name(), "giant");
    // The index counts from zero, so point5 lies at x = 5 * 2 - 6 = 4. Several boss levels are
    // tried because a freely chosen point could match once by luck.
    EXPECT_LT(glm::length(enemys.child(0)->position() - object("point5").position()), 1e-4f);
  }
}

TEST_F(ArenaEntry, ABonusLevelIsWonOnArrivalWithoutBattleOrCoins) {
  build({.level = 3, .crowd = 3, .cash = 50});
  frames(2);
  arena().onTriggerEnter(member(2));
  // The game freezes within the call itself, before another frame runs. The wait for the continue
  // button is therefore measured in real time below, as game time stands still.
  EXPECT_EQ(engine_->time().timeScale, 0.0f);
  EXPECT_TRUE(object("Win").activeSelf());
  for (int m = 0; m < 3; ++m) EXPECT_FALSE(member(m).behaviourNamed("SwipeDetector")->enabled()) << m;
  EXPECT_EQ(object("enemys").childCount(), 0u);
  // A second member in the same step changes nothing.
  arena().onTriggerEnter(member(1));

  const double shown = engine_->time().realTime;
  ASSERT_TRUE(runUntil([&] { return object("Winbtn").activeSelf(); }, 10.0));
  EXPECT_NEAR(engine_->time().realTime - shown, 4.0, kTick) << "the continue button, in real time";
  // Two more seconds of frames, so that a late payment or a late enemy spawn would still be
  // caught.
  frames(120);
  EXPECT_EQ(store_->getInt(keys::Cash), 50);
  EXPECT_TRUE(events("coins paid").empty());
  EXPECT_EQ(object("enemys").childCount(), 0u);
  ASSERT_EQ(events("level won").size(), 1u);
  EXPECT_EQ(events("level won")[0].value("level"), 3);
  EXPECT_EQ(events("arena entered").size(), 1u);
  EXPECT_TRUE(events("level lost").empty());
}

// ---- the battle race ----------------------------------------------------------------------------
class ArenaRace : public ArenaScene {};

TEST_F(ArenaRace, TheSideThatRunsOutFirstLoses) {
  // crowdEvery and enemyEvery are the two sides' knock-out intervals, and decidedAt is the time of
  // the knock-out that settles the race. For level 1 against three, enemies fall at 0.5, 1.0 and
  // 1.5 s and members at 0.7 and 1.4 s, so the win comes at 1.5 with two members down.
  struct Case {
    const char* name;
    int level;
    bool weakened;
    float weapon;
    int crowd;
    bool won;
    int crowdDown, enemiesDown;
    float crowdEvery, enemyEvery;  // seconds between knock-outs of each side
    double decidedAt;              // seconds into the battle when the last deciding knock-out falls
    // The giant starts to fall 2 s before its time is up: 10 - 2 = 8, and 5 - 2 = 3 when weakened.
    // With a crowd of 9 the loss comes at 9.0, so it is already falling when it wins.
    double giantFallsFrom;         // boss: its "dead" animation starts (< 0: none)
  };
  // In the upgraded case the interval is 0.7 + 1.3 = 2.0 s. At 2.0 one member is left while the
  // fourth enemy step, from 1.8 to 2.4, is running; that step finishes and no fifth follows. So
  // four enemies are down when the last member falls at 4.0.
  const Case cases[] = {
      // The third enemy falls at 1.5 s, before the crowd's last member would at 2.1 s.
      {"level 1, crowd of 3 wins", 1, false, 0, 3, true, 2, 3, 0.7f, 0.5f, 1.5, -1},
      // Down to one member at 0.7 s: the enemy step after the one running never ends.
      {"level 1, crowd of 2 loses", 1, false, 0, 2, false, 2, 2, 0.7f, 0.5f, 1.4, -1},
      // The last member would outlast the enemy team, but it only finishes the fight in progress.
      {"level 2, upgraded crowd of 2 loses", 2, false, 1.3f, 2, false, 2, 4, 2.0f, 0.6f, 4.0, -1},
      {"level 4, crowd of 11 beats the giant", 4, false, 0, 11, true, 10, 1, 1.0f, 10.0f, 10.0, 8.0},
      // The last member and the giant fall in the same frame: the win counts.
      {"level 4, crowd of 10, both down at once", 4, false, 0, 10, true, 10, 1, 1.0f, 10.0f, 10.0, 8.0},
      {"level 4, crowd of 9 loses", 4, false, 0, 9, false, 9, 0, 1.0f, 10.0f, 9.0, 8.0},
      {"weakened giant lasts 5 s", 4, true, 0, 7, true, 5, 1, 1.0f, 5.0f, 5.0, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({.level = c.level, .crowd = c.crowd, .weakened = c.weakened, .weapon = c.weapon});
    const double start = enterAndFight();
    EXPECT_TRUE(arena().readytofight);
    EXPECT_TRUE(member(0).get<Animator>()->getBool(anim::Fight)) << "the first member fights";

    double giantDying = -1;
    GameObject* giant = object("enemys").child(0);
    // Besides waiting for the result, the condition notes the first frame in which the giant's
    // Dead flag is set. This works because runUntil calls it after each frame.
    const bool decided = runUntil(
        [&] {
          if (giantDying < 0 && giant->get<Animator>()->getBool(anim::Dead)) giantDying = now() - start;
          return !events("level won").empty() || !events("level lost").empty();
        },
        30.0);
    ASSERT_TRUE(decided);
    const double end = now() - start;
    // Routines act after the frame ticks, so the end shows in the next frame.
    EXPECT_NEAR(end, c.decidedAt + kFrame, kTick);
    EXPECT_EQ(events("level won").size(), c.won ? 1u : 0u);
    EXPECT_EQ(events("level lost").size(), c.won ? 0u : 1u);
    if (c.giantFallsFrom >= 0) {
      EXPECT_NEAR(giantDying, c.giantFallsFrom, kTick);
    }

    std::vector<double> crowdTimes, enemyTimes;
    // Sorts the knock-outs by side and makes their times relative to the battle's start. The k-th
    // of a side, counted from zero, is then due at its interval times k + 1.
    for (const Event& e : events("knocked out"))
      (e.field("side") == "crowd" ? crowdTimes : enemyTimes).push_back(e.time - start);
    ASSERT_EQ(crowdTimes.size(), static_cast<std::size_t>(c.crowdDown));
    ASSERT_EQ(enemyTimes.size(), static_cast<std::size_t>(c.enemiesDown));
    for (std::size_t k = 0; k < crowdTimes.size(); ++k)
      EXPECT_NEAR(crowdTimes[k], c.crowdEvery * static_cast<double>(k + 1), kTick) << "crowd " << k;
    for (std::size_t k = 0; k < enemyTimes.size(); ++k)
      EXPECT_NEAR(enemyTimes[k], c.enemyEvery * static_cast<double>(k + 1), kTick) << "enemy " << k;
    const auto knocks = events("knocked out");
    if (c.crowdDown > 0) {
      std::string lastCrowdLeft;
      // Overwrites on each pass, so the value from the crowd's last knock-out remains: 3 - 2 = 1
      // in the first case and 0 when the crowd loses.
      for (const Event& e : knocks)
        if (e.field("side") == "crowd") lastCrowdLeft = e.field("left");
      EXPECT_EQ(lastCrowdLeft, std::to_string(c.crowd - c.crowdDown));
    }
    // Every knock-out of either side plays the death cue.
    EXPECT_EQ(audio.count("once", "enemydeath"), c.crowdDown + c.enemiesDown);
    // The crowd is knocked out from its last member; child 0 falls last.
    for (int m = 0; m < c.crowd; ++m)
      EXPECT_EQ(member(m).get<Animator>()->getBool(anim::Dead), m >= c.crowd - c.crowdDown) << m;
  }
}

TEST_F(ArenaRace, GaugesCountTheKnockOuts) {
  // Ordinary level: one step per knock-out.
  build({.level = 1, .crowd = 3});
  const double start = enterAndFight();
  seconds(1.2 - (now() - start));
  EXPECT_FLOAT_EQ(gauge("enemynosslider").value, 1.0f);   // 3 less the two down at 0.5 and 1.0 s
  EXPECT_FLOAT_EQ(gauge("playernosslider").value, 2.0f);  // 3 less the one down at 0.7 s

  // Boss level: 1.2 a second whatever falls, held at the gauge's minimum.
  build({.level = 4, .crowd = 12});
  const double bossStart = enterAndFight();
  // The target is measured from the battle's start, so the time already run is taken off; the
  // later call for 9.5 runs just the 4 s still missing. The crowd of 12 lasts 12 s, so the battle
  // is still on at both readings.
  seconds(5.5 - (now() - bossStart));
  // Five whole seconds have passed at 5.5 s, so the gauge shows 10 - 5 * 1.2 = 4. After nine it
  // would be 10 - 10.8, below zero, which is why 0 is expected at 9.5 s.
  EXPECT_NEAR(gauge("enemynosslider").value, 10.0f - 5 * 1.2f, 1e-4f);
  seconds(9.5 - (now() - bossStart));
  EXPECT_FLOAT_EQ(gauge("enemynosslider").value, 0.0f);
}

TEST_F(ArenaRace, FurtherContactsDoNotRestartTheRace) {
  build({.level = 1, .crowd = 3});
  const double start = enterAndFight();
  seconds(0.3);
  // Another enemy touches the crowd, as the enemy behaviour reports it.
  arena().attack = 1;
  arena().com = true;
  ASSERT_TRUE(runUntil([&] { return !events("level won").empty(); }, 10.0));
  // The same 1.5 s as without the second contact; a race begun anew at 0.3 s would end later. The
  // five knock-outs are three enemies and two members, so no second set of steps ran alongside.
  EXPECT_NEAR(now() - start, 1.5 + kFrame, kTick);
  EXPECT_EQ(events("knocked out").size(), 5u);
  EXPECT_EQ(audio.count("once", "fighting"), 3) << "one fight cue per enemy step";
}

// ---- the end of the level -----------------------------------------------------------------------
class LevelEnd : public ArenaScene {};

TEST_F(LevelEnd, AWinCelebratesForEightSecondsThenPaysOnce) {
  // Level 1 pays 400, so the 50 in the store must become 450.
  build({.level = 1, .crowd = 3, .cash = 50});
  enterAndFight();
  ASSERT_TRUE(runUntil([&] { return !events("level won").empty(); }, 10.0));
  const double won = now();

  EXPECT_TRUE(object("winani").activeSelf());
  EXPECT_TRUE(object("flag").activeSelf());
  EXPECT_TRUE(object("towin").get<Camera>()->enabled);
  EXPECT_FALSE(object("cam").get<Camera>()->enabled);
  EXPECT_FALSE(object("fog").activeSelf());
  EXPECT_FALSE(object("fog2").activeSelf());
  EXPECT_FALSE(object("playernosslider").activeSelf());
  EXPECT_FALSE(object("enemynosslider").activeSelf());
  for (int m = 0; m < 3; ++m) EXPECT_FALSE(member(m).activeSelf()) << "the whole crowd leaves the stage";
  // Counts the copies of the "burst" template; two launch points with three templates each give
  // six.
  int bursts = 0;
  for (const auto& o : scene().objects()) bursts += o->name() == "burst";
  EXPECT_EQ(bursts, 6) << "the fireworks went off";
  EXPECT_EQ(audio.count("once", "crowd"), 1);
  EXPECT_EQ(audio.count("once", "fireworks"), 1);

  ASSERT_TRUE(runUntil([&] { return object("Win").activeSelf(); }, 20.0));
  EXPECT_NEAR(now() - won, 8.0, kTick);
  EXPECT_EQ(engine_->time().timeScale, 0.0f);
  EXPECT_FALSE(object("lose").activeSelf());
  // The panel stops game time, so the 4 s until the continue button are taken from real time.
  const double panel = engine_->time().realTime;

  // Paid in the next frame tick although the game is frozen.
  EXPECT_EQ(store_->getInt(keys::Cash), 50);
  frames(1);
  EXPECT_EQ(store_->getInt(keys::Cash), 450);
  EXPECT_EQ(object("wincoins").get<Text>()->text, "400");

  ASSERT_TRUE(runUntil([&] { return object("Winbtn").activeSelf(); }, 10.0));
  EXPECT_NEAR(engine_->time().realTime - panel, 4.0, kTick);
  // Ten more seconds of frozen frames, in which a payment repeated on each tick would show.
  frames(600);
  EXPECT_EQ(store_->getInt(keys::Cash), 450) << "paid exactly once";
  const auto paid = events("coins paid");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].value("amount"), 400);
  EXPECT_EQ(paid[0].value("cash"), 450);
  EXPECT_EQ(events("level won").size(), 1u);
  EXPECT_TRUE(events("level lost").empty()) << "the crowd leaving the stage is no loss";
}

TEST_F(LevelEnd, ALossMournsForEightSecondsAndPaysNothing) {
  // Two members last 2 * 0.7 = 1.4 s and three enemies would need 1.5 s, so the crowd loses by a
  // tenth of a second.
  build({.level = 1, .crowd = 2, .cash = 50});
  enterAndFight();
  ASSERT_TRUE(runUntil([&] { return !events("level lost").empty(); }, 10.0));
  const double lost = now();
  EXPECT_EQ(events("level lost")[0].value("level"), 1);
  EXPECT_TRUE(object("loseani").activeSelf());
  EXPECT_TRUE(object("flagene").activeSelf());
  EXPECT_TRUE(object("towin").get<Camera>()->enabled);
  EXPECT_FALSE(object("cam").get<Camera>()->enabled);
  for (GameObject* foe : object("enemys").children()) EXPECT_FALSE(foe->activeSelf());
  EXPECT_FALSE(object("playernosslider").activeSelf());
  EXPECT_FALSE(object("enemynosslider").activeSelf());

  ASSERT_TRUE(runUntil([&] { return object("lose").activeSelf(); }, 20.0));
  EXPECT_NEAR(now() - lost, 8.0, kTick);
  EXPECT_EQ(engine_->time().timeScale, 0.0f);
  // Ten seconds is well beyond the 4 s after which a win shows its continue button, so a loss that
  // also ran the winning steps would be noticed.
  frames(600);
  EXPECT_EQ(store_->getInt(keys::Cash), 50);
  EXPECT_TRUE(events("coins paid").empty());
  EXPECT_FALSE(object("Win").activeSelf());
  EXPECT_FALSE(object("Winbtn").activeSelf());
  EXPECT_EQ(events("level lost").size(), 1u);
  EXPECT_TRUE(events("level won").empty());
  const auto knocks = events("knocked out");
  EXPECT_EQ(knocks.back().field("side"), "crowd");
  EXPECT_EQ(knocks.back().value("left"), 0);
}

TEST_F(LevelEnd, PanelOperationsFromTheScenesButtons) {
  // The cannon level's win: the continue button 4 real seconds later, nothing paid here.
  build({.level = 10, .crowd = 1, .cash = 50});
  // Time is stopped as it is behind a shown panel, so the button can appear only if the wait runs
  // on real time. The checks at 3.9 and 4.1 s enclose the 4 s.
  engine_->time().timeScale = 0.0f;
  invoke("platorm.asssd");
  seconds(3.9);
  EXPECT_FALSE(object("Winbtn").activeSelf());
  seconds(0.2);
  EXPECT_TRUE(object("Winbtn").activeSelf());
  EXPECT_EQ(store_->getInt(keys::Cash), 50);

  // The coins label shows what the level pays.
  build({.level = 2, .crowd = 1});
  invoke("platorm.makecoin");
  EXPECT_EQ(object("wincoins").get<Text>()->text, "500");

  // The shield pick-up.
  invoke("platorm.shieldon");
  EXPECT_TRUE(arena().shield);
}

// ---- next level and retry -----------------------------------------------------------------------
class LevelButtons : public ArenaScene {};

TEST_F(LevelButtons, NextLevelAndRetryReloadTheGameScene) {
  struct Case {
    const char* name;
    int level;
    const char* button;
    int stored, playedNext;
    int interstitials;
  };
  // Moving on from 32 wraps to 1, while a retry keeps the number. In these cases an interstitial
  // is shown on a retry and not on moving on.
  const Case cases[] = {
      {"next after level 1", 1, "platorm.btn", 2, 2, 0},
      {"next after level 31", 31, "platorm.btn", 32, 32, 0},
      {"next after the last level starts again at 1", 32, "platorm.btn", 1, 1, 0},
      {"retry of the last level replays it", 32, "platorm.btnreload", 32, 32, 1},
      {"retry of a boss level", 4, "platorm.btnreload", 4, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({.level = c.level, .crowd = 2});
    engine_->time().timeScale = 0.0f;  // pressed on a frozen panel
    // build() has already loaded a scene, so the count is noted here and one more is expected
    // after the press.
    const auto loads = engine_->scenesLoaded();
    invoke(c.button);
    // Checked before a frame runs: the button must write the level at once, since the reloaded
    // scene reads it from the store.
    EXPECT_EQ(store_->getInt(keys::LevelNo), c.stored);
    EXPECT_EQ(ads().interstitialsShown, c.interstitials);
    // This frame carries out the requested load. The next one is the new scene's first, in which
    // its level manager takes up the stored level, so levelNo is checked after that.
    frames(1);
    EXPECT_EQ(engine_->scenesLoaded(), loads + 1);
    frames(1);
    EXPECT_EQ(GameManager::instance->levelNo, c.playedNext);
    EXPECT_EQ(engine_->time().timeScale, 1.0f) << "the new level runs";
    EXPECT_EQ(store_->getInt(keys::LevelNo), c.stored) << "starting it does not move the level on";
  }
}

// ---- the shield power-up ------------------------------------------------------------------------
class ShieldSwitch : public ArenaScene {};

TEST_F(ShieldSwitch, EachPickUpSwitchesOffTenSecondsAfterItself) {
  build({.level = 1, .crowd = 2});
  EXPECT_FALSE(arena().shield);
  arena().shieldon();
  EXPECT_TRUE(arena().shield);
  // With pick-ups at 0 and 6 s the switch-offs are due at 10 and 16 s. The checks fall at 9.9 s,
  // still on, at 10.1 s, off, and at 15.9 and 16.3 s, on both sides of the second one.
  seconds(6.0);
  arena().shieldon();  // a second pick-up does not extend the first
  seconds(3.9);
  EXPECT_TRUE(arena().shield);
  seconds(0.2);
  EXPECT_FALSE(arena().shield) << "10 s after the first pick-up";
  seconds(5.8);
  EXPECT_FALSE(arena().shield);
  seconds(0.4);
  EXPECT_FALSE(arena().shield) << "the second switch-off finds it off";
  // Frozen time holds the shield on.
  arena().shieldon();
  engine_->time().timeScale = 0.0f;
  // Twice the shield's duration in real time, so a switch-off that ran on real time would have
  // happened.
  seconds(20.0);
  EXPECT_TRUE(arena().shield);
}

// ---- with the game's own scene data -----------------------------------------------------------------
TEST(ArenaOnGameData, TheScenesArenaRunsABattleToItsPanel) {
  std::string error;
  auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
  ASSERT_TRUE(data) << error;
  // Declared before the engine, so it is destroyed after it; the engine holds just a raw pointer
  // to the store.
  auto store = openSqliteStore(":memory:", error);
  ASSERT_TRUE(store) << error;
  store->setInt(keys::First, 1);
  store->setInt(keys::LevelNo, 1);
  Services services;
  services.store = store.get();
  Engine engine(services);
  GameData::addScenes(engine, data);
  ASSERT_TRUE(engine.loadNow(kGameScene)) << engine.lastError();
  engine.frame(kFrame);
  auto& events = engine.context().events();
  // Like runUntil of the fixture, but on this test's own engine: it runs a frame, then checks, and
  // gives false when the frames are used up.
  auto run = [&](double seconds, const std::function<bool()>& until) {
    for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
      engine.frame(kFrame);
      if (until()) return true;
    }
    return false;
  };

  // A runner is put onto the platform; the arena's trigger volume notices it.
  GameObject* arenaObject = engine.scene()->findByName("arena");
  GameObject* runner = engine.scene()->findWithTag(tags::Companion);
  ASSERT_TRUE(arenaObject && runner);
  runner->setPosition(arenaObject->position() + Vec3{0.0f, 0.3f, 0.0f});
  runner->rigidBody()->setKinematic(true);  // it stays where it is put
  ASSERT_TRUE(run(1.0, [&] { return !events.ofKind("arena entered").empty(); }));
  GameObject* enemys = engine.scene()->findByName("enemys");
  ASSERT_EQ(enemys->childCount(), 3u);
  for (GameObject* foe : enemys->children()) EXPECT_TRUE(foe->compareTag(tags::Enemy));

  // An enemy touches the crowd; whichever side wins, its panel follows 8 seconds later.
  const int cash = store->getInt(keys::Cash);
  platorm::instance->attack = 1;
  platorm::instance->com = true;
  ASSERT_TRUE(run(10.0, [&] { return !events.ofKind("level won").empty() || !events.ofKind("level lost").empty(); }));
  const bool won = !events.ofKind("level won").empty();
  // Shown panels freeze the game, so a time scale of 0 marks the panel's arrival, whichever side
  // has won. The limit of 10 s covers the 8 s of celebration or mourning.
  ASSERT_TRUE(run(10.0, [&] { return engine.time().timeScale == 0.0f; }));
  // The coins of a win are paid in the tick after the panel appears, so without this frame the
  // cash would still be the old amount.
  engine.frame(kFrame);
  EXPECT_EQ(engine.scene()->findByName(won ? "Win" : "lose")->activeSelf(), true);
  EXPECT_EQ(engine.scene()->findByName(won ? "lose" : "Win")->activeSelf(), false);
  EXPECT_EQ(store->getInt(keys::Cash), cash + (won ? 400 : 0));
}

}  // namespace
}  // namespace crowdrun
