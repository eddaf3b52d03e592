// idle character: joins the crowd when a crowd member touches it or it stands near the crowd
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class asissstans : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "asissstans";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onTriggerEnter(GameObject& other) override;
  void onCollisionEnter(const Collision& c) override;
  void onCollisionStay(const Collision& c) override;
  void onCollisionExit(const Collision& c) override;

  // Closer than this to the crowd's parent object, it joins without being touched.
  static constexpr float kRecruitDistance = 3.0f;
  TemplateRef assistanGenerate;  // the crowd member that replaces this character
  bool onceEnem = false;         // proximity recruitment has fired

 private:
  // Creates the crowd member that replaces this character, where it stands, under the crowd's
  // parent object; the caller then switches this character off.
  void recruit();
  void addFloor(ObjectId other);
  void removeFloor(ObjectId other);

  bool m_isGrounded = false;
  Animator::Handle groundedParam_;  // looked up at the first physics step
  bool paramsLooked_ = false;
  std::vector<GameObject*> crowdParents_;  // kept for its storage
  std::vector<ObjectId> m_collisions;      // what currently holds the character from below
};

}  // namespace crowdrun
