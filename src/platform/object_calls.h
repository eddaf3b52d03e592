// short null-safe calls on objects a behaviour may not have: show or hide, switch a camera, set
// animator parameters, reach a component
#pragma once

#include <string_view>

#include "platform/components.h"
#include "platform/fields.h"
#include "platform/scene.h"

namespace crowdrun {

// The object's component of type C; null when there is no object or it has no such component.
template <class C>
C* componentOf(const GameObject* o) {
  return o ? o->get<C>() : nullptr;
}
template <class C>
C* componentOf(const ObjectRef& o) {
  return componentOf<C>(o.get());
}

// Shows or hides the object, when there is one.
inline void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}
inline void show(const ObjectRef& o, bool on) { show(o.get(), on); }

// Switches the object's camera on or off, when there is one.
inline void switchCamera(const GameObject* o, bool on) {
  if (Camera* c = componentOf<Camera>(o)) c->enabled = on;
}
inline void switchCamera(const ObjectRef& o, bool on) { switchCamera(o.get(), on); }

// Sets parameters of the object's animator, when it has one; the calls chain:
//   animatorOf(gameObject()).setFloat(anim::MoveSpeed, 1.0f).setBool(anim::Fight, true);
class AnimatorCalls {
 public:
  explicit AnimatorCalls(Animator* animator) : animator_(animator) {}
  const AnimatorCalls& setBool(std::string_view name, bool v) const {
    if (animator_) animator_->setBool(name, v);
    return *this;
  }
  const AnimatorCalls& setFloat(std::string_view name, float v) const {
    if (animator_) animator_->setFloat(name, v);
    return *this;
  }
  const AnimatorCalls& setInteger(std::string_view name, int v) const {
    if (animator_) animator_->setInteger(name, v);
    return *this;
  }

 private:
  Animator* animator_;
};
inline AnimatorCalls animatorOf(const GameObject* o) { return AnimatorCalls(componentOf<Animator>(o)); }
inline AnimatorCalls animatorOf(const GameObject& o) { return animatorOf(&o); }
inline AnimatorCalls animatorOf(const ObjectRef& o) { return animatorOf(o.get()); }

}  // namespace crowdrun
