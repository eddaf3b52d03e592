// swipe line: subscribes to the swipe event and draws each swipe from its later to its earlier point
#include "runner/SwipeDrawer.h"

namespace crowdrun {

SwipeDrawer::~SwipeDrawer() {
  // The swipe event outlives the scene; leave it before this object goes.
  if (subscription) SwipeDetector::OnSwipe.unsubscribe(subscription);
}

// ---- at creation ------------------------------------------------------------------------------
void SwipeDrawer::onCreate() {
  lineRenderer = gameObject().get<LineRenderer>();
  if (!subscription) subscription = SwipeDetector::OnSwipe.subscribe([this](SwipeData d) { SwipeDetector_OnSwipe(d); });
}

// ---- the swipe handler ------------------------------------------------------------------------
void SwipeDrawer::SwipeDetector_OnSwipe(SwipeData data) {
  GameObject* cameraObject = scene().mainCamera();
  if (!lineRenderer || !cameraObject) return;
  const Camera& camera = *cameraObject->get<Camera>();
  const Vec2 screen = ctx().services.screenSize;
  lineRenderer->points = {camera.screenToWorld({data.StartPosition.x, data.StartPosition.y, zOffset}, screen),
                          camera.screenToWorld({data.EndPosition.x, data.EndPosition.y, zOffset}, screen)};
}

}  // namespace crowdrun
