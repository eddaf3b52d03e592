// the moving bodies of a physics step, sorted by the grid cell their box starts in, for pair sweeps and box queries
#include "platform/physics/mover_grid.h"

#include <bit>
#include <cmath>
#include <utility>

namespace crowdrun::physics_detail {

namespace {}  // namespace

MoverGrid::MoverGrid(float cellSize) : inverseCell_(1.0f / cellSize) {}

void MoverGrid::clear() {
  added_.clear();
  boxes_.clear();
  items_.clear();
  cells_.clear();
  large_.clear();
}

void MoverGrid::build() {
  cells_.clear();
  const std::size_t n = added_.size();
  boxes_.resize(n);
  items_.resize(n);
  if (n == 0) return;
  std::int32_t loX = added_[0].x, hiX = loX, loZ = added_[0].z, hiZ = loZ;
  for (const Added& a : added_) {
    loX = std::min(loX, a.x);
    hiX = std::max(hiX, a.x);
    loZ = std::min(loZ, a.z);
    hiZ = std::max(hiZ, a.z);
  }
  originX_ = loX;
  originZ_ = loZ;
  width_ = std::int64_t(hiX) - loX;
  depth_ = std::int64_t(hiZ) - loZ;
  // Cells in use close together (a crowd): counted cell by cell in a table over them all, and
  // put in order with one pass (stable: in the order added), rather than through the sort.
  const std::int64_t rowWidth = width_ + 1, table = rowWidth * (depth_ + 1);
  if (table <= 4 * static_cast<std::int64_t>(n) + 64) {
    // (Room for the largest table this many items take, so that the cells in use changing from
    // step to step allocate nothing.)
    const std::size_t size = static_cast<std::size_t>(table) + 1;
    const std::size_t most = 4 * n + 65;
    if (counts_.capacity() < most) counts_.reserve(most + most / 2);
    counts_.assign(size, 0u);
    for (const Added& a : added_)
      ++counts_[static_cast<std::size_t>((std::int64_t(a.z) - loZ) * rowWidth + (std::int64_t(a.x) - loX)) + 1];
    for (std::size_t c = 0; c < static_cast<std::size_t>(table); ++c) {
      if (counts_[c + 1] != 0)
        cells_.push_back({static_cast<std::int32_t>(std::int64_t(c) % rowWidth),
                          static_cast<std::int32_t>(std::int64_t(c) / rowWidth), counts_[c]});
      counts_[c + 1] += counts_[c];
    }
    for (const Added& a : added_) {
      const std::uint32_t to =
          counts_[static_cast<std::size_t>((std::int64_t(a.z) - loZ) * rowWidth + (std::int64_t(a.x) - loX))]++;
      boxes_[to] = a.box;
      items_[to] = a.item;
    }
    return;
  }

  const int xBits = std::bit_width(static_cast<std::uint64_t>(width_));
  const int bits = xBits + std::bit_width(static_cast<std::uint64_t>(depth_));
  keys_.resize(n);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys_[i] = (static_cast<std::uint64_t>(std::int64_t(added_[i].z) - loZ) << xBits) |
               static_cast<std::uint64_t>(std::int64_t(added_[i].x) - loX);
    order_[i] = static_cast<std::uint32_t>(i);
  }
  // Stable: the items of a cell keep the order they were added in.
  sorter_.sort(keys_, order_, bits);
  const std::uint64_t xMask = (std::uint64_t(1) << xBits) - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Added& a = added_[order_[i]];
    boxes_[i] = a.box;
    items_[i] = a.item;
    if (i == 0 || keys_[i] != keys_[i - 1])
      cells_.push_back({static_cast<std::int32_t>(keys_[i] & xMask), static_cast<std::int32_t>(keys_[i] >> xBits),
                        static_cast<std::uint32_t>(i)});
  }
}

}  // namespace crowdrun::physics_detail
