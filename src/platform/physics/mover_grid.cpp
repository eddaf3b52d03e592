// the moving bodies of a physics step, sorted by the grid cell their box starts in, for pair sweeps and box queries
#include "platform/physics/mover_grid.h"

#include <bit>
#include <cmath>
#include <utility>

namespace crowdrun::physics_detail {

namespace {
constexpr int kDigitBits = 11;
constexpr std::uint32_t kDigits = 1u << kDigitBits;
}  // namespace

MoverGrid::MoverGrid(float cellSize) : inverseCell_(1.0f / cellSize), counts_(kDigits, 0) {}

void MoverGrid::clear() {
  boxes_.clear();
  items_.clear();
  cells_.clear();
  large_.clear();
  cellX_.clear();
  cellZ_.clear();
}

std::int32_t MoverGrid::cellOf(float v) const {
  const float c = std::floor(v * inverseCell_);
  return static_cast<std::int32_t>(std::clamp(c, -1.0e9f, 1.0e9f));
}

void MoverGrid::add(const Aabb& box, std::uint32_t item) {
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
  boxes_.push_back(box);
  items_.push_back(item);
  cellX_.push_back(x);
  cellZ_.push_back(z);
}

void MoverGrid::build() {
  cells_.clear();
  const std::size_t n = boxes_.size();
  if (n == 0) return;
  originX_ = *std::min_element(cellX_.begin(), cellX_.end());
  originZ_ = *std::min_element(cellZ_.begin(), cellZ_.end());
  width_ = std::int64_t(*std::max_element(cellX_.begin(), cellX_.end())) - originX_;
  depth_ = std::int64_t(*std::max_element(cellZ_.begin(), cellZ_.end())) - originZ_;
  const int xBits = std::bit_width(static_cast<std::uint64_t>(width_));
  const int bits = xBits + std::bit_width(static_cast<std::uint64_t>(depth_));

  keys_.resize(n);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys_[i] =
        (static_cast<std::uint64_t>(cellZ_[i] - originZ_) << xBits) | static_cast<std::uint64_t>(cellX_[i] - originX_);
    order_[i] = static_cast<std::uint32_t>(i);
  }
  // Least significant digit first: each pass is stable, so the items of a cell keep the order
  // they were added in.
  keysOut_.resize(n);
  orderOut_.resize(n);
  for (int shift = 0; shift < bits; shift += kDigitBits) {
    std::fill(counts_.begin(), counts_.end(), 0u);
    for (std::size_t i = 0; i < n; ++i) ++counts_[(keys_[i] >> shift) & (kDigits - 1)];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts_) sum += std::exchange(c, sum);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t to = counts_[(keys_[i] >> shift) & (kDigits - 1)]++;
      keysOut_[to] = keys_[i];
      orderOut_[to] = order_[i];
    }
    std::swap(keys_, keysOut_);
    std::swap(order_, orderOut_);
  }
  boxesOut_.resize(n);
  itemsOut_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    boxesOut_[i] = boxes_[order_[i]];
    itemsOut_[i] = items_[order_[i]];
  }
  std::swap(boxes_, boxesOut_);
  std::swap(items_, itemsOut_);

  const std::uint64_t xMask = (std::uint64_t(1) << xBits) - 1;
  for (std::size_t i = 0; i < n; ++i)
    if (i == 0 || keys_[i] != keys_[i - 1])
      cells_.push_back({static_cast<std::int32_t>(keys_[i] & xMask), static_cast<std::int32_t>(keys_[i] >> xBits),
                        static_cast<std::uint32_t>(i)});
}

}  // namespace crowdrun::physics_detail
