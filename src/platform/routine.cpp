// timed routines: the scheduler
#include "platform/routine.h"

#include <cassert>
#include <cstdio>
#include <exception>

#include "platform/time.h"

namespace crowdrun {

namespace {
// Waits are compared with a little slack: a 3-second wait at 60 frames per second ends on
// frame 180, not 181, whatever the rounding of the summed frame times.
constexpr double kSlack = 1e-7;
}  // namespace

// Letting an exception out of resume would skip the callers' decrement of depth_, and dead entries
// would never be swept again.
void Routine::promise_type::unhandled_exception() noexcept {
  std::fputs("a timed routine threw an exception; routines must not throw\n", stderr);
  std::terminate();
}

RoutineScheduler::~RoutineScheduler() { clear(); }

bool RoutineScheduler::start(const Behaviour* owner, std::string name, Routine routine) {
  // The coroutine frame now belongs to the entry, and is freed by sweep or clear instead of
  // Routine's destructor.
  Routine::Handle h = routine.release();
  assert(h && "starting an empty routine");
  entries_.push_back({h, owner, std::move(name), WaitKind::None, 0.0, time_.frameCount, false});
  const std::size_t index = entries_.size() - 1;
  // While depth_ is raised, a start or stop made from inside the routine cannot sweep, which would
  // shift this index or destroy the frame being run.
  ++depth_;
  step(index);
  --depth_;
  // Read before sweeping, which may remove this entry or move others into its place.
  const bool alive = !entries_[index].dead;
  sweep();
  return alive;
}

void RoutineScheduler::step(std::size_t index) {
  Routine::Handle h = entries_[index].handle;
  // Reset so that an await which records nothing is not taken for a repeat of the previous wait.
  h.promise().wait = WaitKind::None;
  h.resume();
  // The vector may have grown during the step; index is still valid.
  Entry& e = entries_[index];
  // A finished routine stays suspended at its final point, so its frame still has to be destroyed
  // by sweep.
  if (h.done()) {
    e.dead = true;
    dirty_ = true;
    return;
  }
  if (e.dead) return;  // stopped from inside its own step
  arm(index);
}

void RoutineScheduler::arm(std::size_t index) {
  Entry& e = entries_[index];
  const auto& p = e.handle.promise();
  e.kind = p.wait;
  // Keeps resumeTimed from resuming the routine again in the frame in which it began waiting.
  e.sinceFrame = time_.frameCount;
  switch (p.wait) {
    // The wait counts from the moment of suspension: 3 seconds awaited at time 10 end at 13.
    case WaitKind::GameSeconds: e.until = time_.time + p.seconds; break;
    case WaitKind::RealSeconds: e.until = time_.realTime + p.seconds; break;
    case WaitKind::None:
      // A bare co_await of something else: treat it as the next frame.
      e.kind = WaitKind::NextFrame;
      break;
    default: e.until = 0.0; break;
  }
}

// Matching entries are only marked here, so a routine may stop itself: its frame is destroyed once
// the outermost pass has ended.
void RoutineScheduler::stop(const Behaviour* owner, std::string_view name) {
  for (auto& e : entries_)
    if (!e.dead && e.owner == owner && e.name == name) e.dead = dirty_ = true;
  sweep();
}

void RoutineScheduler::stopAll(const Behaviour* owner) {
  for (auto& e : entries_)
    if (!e.dead && e.owner == owner) e.dead = dirty_ = true;
  sweep();
}

bool RoutineScheduler::running(const Behaviour* owner, std::string_view name) const {
  for (const auto& e : entries_)
    if (!e.dead && e.owner == owner && e.name == name) return true;
  return false;
}

// Stopped or finished routines still awaiting a sweep are not counted.
std::size_t RoutineScheduler::alive() const {
  std::size_t n = 0;
  for (const auto& e : entries_)
    if (!e.dead) ++n;
  return n;
}

void RoutineScheduler::resumeTimed() {
  ++depth_;
  const std::size_t count = entries_.size();  // routines started during this pass wait for the next
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    // Even a wait of zero seconds therefore lasts until a later frame.
    if (e.dead || e.sinceFrame >= time_.frameCount) continue;
    bool ready = false;
    switch (e.kind) {
      case WaitKind::GameSeconds: ready = time_.time + kSlack >= e.until; break;
      case WaitKind::RealSeconds: ready = time_.realTime + kSlack >= e.until; break;
      case WaitKind::NextFrame: ready = true; break;
      default: break;
    }
    // The step may grow the vector and leave e dangling, so e must not be used after it.
    if (ready) step(i);
  }
  --depth_;
  sweep();
}

void RoutineScheduler::resumeEndOfFrame() {
  ++depth_;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    // No frame check here: a wait begun earlier in this frame ends in it. One begun during this
    // pass is left for the next, as each index is visited once.
    if (e.dead || e.kind != WaitKind::EndOfFrame) continue;
    step(i);
  }
  --depth_;
  sweep();
}

void RoutineScheduler::sweep() {
  // When held back, dirty_ stays set, so the outermost call does the removal.
  if (depth_ > 0 || !dirty_) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dead) {
      entries_[i].handle.destroy();
      continue;
    }
    // Survivors slide down in order, which keeps routines resuming in the order they were started.
    if (out != i) entries_[out] = std::move(entries_[i]);
    ++out;
  }
  entries_.resize(out);
  dirty_ = false;
}

void RoutineScheduler::clear() {
  assert(depth_ == 0 && "clearing routines while one runs");
  // Dead entries not yet swept still own their frames, so all are destroyed alike. None may be
  // running, since destroying a coroutine that is not suspended is undefined.
  for (auto& e : entries_) e.handle.destroy();
  entries_.clear();
  dirty_ = false;
}

}  // namespace crowdrun
