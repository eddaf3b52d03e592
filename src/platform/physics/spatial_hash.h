// a uniform grid of cells over the ground, hashed, holding bodies by the cells their bounding boxes cover
#pragma once

// Cells are columns over the ground plane (x, z): the game's bodies stand side by side, rarely
// on top of each other.
// Storage is kept from one rebuild to the next, so a world that keeps its size allocates nothing.
// A body covering too many cells is kept in a list of its own and met by every query. A pair of
// bodies sharing several cells is met once per shared cell; `firstShared` tells the caller which
// one to keep.

#include <cstdint>
#include <vector>

#include "platform/physics/narrowphase.h"

namespace crowdrun::physics_detail {

class SpatialHash {
 public:
  explicit SpatialHash(float cellSize = 2.0f, int maxCellsPerItem = 64);

  void clear();
  void insert(const Aabb& box, void* item);
  // Whether `box` covers more cells than an item may, and would be kept as a large one.
  bool large(const Aabb& box) const;

  // Calls visit(item, cell) for each item in a cell that `box` covers (cell = the cell's
  // coordinates, one call per cell the two share), and visit(item, nullptr) once for each large
  // item.
  template <class Visit>
  void query(const Aabb& box, Visit&& visit) const {
    for (void* item : large_) visit(item, nullptr);
    if (entries_.empty()) return;
    const Cell lo = cellOf(box.lo), hi = cellOf(box.hi);
    if ((double(hi.x) - lo.x + 1) * (double(hi.z) - lo.z + 1) > static_cast<double>(entries_.size())) {
      // A box wider than the grid holds: every entry once, instead of every cell it covers.
      for (const Entry& e : entries_) {
        const Cell c = cellOfKey(e.key);
        if (c.x >= lo.x && c.x <= hi.x && c.z >= lo.z && c.z <= hi.z) visit(e.item, &c);
      }
      return;
    }
    for (std::int32_t x = lo.x; x <= hi.x; ++x)
      for (std::int32_t z = lo.z; z <= hi.z; ++z) {
        const Cell c{x, z};
        const std::uint64_t key = keyOf(c);
        for (std::uint32_t e = heads_[slotOf(key)]; e != kNone; e = entries_[e].next)
          if (entries_[e].key == key) visit(entries_[e].item, &c);
      }
  }

  struct Cell {
    std::int32_t x = 0, z = 0;
  };
  // True when `cell` is the first cell (lowest corner) the two boxes' overlap covers, so that a
  // pair met in several cells is kept in one.
  bool firstShared(const Aabb& a, const Aabb& b, const Cell& cell) const;

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  struct Entry {
    std::uint64_t key = 0;
    void* item = nullptr;
    std::uint32_t next = kNone;
  };

  Cell cellOf(glm::vec3 p) const;
  static std::uint64_t keyOf(const Cell& c);
  static Cell cellOfKey(std::uint64_t key) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(key & 0xffffffffu)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32))};
  }
  std::uint32_t slotOf(std::uint64_t key) const;
  void grow();

  float inverseCell_;
  int maxCells_;
  std::vector<std::uint32_t> heads_;
  std::vector<Entry> entries_;
  std::vector<void*> large_;
};

}  // namespace crowdrun::physics_detail
