// Enter / Stay / Exit bookkeeping for the physics world's contact reports
#pragma once

// Turns the set of touching pairs seen after each step into Enter / Stay / Exit reports.
// Pairs are kept by body id in sorted vectors; a step's pairs are put in order (the few found out
// of turn merged in, or a radix sort on their ids), so a step costs time in proportion to its
// pairs, and the output does not depend on the order the pairs were found in.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics.h"
#include "platform/physics/key_sort.h"

namespace crowdrun::physics_detail {

class ContactTracker {
 public:
  // Starts collecting the pairs touching after a step.
  void begin();

  // One touching pair. `normal` points from b towards a; a and b may come in either order.
  // `restarted` marks a pair whose body left the world and came back since the last step: an
  // ongoing contact is then reported as ended, and starts again at the next step.
  void touch(BodyId a, BodyId b, bool trigger, bool restarted, float distance, glm::vec3 normal, glm::vec3 point) {
    assert(a != 0 && b != 0 && a != b && "a contact pair needs two distinct bodies");
    if (a > b) {
      std::swap(a, b);
      normal = -normal;
    }
    Touch& t = touches_.emplace_back();
    t.key = (static_cast<std::uint64_t>(a) << 32) | b;
    t.trigger = trigger;
    t.restarted = restarted;
    t.distance = distance;
    t.normal = normal;
    t.point = point;
    highestId_ = std::max(highestId_, b);
  }

  // Keeps, of the pairs given since begin(), those `keep(k)` accepts (k counts them from 0 in
  // the order they came), in that order.
  template <class Keep>
  void retain(Keep&& keep) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < touches_.size(); ++k)
      if (keep(k)) touches_[kept++] = touches_[k];
    touches_.resize(kept);
  }

  // Diffs against the previous step and writes the reports, sorted by (a, b).
  void finish(std::vector<ContactEvent>& events);

  void clear();

 private:
  // How the touches are read in order of pair: as they stand, with the strays merged in, or
  // through order_.
  enum class Order { InPlace, Merged, Sorted };
  Order orderTouches();
  void radixSortTouches();
  template <class Take>
  void inOrder(Order order, Take&& take) const;
  // By pair, then by discovery.
  bool before(std::uint32_t x, std::uint32_t y) const {
    return touches_[x].key < touches_[y].key || (touches_[x].key == touches_[y].key && x < y);
  }

  struct Touch {
    std::uint64_t key = 0;  // a << 32 | b
    bool trigger = false;
    bool restarted = false;
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
  };
  struct Ongoing {
    std::uint64_t key = 0;
    bool trigger = false;
  };

  std::vector<Touch> touches_;
  std::uint32_t highestId_ = 0;  // of this step's touches
  // The sort's scratch: each touch's pair, packed, and its place in touches_, two of each.
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> order_;
  KeySort sorter_;
  // The touches found out of turn, by place, and by pair.
  std::vector<std::uint32_t> strays_, strayOrder_;
  std::vector<Ongoing> ongoing_;  // pairs touching after the previous step, sorted by key
  std::vector<Ongoing> next_;
};

}  // namespace crowdrun::physics_detail
