// scene mark: tells whether a scene still holds the same objects as when it was last looked at,
// so what was found among them then can be used again
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fields.h"

namespace crowdrun {

class Scene;

class SceneMark {
 public:
  // True while `scene` is the scene marked (not another one made where it stood, nor one that
  // came after it) and has neither made, destroyed, shown nor hidden an object since.
  bool same(const Scene& scene) const;
  void take(const Scene& scene);
  void clear() { *this = SceneMark{}; }

 private:
  const Scene* scene_ = nullptr;
  ObjectRef first_;  // its earliest object: gone with it, so a scene in its place is told apart
  std::uint64_t activeChanges_ = 0;
  std::size_t objects_ = 0;
};

}  // namespace crowdrun
