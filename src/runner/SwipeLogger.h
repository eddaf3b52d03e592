// swipe log: writes the direction of every swipe to the diagnostic log
#pragma once

#include <string_view>

#include "platform/scene.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

class SwipeLogger : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "SwipeLogger";
  std::string_view className() const override { return kClassName; }
  ~SwipeLogger() override;

  void onCreate() override;

  void SwipeDetector_OnSwipe(SwipeData data);

  static SharedInstance<SwipeLogger> instance;

 private:
  SwipeDetector::Event::Token subscription = 0;
};

}  // namespace crowdrun
