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
