// crowd member's place: its world position and heading read and set through its crowd's own, and
// its state fetched ahead of a walk over the crowd
#pragma once

#include <cstddef>

#include "platform/scene.h"

namespace crowdrun::crowdmember {

// A member's parent is the crowd's object, which stands at the top of the scene, unturned and
// unscaled: a member's world position is the crowd's plus its own, and back. These are the very
// sums GameObject::position and setPosition do for such a parent, so they give the same figures
// without walking up; under any other parent the object's own calls are used.
inline bool plainParent(const GameObject* parent) {
  return parent && !parent->parent() && parent->localRotation() == kIdentity && parent->localScale() == Vec3{1.0f};
}

inline Vec3 positionOf(const GameObject& o) {
  const GameObject* parent = o.parent();
  return plainParent(parent) ? parent->localPosition() + o.localPosition() : o.position();
}

inline void placeAt(GameObject& o, Vec3 p) {
  const GameObject* parent = o.parent();
  if (plainParent(parent))
    o.setLocalPosition(p - parent->localPosition());
  else
    o.setPosition(p);
}

// An unturned member under such a parent heads straight on: GameObject::rotation would normalise
// a quaternion that is already exactly the unit one.
inline Quat headingOf(const GameObject& o) {
  if (o.localRotation() == kIdentity && plainParent(o.parent())) return o.localRotation();
  return o.rotation();
}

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
