// counted heap: every heap allocation of the process counted (operator new replaced, the physics
// library's allocations through its own hooks), so that a measure can tell what a frame allocates
#pragma once

#include <cstdint>

namespace crowdrun {

// The allocations the process has made so far.
std::uint64_t heapAllocations();

}  // namespace crowdrun
