// win fireworks
#include "level/fireworks.h"

#include <cassert>

namespace crowdrun {

// Publishes the scene's fireworks object through a shared instance, so that the win sequence can
// reach it and call fireee() to spawn the effects.
SharedInstance<fireworks> fireworks::instance;

void fireworks::bindFields(FieldBinder& f) {
  f.field("pointss", pointss);
  f.field("fireworktemplate1", fireworktemplate1);
  f.field("fireworktemplate2", fireworktemplate2);
  f.field("fireworktemplate3", fireworktemplate3);
}

// ---- at creation ----------------------------------------------------------------------------
void fireworks::onCreate() { instance.claim(this); }

// ---- operations -----------------------------------------------------------------------------
void fireworks::fireee() {
  // Entries 0 and 1 are read below without another check; extra points are ignored.
  assert(pointss.size() >= 2 && "fireworks needs two launch points");
  const Quat identity{1.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t p = 0; p < 2; ++p) {
    const Vec3 at = pointss[p]->position();
    // Pointers, because an initializer list of TemplateRef values would copy each one.
    for (const TemplateRef* t : {&fireworktemplate1, &fireworktemplate2, &fireworktemplate3})
      scene().instantiate(*t, at, identity);
  }
}

}  // namespace crowdrun
