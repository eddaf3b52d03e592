// scene mark: tells whether a scene still holds the same objects as when it was last looked at,
// so what was found among them then can be used again
#include "desktop/scene_mark.h"

#include "platform/scene.h"

namespace crowdrun {

bool SceneMark::same(const Scene& scene) const {
  if (scene_ != &scene || activeChanges_ != scene.activeChanges() || objects_ != scene.objects().size()) return false;
  return objects_ == 0 || first_.get() == scene.objects().front().get();
}

void SceneMark::take(const Scene& scene) {
  scene_ = &scene;
  activeChanges_ = scene.activeChanges();
  objects_ = scene.objects().size();
  first_ = objects_ > 0 ? ObjectRef(scene.objects().front()) : ObjectRef();
}

}  // namespace crowdrun
