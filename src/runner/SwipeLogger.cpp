// swipe log: subscribes to the swipe event and logs each swipe's direction
#include "runner/SwipeLogger.h"

#include <string>

namespace crowdrun {

SharedInstance<SwipeLogger> SwipeLogger::instance;

SwipeLogger::~SwipeLogger() {
  // The swipe event outlives the scene; leave it before this object goes.
  if (subscription) SwipeDetector::OnSwipe.unsubscribe(subscription);
}

// ---- at creation ------------------------------------------------------------------------------
void SwipeLogger::onCreate() {
  instance.claim(this);
  if (!subscription) subscription = SwipeDetector::OnSwipe.subscribe([this](SwipeData d) { SwipeDetector_OnSwipe(d); });
}

// ---- the swipe handler ------------------------------------------------------------------------
void SwipeLogger::SwipeDetector_OnSwipe(SwipeData data) {
  log("Swipe in Direction: " + std::string(swipeDirectionName(data.Direction)));
}

}  // namespace crowdrun
