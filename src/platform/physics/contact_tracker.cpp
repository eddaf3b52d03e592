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
// removed one's place comes out of turn) are taken out, put in order, and merged back in as the
// touches are read, which gives the order a stable sort would. Many out of place: a radix sort
// of their places.
ContactTracker::Order ContactTracker::orderTouches() {
  const std::size_t n = touches_.size();
  strays_.clear();
  // (Room for as many as are merged, and to spare, so that a step like the last allocates nothing
  // and the room grows seldom as the pairs do.)
  if (strays_.capacity() < n / 8 + 1) {
    strays_.reserve(2 * (n / 8 + 1) + 16);
    strayOrder_.reserve(strays_.capacity());
  }
  // And for a sort of them all, so that the first step that needs one, later on, allocates nothing.
  if (keys_.capacity() < n) {
    const std::size_t room = std::max<std::size_t>(n + n / 2, 256);
    keys_.reserve(room);
    order_.reserve(room);
    sorter_.reserve(room);
  }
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
        return Order::Sorted;
      }
      strays_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    last = key;
    ++kept;
  }
  if (strays_.empty()) return Order::InPlace;
  // The strays by pair, then by discovery; the others are in that order already.
  strayOrder_.assign(strays_.begin(), strays_.end());
  std::sort(strayOrder_.begin(), strayOrder_.end(), [&](std::uint32_t x, std::uint32_t y) { return before(x, y); });
  return Order::Merged;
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
}

template <class Take>
void ContactTracker::inOrder(Order order, Take&& take) const {
  const std::uint32_t n = static_cast<std::uint32_t>(touches_.size());
  switch (order) {
    case Order::InPlace:
      for (std::uint32_t i = 0; i < n; ++i) take(touches_[i]);
      break;
    case Order::Merged: {
      std::size_t nextStray = 0, merged = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (nextStray < strays_.size() && strays_[nextStray] == i) {
          ++nextStray;
          continue;
        }
        while (merged < strayOrder_.size() && before(strayOrder_[merged], i)) take(touches_[strayOrder_[merged++]]);
        take(touches_[i]);
      }
      while (merged < strayOrder_.size()) take(touches_[strayOrder_[merged++]]);
      break;
    }
    case Order::Sorted:
      for (std::uint32_t i = 0; i < n; ++i) take(touches_[order_[i]]);
      break;
  }
}

void ContactTracker::finish(std::vector<ContactEvent>& events) {
  events.clear();
  next_.clear();
  std::size_t i = 0;  // in ongoing_
  // One pair's touch against the pairs touching after the previous step, in order.
  auto diff = [&](const Touch& t) {
    for (; i < ongoing_.size() && ongoing_[i].key < t.key; ++i)
      events.push_back(ended(ongoing_[i].key, ongoing_[i].trigger));
    if (i < ongoing_.size() && ongoing_[i].key == t.key) {
      if (t.restarted) {
        // Left and came back between two steps: close the old contact now, open a new one next step.
        events.push_back(ended(ongoing_[i].key, ongoing_[i].trigger));
      } else {
        events.push_back(touching(t, ContactPhase::Stay));
        next_.push_back({t.key, t.trigger});
      }
      ++i;
    } else {
      events.push_back(touching(t, ContactPhase::Enter));
      next_.push_back({t.key, t.trigger});
    }
  };
  // A pair may come from several manifolds (one per child shape); keep its deepest point. Ties
  // stay in discovery order, which is itself deterministic.
  Touch kept;
  bool any = false;
  inOrder(orderTouches(), [&](const Touch& t) {
    if (any && kept.key == t.key) {
      kept.restarted = kept.restarted || t.restarted;
      if (t.distance < kept.distance) {
        const bool restarted = kept.restarted;
        kept = t;
        kept.restarted = restarted;
      }
      return;
    }
    if (any) diff(kept);
    kept = t;
    any = true;
  });
  if (any) diff(kept);
  for (; i < ongoing_.size(); ++i) events.push_back(ended(ongoing_[i].key, ongoing_[i].trigger));
  std::swap(ongoing_, next_);
}

void ContactTracker::clear() {
  touches_.clear();
  highestId_ = 0;
  ongoing_.clear();
  next_.clear();
}

}  // namespace crowdrun::physics_detail
