// input recording: the script it writes, what it leaves out, how presses name their button, and a
// recorded run replayed headless the way `crowdrun sim --input` plays it, to the same events
#include "desktop/input_recorder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "session/input_script.h"

namespace crowdrun {
namespace {

// Writes what the game sees each frame into the run's events: every touch with its phase,
// position and movement, the pointer going down, the back key, and the buttons it is pressed by.
class Tally : public Behaviour {
 public:
  std::string_view className() const override { return "Tally"; }
  void bindOperations(OperationTable& ops) override {
    ops.add("bump", [this](std::string_view which) {
      ctx().events().record("bumped", {{"which", std::string(which)}});
      // Pressing "hide" takes the first of the twin buttons away.
      if (which == "hide") scene().findByName("Left")->setActive(false);
    });
  }
  void onFrame() override {
    static constexpr const char* kPhase[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (const Touch& t : input().touches)
      ctx().events().record("touch", {{"finger", std::to_string(t.fingerId)},
                                      {"phase", kPhase[static_cast<int>(t.phase)]},
                                      {"x", std::to_string(t.position.x)},
                                      {"y", std::to_string(t.position.y)},
                                      {"dx", std::to_string(t.deltaPosition.x)},
                                      {"dy", std::to_string(t.deltaPosition.y)}});
    if (input().pointerPressed) ctx().events().record("pointer pressed");
    if (input().backKeyDown) ctx().events().record("back");
  }
};

void addButton(Scene& s, const std::string& name, const std::string& argument) {
  GameObject& o = s.create(name);
  Button& b = o.add<Button>();
  b.operation = "Tally.bump";
  b.argument = argument;
}

void buildScene(Engine& engine) {
  engine.addScene(1, "game", [](Scene& s, std::string&) {
    s.create("tally").addBehaviour<Tally>();
    addButton(s, "Left", "left");
    addButton(s, "Right", "right");
    addButton(s, "Hider", "hide");
    return true;
  });
}

std::vector<std::string> describe(const EventLog& log) {
  std::vector<std::string> out;
  for (const Event& e : log.events()) {
    std::string line = std::to_string(e.frame) + " " + e.kind;
    for (const auto& [k, v] : e.fields) line += " " + k + "=" + v.toText();
    out.push_back(line);
  }
  return out;
}

// What the player does live, as the front end hands it over.
struct Down {
  int finger;
  Vec2 at;
};
struct Move {
  int finger;
  Vec2 at;
};
struct Up {
  int finger;
  Vec2 at;
};
struct Cancel {
  int finger;
};
struct Click {
  std::string button;
};
struct BackKey {};
using Action = std::variant<Down, Move, Up, Cancel, Click, BackKey>;
struct Step {
  std::uint64_t frame;
  std::vector<Action> actions;
};

// Plays the actions through the engine as the desktop loop does, recording them; returns what
// the game saw.
std::vector<std::string> playLive(const std::vector<Step>& steps, std::uint64_t frames, InputRecorder& rec) {
  EventLog events;
  Services services;
  services.events = &events;
  Engine engine(services);
  buildScene(engine);
  EXPECT_TRUE(engine.loadNow(1)) << engine.lastError();
  Input& input = engine.context().input();
  TouchTracker touches;
  std::size_t next = 0;
  for (std::uint64_t frame = 1; frame <= frames; ++frame) {
    EXPECT_EQ(engine.time().frameCount + 1, frame);
    for (; next < steps.size() && steps[next].frame == frame; ++next)
      for (const Action& a : steps[next].actions) {
        if (auto* d = std::get_if<Down>(&a))
          touches.down(d->finger, rec.fingerDown(frame, d->finger, d->at));
        else if (auto* m = std::get_if<Move>(&a))
          touches.move(m->finger, rec.fingerMove(frame, m->finger, m->at));
        else if (auto* u = std::get_if<Up>(&a))
          touches.up(u->finger, rec.fingerUp(frame, u->finger, u->at));
        else if (auto* c = std::get_if<Cancel>(&a)) {
          touches.cancel(c->finger);
          rec.fingerCancel(frame, c->finger);
        } else if (auto* k = std::get_if<Click>(&a)) {
          GameObject* o = engine.scene()->findByName(k->button);
          if (!o) {
            ADD_FAILURE() << "no button " << k->button;
            continue;
          }
          rec.press(frame, InputRecorder::pressName(*engine.scene(), *o));
          std::string why;
          EXPECT_TRUE(engine.scene()->press(*o, why)) << why;  // as the window presses a button
        } else {
          touches.pressBack();
          rec.back(frame);
        }
      }
    touches.emit(input);
    engine.frame(1.0 / 60.0);
  }
  return describe(events);
}

// Plays a script as the headless run does.
std::vector<std::string> replay(const InputScript& script, std::uint64_t frames) {
  EventLog events;
  Services services;
  services.events = &events;
  Engine engine(services);
  buildScene(engine);
  EXPECT_TRUE(engine.loadNow(1)) << engine.lastError();
  TouchTracker touches;
  ScriptPlayer player(script);
  for (std::uint64_t n = 0; n < frames; ++n) {
    const std::uint64_t frame = engine.time().frameCount + 1;
    for (const ScriptEvent* e : player.apply(frame, touches)) {
      std::string why;
      EXPECT_TRUE(pressButton(*engine.scene(), e->what, why)) << why;
    }
    touches.emit(engine.context().input());
    engine.frame(1.0 / 60.0);
  }
  return describe(events);
}

// Lines of the script that are not comments.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}

const std::vector<Step> kSession = {
    {2, {Down{0, {100.25f, 200.5f}}}},
    {3, {Move{0, {110.0f, 200.5f}}, Move{0, {123.456789f, 210.987654f}}}},  // merged, oddly precise
    {4, {Move{0, {150.0f, 220.0f}}, Move{0, {123.456789f, 210.987654f}}}},  // ends where it was
    {5, {}},
    {6, {Down{1, {600.0f, 900.0f}}, Move{0, {130.0f, 215.0f}}}},
    {7, {Move{1, {610.0f, 880.0f}}, Up{0, {131.0f, 216.0f}}}},
    {8, {Click{"Right"}, Cancel{1}}},
    {9, {Down{0, {50.0f, 60.0f}}, Up{0, {55.0f, 61.0f}}, BackKey{}}},  // a tap inside one frame
    {10, {Move{0, {70.0f, 70.0f}}, Up{1, {1.0f, 1.0f}}}},              // fingers that are not down
    {11, {Click{"Left"}, Click{"Hider"}}},
    {12, {Click{"Right"}}},  // with Left gone, Right is the first button calling Tally.bump
    {14, {Down{2, {300.0f, 300.0f}}, Move{2, {310.0f, 305.0f}}}},  // still down when the recording ends
};

TEST(InputRecorderReplay, ARecordedRunReplaysHeadlessToTheSameEvents) {
  InputRecorder rec;
  const std::uint64_t frames = 16;
  const auto live = playLive(kSession, frames, rec);

  namespace fs = std::filesystem;
  const std::string path = (fs::path(testing::TempDir()) / "crowdrun_recording.txt").string();
  std::string error;
  ASSERT_TRUE(rec.save(path, error)) << error;
  InputScript script;
  ASSERT_TRUE(InputScript::load(path, script, error)) << error;
  fs::remove(path);

  EXPECT_EQ(replay(script, frames), live);
  // The session touched, pressed and went back: the comparison is not between two empty runs.
  auto has = [&](const std::string& what) {
    return std::any_of(live.begin(), live.end(),
                       [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(has("touch finger=0 phase=moved"));
  EXPECT_TRUE(has("touch finger=1 phase=cancelled"));
  EXPECT_TRUE(has("bumped which=right"));
  EXPECT_TRUE(has("bumped which=hide"));
  EXPECT_TRUE(has(" back"));
}

TEST(InputRecorderScript, WritesOneLinePerChangeInTheScriptFormat) {
  InputRecorder rec;
  playLive(kSession, 16, rec);
  const Vec2 odd = InputRecorder::asReplayed({123.456789f, 210.987654f});
  std::ostringstream oddText;
  oddText << odd.x << ' ' << odd.y;
  const std::vector<std::string> expected = {
      "2 began 0 100.25 200.5",
      "3 moved 0 " + oddText.str(),  // two moves in a frame: where the finger ended up
      // frame 4 ended where frame 3 left the finger: no line
      "6 began 1 600 900", "6 moved 0 130 215",
      "7 ended 0 131 216",  // the lift carries its position
      "7 moved 1 610 880",
      "8 press Right",  // Left calls the same operation and comes first: by name
      "8 cancelled 1", "9 began 0 50 60", "9 ended 0 55 61", "9 back",
      // frame 10 moved and lifted fingers that were not down: nothing
      "11 press Tally.bump",  // Left is the first button calling it
      "11 press Hider",
      "12 press Tally.bump",  // Left is gone, so this is Right now
      "14 began 2 300 300",
      "14 moved 2 310 305",  // the last frame's move is kept though no frame followed
  };
  EXPECT_EQ(lines(rec.text()), expected);
}

TEST(InputRecorderScript, ReplayedPositionsAreTheOnesTheScriptReadsBack) {
  for (const Vec2 p :
       {Vec2{123.456789f, 0.1f}, Vec2{719.99994f, 1279.5f}, Vec2{-3.0000002f, 1e-7f}, Vec2{12345.678f, 7.0f}}) {
    InputRecorder rec;
    const Vec2 given = rec.fingerDown(1, 0, p);
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::parse(rec.text(), "recording", script, error)) << error;
    ASSERT_EQ(script.events().size(), 1u);
    EXPECT_EQ(script.events()[0].position, given);
    EXPECT_EQ(InputRecorder::asReplayed(given), given) << "reading back is stable";
  }
}

TEST(InputRecorderScript, NotesBecomeCommentsAndEventsGivenAsScriptEventsAreRecordedAlike) {
  InputRecorder rec;
  rec.note("recorded by crowdrun play\nreplay: crowdrun sim --level 1 --input FILE");
  ScriptEvent down;
  down.kind = ScriptEvent::Kind::Began;
  down.finger = 3;
  down.position = {10.0f, 20.0f};
  down.hasPosition = true;
  rec.record(1, down);
  ScriptEvent up;
  up.kind = ScriptEvent::Kind::Ended;
  up.finger = 3;  // without a position: where the finger was
  const ScriptEvent written = rec.record(2, up);
  EXPECT_TRUE(written.hasPosition);
  EXPECT_EQ(written.position, (Vec2{10.0f, 20.0f}));
  ScriptEvent press;
  press.kind = ScriptEvent::Kind::Press;
  press.what = "platorm.btn";
  rec.record(2, press);
  const std::string text = rec.text();
  EXPECT_EQ(text.rfind("# recorded by crowdrun play\n# replay: crowdrun sim --level 1 --input FILE\n", 0), 0u) << text;
  EXPECT_EQ(lines(text), (std::vector<std::string>{"1 began 3 10 20", "2 ended 3 10 20", "2 press platorm.btn"}));
  InputScript parsed;
  std::string error;
  EXPECT_TRUE(InputScript::parse(text, "recording", parsed, error)) << error;
}

TEST(InputRecorderScript, SavingWhereNothingCanBeWrittenSaysWhere) {
  InputRecorder rec;
  std::string error;
  EXPECT_FALSE(rec.save("/nonexistent-folder/recording.txt", error));
  EXPECT_EQ(error, "/nonexistent-folder/recording.txt: cannot be written");
}

}  // namespace
}  // namespace crowdrun
