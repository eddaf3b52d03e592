// chasing runner: runs at crowd members in its sensing range and knocks out the first it touches
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

// Senses members ("Companion" or "asd": the shield does not help) through its trigger volume
// and knocks one out on solid contact begin, going down with it 0.3 s later. Its solid colliders
// are its first box and its first capsule; the sensing volume is best another shape (a sphere).
class toplayyerr : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "toplayyerr";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onTriggerStay(GameObject& other) override;
  void onCollisionEnter(const Collision& collision) override;

  TemplateRef splash;   // shown where the chaser stood
  TemplateRef splash2;  // shown where the member stood

 private:
  int collisioncount = 0;  // 1 once it has knocked a member out; never reset
};

}  // namespace crowdrun
