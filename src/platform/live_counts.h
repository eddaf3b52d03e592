// live counts: how many objects, behaviours and routines exist right now, to find leaks with
#pragma once

#include <atomic>
#include <cstdint>

namespace crowdrun {

struct LiveCounts {
  std::int64_t objects = 0;
  std::int64_t behaviours = 0;
  std::int64_t routines = 0;  // coroutine frames, running or not yet started
  bool operator==(const LiveCounts&) const = default;
};

enum class LiveKind { Object, Behaviour, Routine };

namespace live {
inline std::atomic<std::int64_t> counts[3] = {};
}

// A member that counts its owner: one more while the owner exists.
template <LiveKind K>
struct LiveCounted {
  LiveCounted() noexcept { live::counts[static_cast<int>(K)].fetch_add(1, std::memory_order_relaxed); }
  LiveCounted(const LiveCounted&) noexcept : LiveCounted() {}
  LiveCounted& operator=(const LiveCounted&) noexcept { return *this; }
  ~LiveCounted() { live::counts[static_cast<int>(K)].fetch_sub(1, std::memory_order_relaxed); }
};

inline LiveCounts liveCounts() {
  return {live::counts[0].load(std::memory_order_relaxed), live::counts[1].load(std::memory_order_relaxed),
          live::counts[2].load(std::memory_order_relaxed)};
}

}  // namespace crowdrun
