// swipe line: draws the last swipe as a line in front of the main camera
#pragma once

#include <string_view>

#include "platform/scene.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

class SwipeDrawer : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "SwipeDrawer";
  std::string_view className() const override { return kClassName; }
  ~SwipeDrawer() override;

  void onCreate() override;

  void SwipeDetector_OnSwipe(SwipeData data);

 private:
  LineRenderer* lineRenderer = nullptr;  // on this object
  float zOffset = 10.0f;                 // distance of the line in front of the main camera
  SwipeDetector::Event::Token subscription = 0;
};

}  // namespace crowdrun
