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
  // Room for sorting `n` keys without allocating.
  void reserve(std::size_t n) {
    keysOut_.reserve(n);
    orderOut_.reserve(n);
    counts_.reserve(kDigits);
  }
  void sort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order, int bits) {
    const std::size_t n = keys.size();
    if (n <= kInsertionBelow) {
      insertionSort(keys, order, bits);
      return;
    }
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

  static constexpr int kDigitBits = 11;
  static constexpr std::uint32_t kDigits = 1u << kDigitBits;
  // Up to this many keys an insertion sort is quicker than the passes over the digit counts.
  static constexpr std::size_t kInsertionBelow = 64;

 private:
  // The same order: each key goes after every key before it that is not greater.
  static void insertionSort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order, int bits) {
    // The bits the passes would look at: whole digits.
    const int covered = bits <= 0 ? 0 : (bits + kDigitBits - 1) / kDigitBits * kDigitBits;
    const std::uint64_t mask = covered >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << covered) - 1;
    for (std::size_t i = 1; i < keys.size(); ++i) {
      const std::uint64_t key = keys[i];
      const std::uint32_t from = order[i];
      std::size_t j = i;
      for (; j > 0 && (keys[j - 1] & mask) > (key & mask); --j) {
        keys[j] = keys[j - 1];
        order[j] = order[j - 1];
      }
      keys[j] = key;
      order[j] = from;
    }
  }

  std::vector<std::uint64_t> keysOut_;
  std::vector<std::uint32_t> orderOut_, counts_;
};

}  // namespace crowdrun::physics_detail
