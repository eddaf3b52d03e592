// crowd member's state fetched ahead of a walk over the crowd
#pragma once

#include <cstddef>

#include "platform/scene.h"

namespace crowdrun::crowdmember {

// Where an object's own state lies (its flags, parent, transform, tag and bodies), for asking
// for it ahead of reading it: a big crowd's members lie far apart in memory.
inline const char* stateBegin(const GameObject& o) { return o.frameFieldsBegin(); }
inline const char* stateEnd(const GameObject& o) { return o.frameFieldsEnd(); }

inline void fetch(const char* begin, const char* end) {
  if (begin >= end) return;
  const auto size = static_cast<std::size_t>(end - begin);
  for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(begin + at);
  __builtin_prefetch(end - 1);
}

inline void fetchState(const GameObject& o) { fetch(stateBegin(o), stateEnd(o)); }

}  // namespace crowdrun::crowdmember
