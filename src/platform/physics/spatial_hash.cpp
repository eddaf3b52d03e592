// a uniform grid of cells over the ground, hashed, holding bodies by the cells their bounding boxes cover
#include "platform/physics/spatial_hash.h"

#include <algorithm>
#include <cmath>

namespace crowdrun::physics_detail {

// The number of chain heads must stay a power of two, because slotOf masks with the size minus
// one; grow keeps to this by doubling.
SpatialHash::SpatialHash(float cellSize, int maxCellsPerItem)
    : inverseCell_(1.0f / cellSize), maxCells_(maxCellsPerItem), heads_(1024, kNone) {}

void SpatialHash::clear() {
  entries_.clear();
  large_.clear();
  std::fill(heads_.begin(), heads_.end(), kNone);
}

SpatialHash::Cell SpatialHash::cellOf(glm::vec3 p) const {
  auto at = [this](float v) {
    // Floor rather than truncation keeps the two sides of zero apart: with a cell size of 2, -1
    // falls in cell -1 and 1 in cell 0.
    const float c = std::floor(v * inverseCell_);
    // Clamped before the cast, since converting a float beyond the integer's range is undefined.
    return static_cast<std::int32_t>(std::clamp(c, -1.0e9f, 1.0e9f));
  };
  return {at(p.x), at(p.z)};
}

std::uint64_t SpatialHash::keyOf(const Cell& c) {
  // Each coordinate passes through 32 unsigned bits first; a negative x widened directly would
  // spread its sign over the half that holds z.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.z)) << 32);
}

std::uint32_t SpatialHash::slotOf(std::uint64_t key) const {
  // Every bit of the key reaches the low bits the slot is taken from.
  std::uint64_t h = key;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h & (heads_.size() - 1));
}

// A slot depends on the table's size, so every entry is linked again. Entries keep their indices.
void SpatialHash::grow() {
  heads_.assign(heads_.size() * 2, kNone);
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    const std::uint32_t slot = slotOf(entries_[e].key);
    entries_[e].next = heads_[slot];
    heads_[slot] = e;
  }
}

bool SpatialHash::large(const Aabb& box) const {
  const Cell lo = cellOf(box.lo), hi = cellOf(box.hi);
  return (double(hi.x) - lo.x + 1) * (double(hi.z) - lo.z + 1) > maxCells_;
}

void SpatialHash::insert(const Aabb& box, void* item) {
  const Cell lo = cellOf(box.lo), hi = cellOf(box.hi);
  if (large(box)) {
    large_.push_back(item);
    return;
  }
  for (std::int32_t x = lo.x; x <= hi.x; ++x)
    for (std::int32_t z = lo.z; z <= hi.z; ++z) {
      // Growing comes before the slot is worked out, as it changes both slots and heads. With 1024
      // heads, the 513th entry doubles them.
      if (entries_.size() + 1 > heads_.size() / 2) grow();
      const std::uint64_t key = keyOf({x, z});
      const std::uint32_t slot = slotOf(key);
      entries_.push_back({key, item, heads_[slot]});
      heads_[slot] = static_cast<std::uint32_t>(entries_.size() - 1);
    }
}

bool SpatialHash::firstShared(const Aabb& a, const Aabb& b, const Cell& cell) const {
  // The overlap starts at the greater low corner on each axis: boxes starting in columns 2 and 4
  // first share column 4.
  const Cell c = cellOf(glm::max(a.lo, b.lo));
  return c.x == cell.x && c.z == cell.z;
}

}  // namespace crowdrun::physics_detail
