// test helpers for the engine layer: a trace that behaviours write their steps into, a probe
// behaviour with hooks, and an engine with scenes built from lambdas
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace crowdrun::enginetest {

// What happened, in order, as short lines ("A.create", "== frame 3", ...).
struct Trace {
  std::vector<std::string> lines;
  std::thread::id thread = std::this_thread::get_id();  // the thread that drives the engine
  int offThread = 0;                                    // lines written from any other thread

  void add(std::string line) {
    if (std::this_thread::get_id() != thread) ++offThread;
    lines.push_back(std::move(line));
  }
  // Index of the first (or last) line equal to `line`, or -1.
  std::ptrdiff_t first(std::string_view line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
  }
  std::ptrdiff_t last(std::string_view line) const {
    auto it = std::find(lines.rbegin(), lines.rend(), line);
    return it == lines.rend() ? -1 : static_cast<std::ptrdiff_t>(lines.rend() - it) - 1;
  }
  int count(std::string_view line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  // The lines written while frame `n` ran (between its marker and the next one).
  std::vector<std::string> frame(int n) const {
    std::vector<std::string> out;
    const std::ptrdiff_t from = first("== frame " + std::to_string(n));
    if (from < 0) return out;
    for (std::size_t i = static_cast<std::size_t>(from) + 1; i < lines.size() && !lines[i].starts_with("== "); ++i)
      out.push_back(lines[i]);
    return out;
  }
  // Those lines of frame `n` that start with `prefix`.
  std::vector<std::string> frame(int n, std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& l : frame(n))
      if (l.starts_with(prefix)) out.push_back(std::move(l));
    return out;
  }
  std::vector<std::string> startingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.starts_with(prefix)) out.push_back(l);
    return out;
  }
};

// A behaviour that writes each step it gets into a trace as "<label>.<step>", and runs a hook
// for the steps a test wants to act in.
class Probe : public Behaviour {
 public:
  using Hook = std::function<void(Probe&)>;

  Probe(Trace& trace, std::string label, int order = 0) : trace_(trace), label_(std::move(label)), order_(order) {}

  std::string_view className() const override { return "Probe"; }
  int startOrder() const override { return order_; }

  void onCreate() override { step("create", whenCreated); }
  void onStart() override { step("start", whenStarted); }
  void onFrame() override { tick("frame", eachFrame); }
  void onLateFrame() override { tick("late", eachLateFrame); }
  void onPhysicsStep() override { tick("physics", eachPhysicsStep); }
  void onTriggerEnter(GameObject& other) override { note("triggerEnter:" + other.name()); }
  void onTriggerStay(GameObject& other) override { note("triggerStay:" + other.name()); }
  void onTriggerExit(GameObject& other) override { note("triggerExit:" + other.name()); }
  void onCollisionEnter(const Collision& c) override { contact("collisionEnter", c); }
  void onCollisionStay(const Collision& c) override { contact("collisionStay", c); }
  void onCollisionExit(const Collision& c) override { contact("collisionExit", c); }

  void note(std::string_view what) { trace_.add(label_ + "." + std::string(what)); }
  Trace& trace() const { return trace_; }
  const std::string& label() const { return label_; }
  // The services a behaviour normally reaches through its protected short forms.
  Random& draw() const { return random(); }
  Time& clock() const { return time(); }

  Hook whenCreated, whenStarted, eachFrame, eachLateFrame, eachPhysicsStep;
  bool traceTicks = true;  // frame, late and physics steps are written only while this is set
  std::vector<std::pair<std::string, Collision>> collisions;

 private:
  void step(std::string_view what, const Hook& hook) {
    note(what);
    if (hook) hook(*this);
  }
  void tick(std::string_view what, const Hook& hook) {
    if (traceTicks) note(what);
    if (hook) hook(*this);
  }
  void contact(std::string_view what, const Collision& c) {
    note(std::string(what) + ":" + c.other->name());
    collisions.emplace_back(std::string(what), c);
  }

  Trace& trace_;
  std::string label_;
  int order_;
};

// An engine whose scenes are built by lambdas; frames are marked in the trace.
class EngineHarness {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit EngineHarness(Services services = {}) : engine(services) {}

  void addScene(int index, std::function<void(Scene&)> build) {
    engine.addScene(index, "scene " + std::to_string(index), [build = std::move(build)](Scene& s, std::string&) {
      build(s);
      return true;
    });
  }
  // Adds scene 0 and loads it at once.
  void load(std::function<void(Scene&)> build) {
    addScene(0, std::move(build));
    ASSERT_TRUE(engine.loadNow(0)) << engine.lastError();
  }
  void frames(int n, double seconds = kFrame) {
    for (int i = 0; i < n; ++i) {
      trace.add("== frame " + std::to_string(engine.time().frameCount + 1));
      engine.frame(seconds);
    }
  }
  Scene& scene() const { return *engine.scene(); }
  Time& time() { return engine.time(); }
  Probe& probe(GameObject& object, std::string label, int order = 0) {
    return object.addBehaviour<Probe>(trace, std::move(label), order);
  }

  Engine engine;
  Trace trace;
};

// Names parameterised cases after their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

// Prints a case by its name in failure messages; bring it into a test file's namespace with
// `using enginetest::PrintTo;`.
template <class P>
requires requires(const P& p) { std::string_view(p.name); }
void PrintTo(const P& p, std::ostream* os) { *os << p.name; }

// Routines the tests start. Parameters are taken by value or point at things that outlive them.
inline Routine everyFrame(int* counter) {
  for (;;) {
    ++*counter;
    co_await nextFrame();
  }
}

inline Routine noteAfter(Probe* probe, Wait wait, std::string what) {
  co_await wait;
  probe->note(what);
}

// Counts, in its destructor, that a routine's frame was destroyed.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

}  // namespace crowdrun::enginetest
