// Enter / Stay / Exit bookkeeping for the physics world's contact reports
#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

namespace crowdrun::physics_detail {

namespace {

BodyId firstOf(std::uint64_t key) { return static_cast<BodyId>(key >> 32); }
BodyId secondOf(std::uint64_t key) { return static_cast<BodyId>(key & 0xffffffffu); }

ContactEvent ended(std::uint64_t key, bool trigger) {
  ContactEvent e;
  e.a = firstOf(key);
  e.b = secondOf(key);
  e.phase = ContactPhase::Exit;
  e.trigger = trigger;
  return e;
}

ContactEvent touching(const auto& touch, ContactPhase phase) {
  ContactEvent e;
  e.a = firstOf(touch.key);
  e.b = secondOf(touch.key);
  e.phase = phase;
  e.trigger = touch.trigger;
  if (!touch.trigger) {
    e.normal = touch.normal;
    e.point = touch.point;
  }
  return e;
}

}  // namespace

void ContactTracker::begin() {
  touches_.clear();
  highestId_ = 0;
}

// By pair, and by discovery within a pair. A step finds much the same pairs as the last, in much
// the same order (static body by static body, each meeting the moving bodies in the order they
// are kept), so most touches are in place already: the few that are not (a body moved into a
// removed one's place comes out of turn) are taken out, put in order, and merged back, which
// gives the order the sort below would. Many out of place: the sort.
void ContactTracker::sortTouches() {
  const std::size_t n = touches_.size();
  strays_.clear();
  // (Room for as many as are merged, so that a step like the last allocates nothing.)
  strays_.reserve(n / 8 + 1);
  strayOrder_.reserve(n / 8 + 1);
  std::size_t kept = 0;  // touches left in place so far
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = touches_[i].key;
    // Out of turn: below the last kept, or above the next one when that one is not.
    const bool behind = kept > 0 && key < last;
    const bool ahead = i + 1 < n && touches_[i + 1].key < key && (kept == 0 || touches_[i + 1].key >= last);
    if (behind || ahead) {
      if (strays_.size() * 8 >= n) {
        radixSortTouches();
        return;
      }
      strays_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    last = key;
    ++kept;
  }
  if (strays_.empty()) return;
  // The strays by pair, then by discovery; the others are in that order already.
  strayOrder_.assign(strays_.begin(), strays_.end());
  auto before = [&](std::uint32_t x, std::uint32_t y) {
    return touches_[x].key < touches_[y].key || (touches_[x].key == touches_[y].key && x < y);
  };
  std::sort(strayOrder_.begin(), strayOrder_.end(), before);
  sorted_.resize(n);
  std::size_t out = 0, nextStray = 0, merged = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (nextStray < strays_.size() && strays_[nextStray] == i) {
      ++nextStray;
      continue;
    }
    while (merged < strayOrder_.size() && before(strayOrder_[merged], i))
      sorted_[out++] = touches_[strayOrder_[merged++]];
    sorted_[out++] = touches_[i];
  }
  while (merged < strayOrder_.size()) sorted_[out++] = touches_[strayOrder_[merged++]];
  std::swap(touches_, sorted_);
}

// Least significant digit first, each pass stable.
void ContactTracker::radixSortTouches() {
  const std::size_t n = touches_.size();
  const int idBits = std::bit_width(highestId_);
  keys_.resize(n);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys_[i] = ((touches_[i].key >> 32) << idBits) | (touches_[i].key & 0xffffffffu);
    order_[i] = static_cast<std::uint32_t>(i);
  }
  sorter_.sort(keys_, order_, 2 * idBits);
  sorted_.resize(n);
  for (std::size_t i = 0; i < n; ++i) sorted_[i] = touches_[order_[i]];
  std::swap(touches_, sorted_);
}

void ContactTracker::finish(std::vector<ContactEvent>& events) {
  events.clear();

  // A pair may come from several manifolds (one per child shape); keep its deepest point. Ties
  // stay in discovery order, which is itself deterministic.
  sortTouches();
  std::size_t unique = 0;
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (unique > 0 && touches_[unique - 1].key == touches_[i].key) {
      Touch& kept = touches_[unique - 1];
      kept.restarted = kept.restarted || touches_[i].restarted;
      if (touches_[i].distance < kept.distance) {
        const bool restarted = kept.restarted;
        kept = touches_[i];
        kept.restarted = restarted;
      }
    } else {
      if (unique != i) touches_[unique] = touches_[i];
      ++unique;
    }
  }
  touches_.resize(unique);

  next_.clear();
  std::size_t i = 0, j = 0;
  while (i < ongoing_.size() || j < touches_.size()) {
    if (j == touches_.size() || (i < ongoing_.size() && ongoing_[i].key < touches_[j].key)) {
      events.push_back(ended(ongoing_[i].key, ongoing_[i].trigger));
      ++i;
    } else if (i == ongoing_.size() || touches_[j].key < ongoing_[i].key) {
      events.push_back(touching(touches_[j], ContactPhase::Enter));
      next_.push_back({touches_[j].key, touches_[j].trigger});
      ++j;
    } else {
      if (touches_[j].restarted) {
        // Left and came back between two steps: close the old contact now, open a new one next step.
        events.push_back(ended(ongoing_[i].key, ongoing_[i].trigger));
      } else {
        events.push_back(touching(touches_[j], ContactPhase::Stay));
        next_.push_back({touches_[j].key, touches_[j].trigger});
      }
      ++i;
      ++j;
    }
  }
  std::swap(ongoing_, next_);
}

void ContactTracker::clear() {
  touches_.clear();
  highestId_ = 0;
  ongoing_.clear();
  next_.clear();
}

}  // namespace crowdrun::physics_detail
