// the moving bodies of a physics step, sorted by the grid cell their box starts in, for pair sweeps and box queries
#pragma once

// Cells are squares over the ground plane (x, z). An item whose box covers at most two cells
// along x and along z is filed under the cell of its box's lowest corner, so two such items whose
// boxes overlap are filed in the same cell or in neighbouring ones: a sweep over the cells in
// order, each against itself and the four neighbours after it, meets every such pair once.
// Wider items are kept in a list of their own and checked against everything. The items are
// sorted by cell, counted in a table of the cells in use when those lie close together (a crowd)
// and with a radix sort otherwise (both linear, and stable: within a cell they keep the order they
// were added in), so the cost of a step does not depend on where the bodies stand or how far
// apart they are. Storage is kept from one step to the next: a world that keeps its size
// allocates nothing.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/common.hpp>

#include "platform/physics/key_sort.h"
#include "platform/physics/narrowphase.h"

namespace crowdrun::physics_detail {

class MoverGrid {
 public:
  explicit MoverGrid(float cellSize = 2.0f);

  void clear();
  void add(const Aabb& box, std::uint32_t item) {
    if (empty()) {
      bounds_ = box;
    } else {
      bounds_.lo = glm::min(bounds_.lo, box.lo);
      bounds_.hi = glm::max(bounds_.hi, box.hi);
    }
    const std::int32_t x = cellOf(box.lo.x), z = cellOf(box.lo.z);
    if (cellOf(box.hi.x) - x > 1 || cellOf(box.hi.z) - z > 1) {
      large_.push_back({box, item});
      return;
    }
    added_.push_back({box, item, x, z});
  }
  // Sorts what was added; call after the last add and before sweeping or querying.
  void build();

  bool empty() const { return added_.empty() && large_.empty(); }
  // The box around every item added (meaningless when empty).
  const Aabb& bounds() const { return bounds_; }

  // visit(a, b) once for each pair of items whose boxes overlap (touching counts), in no
  // particular order within the pair.
  template <class Visit>
  void pairs(Visit&& visit) const {
    const std::size_t cells = cells_.size();
    std::size_t below = 0;  // the first cell at or after (x - 1, z + 1) of the cell at hand
    std::size_t past = 0;   // the first cell after (x + 1, z + 1); both only move on
    for (std::size_t k = 0; k < cells; ++k) {
      const Cell& c = cells_[k];
      const std::uint32_t from = c.start, to = endOf(k);
      for (std::uint32_t i = from; i < to; ++i)
        for (std::uint32_t j = i + 1; j < to; ++j)
          if (touch(boxes_[i], boxes_[j])) visit(items_[i], items_[j]);
      // The neighbour to the right, then the three in the next row.
      if (k + 1 < cells && cells_[k + 1].z == c.z && cells_[k + 1].x == c.x + 1) sweep(from, to, k + 1, k + 2, visit);
      const std::int32_t nz = c.z + 1, nx = c.x - 1;
      while (below < cells && (cells_[below].z < nz || (cells_[below].z == nz && cells_[below].x < nx))) ++below;
      past = std::max(past, below);
      while (past < cells && (cells_[past].z < nz || (cells_[past].z == nz && cells_[past].x <= c.x + 1))) ++past;
      if (past > below) sweep(from, to, below, past, visit);
    }
    for (std::size_t l = 0; l < large_.size(); ++l) {
      auto withLarge = [&](std::uint32_t item) { visit(large_[l].item, item); };
      queryFiled(large_[l].box, withLarge);
      for (std::size_t m = l + 1; m < large_.size(); ++m)
        if (touch(large_[l].box, large_[m].box)) visit(large_[l].item, large_[m].item);
    }
  }

  // visit(item) once for each item whose box overlaps `box` (touching counts).
  template <class Visit>
  void query(const Aabb& box, Visit&& visit) const {
    for (const Large& l : large_)
      if (touch(box, l.box)) visit(l.item);
    queryFiled(box, visit);
  }

 private:
  struct Cell {
    std::int32_t x = 0, z = 0;  // from the lowest cell in use
    std::uint32_t start = 0;    // the cell's first item in the sorted order
  };
  struct Large {
    Aabb box;
    std::uint32_t item = 0;
  };
  static bool touch(const Aabb& x, const Aabb& y) {
    return x.lo.x <= y.hi.x && y.lo.x <= x.hi.x && x.lo.z <= y.hi.z && y.lo.z <= x.hi.z && x.lo.y <= y.hi.y &&
           y.lo.y <= x.hi.y;
  }
  std::uint32_t endOf(std::size_t k) const {
    return k + 1 < cells_.size() ? cells_[k + 1].start : static_cast<std::uint32_t>(boxes_.size());
  }
  std::int32_t cellOf(float v) const {
    const float c = std::clamp(v * inverseCell_, -1.0e9f, 1.0e9f);
    const auto i = static_cast<std::int32_t>(c);  // towards zero; one less below it
    return i - (c < static_cast<float>(i) ? 1 : 0);
  }

  // Items [from, to) against the items of cells [first, last).
  template <class Visit>
  void sweep(std::uint32_t from, std::uint32_t to, std::size_t first, std::size_t last, Visit& visit) const {
    const std::uint32_t begin = cells_[first].start, end = endOf(last - 1);
    for (std::uint32_t i = from; i < to; ++i)
      for (std::uint32_t j = begin; j < end; ++j)
        if (touch(boxes_[i], boxes_[j])) visit(items_[i], items_[j]);
  }

  // The items filed in cells that overlap `box`.
  template <class Visit>
  void queryFiled(const Aabb& box, Visit& visit) const {
    if (cells_.empty() || !touch(box, bounds_)) return;
    // An item overlapping the box starts in its cells or at most one cell before, along either axis.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t(cellOf(box.lo.x)) - 1 - originX_, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(cellOf(box.hi.x)) - originX_, width_);
    const std::int64_t z0 = std::max<std::int64_t>(std::int64_t(cellOf(box.lo.z)) - 1 - originZ_, 0);
    const std::int64_t z1 = std::min<std::int64_t>(std::int64_t(cellOf(box.hi.z)) - originZ_, depth_);
    if (x0 > x1 || z0 > z1) return;
    auto items = [&](std::size_t k) {
      for (std::uint32_t i = cells_[k].start, end = endOf(k); i < end; ++i)
        if (touch(box, boxes_[i])) visit(items_[i]);
    };
    const std::int64_t rows = z1 - z0 + 1;
    if (rows * 2 > depth_ + 1 || rows * 16 > static_cast<std::int64_t>(added_.size())) {
      // Most of the rows in use, or more than a search in each is worth: every item once, in the
      // order added.
      for (const Added& a : added_)
        if (touch(box, a.box)) visit(a.item);
      return;
    }
    for (std::int64_t z = z0; z <= z1; ++z) {
      auto k = std::lower_bound(cells_.begin(), cells_.end(),
                                Cell{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(z), 0},
                                [](const Cell& l, const Cell& r) { return l.z < r.z || (l.z == r.z && l.x < r.x); });
      for (; k != cells_.end() && k->z == z && k->x <= x1; ++k) items(static_cast<std::size_t>(k - cells_.begin()));
    }
  }

  float inverseCell_;
  Aabb bounds_;
  std::int32_t originX_ = 0, originZ_ = 0;  // the lowest cell in use along x and along z
  std::int64_t width_ = 0, depth_ = 0;      // cells in use span x = 0 .. width_ and z = 0 .. depth_
  struct Added {
    Aabb box;
    std::uint32_t item = 0;
    std::int32_t x = 0, z = 0;  // its cell
  };
  std::vector<Added> added_;  // the items filed in cells, as added
  std::vector<Aabb> boxes_;   // and sorted by cell, once built
  std::vector<std::uint32_t> items_;
  std::vector<Cell> cells_;  // the cells holding items, by (z, x)
  std::vector<Large> large_;
  // The sort's scratch: each item's key and place in added_, two of each.
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> order_;
  KeySort sorter_;
  // Or, cells close together: the items of each cell counted, then where each cell begins.
  std::vector<std::uint32_t> counts_;
};

}  // namespace crowdrun::physics_detail
