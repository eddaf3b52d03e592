// leader runner: the leader's rigid body for the steering, and a marker dropped every half second
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class player : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "player";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

  // Moves the marker to this member's position.
  void UpdatePosition();

  // The rigid body `m_Rigidbody` refers to; nothing once its object is gone.
  RigidBody* rigidbody() const;
  // Points `m_Rigidbody` at the rigid body of `object` (at nothing when it has none).
  void setRigidbody(GameObject* object);

  static constexpr float kMarkerInterval = 0.5f;  // seconds between marker moves

  static SharedInstance<player> instance;

 private:
  // Read by every member's tick: first, beside what the engine reads of each behaviour.
  float timer = kMarkerInterval;

 public:
  ObjectRef wayPoint;     // the marker
  ObjectRef m_Rigidbody;  // the object whose rigid body is the leader's

 private:
  ObjectRef playerr;  // the crowd member found before the first frame
};

}  // namespace crowdrun
