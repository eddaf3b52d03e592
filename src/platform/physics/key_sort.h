// stable radix sort of 64-bit keys, carrying where each key came from; storage kept from call to call
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace crowdrun::physics_detail {

class KeySort {
 public:
  // Sorts `keys` by their low `bits` bits, and `order` along with them: least significant digit
  // first, each pass stable, so equal keys keep the order they came in.
  void sort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order, int bits) {
    constexpr int kDigitBits = 11;
    constexpr std::uint32_t kDigits = 1u << kDigitBits;
    const std::size_t n = keys.size();
    keysOut_.resize(n);
    orderOut_.resize(n);
    counts_.resize(kDigits);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
      std::fill(counts_.begin(), counts_.end(), 0u);
      for (std::size_t i = 0; i < n; ++i) ++counts_[(keys[i] >> shift) & (kDigits - 1)];
      std::uint32_t sum = 0;
      for (std::uint32_t& c : counts_) sum += std::exchange(c, sum);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t to = counts_[(keys[i] >> shift) & (kDigits - 1)]++;
        keysOut_[to] = keys[i];
        orderOut_[to] = order[i];
      }
      std::swap(keys, keysOut_);
      std::swap(order, orderOut_);
    }
  }

 private:
  std::vector<std::uint64_t> keysOut_;
  std::vector<std::uint32_t> orderOut_, counts_;
};

}  // namespace crowdrun::physics_detail
