// autopilot: press what the screen offers, hold the finger down, steer towards idle characters
#include "sim/autopilot.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/tags.h"
#include "platform/context.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "sim/shopper.h"

namespace crowdrun {

namespace {

// What a player presses when it shows, in this order of preference.
constexpr const char* kStartButtons[] = {"camanimation.sattart", "checktoactivepanal.btnpressed"};
constexpr const char* kEndButtons[] = {"platorm.btn", "platorm.btnreload"};
// Behaviours whose objects knock crowd members out: keep away from them.
constexpr const char* kHazards[] = {"barrior", "toplayyerr", "spherescript", "cannonfire", "rotatee"};

constexpr float kPixelsPerUnit = 20.0f;  // the steering slides 0.05 units per pixel
constexpr float kMaxPixelsPerFrame = 18.0f;
constexpr float kLookAhead = 45.0f;  // world units ahead that a player reacts to

// The operations of the buttons a player can press now, in one look at the screen.
std::vector<std::string_view> visibleButtons(const Scene& scene) {
  std::vector<std::string_view> out;
  for (const auto& o : scene.objects()) {
    const Button* b = o->get<Button>();
    if (b && b->interactable && o->activeInHierarchy() && !o->destroyRequested()) out.push_back(b->operation);
  }
  return out;
}

bool showing(const std::vector<std::string_view>& visible, std::string_view operation) {
  return std::find(visible.begin(), visible.end(), operation) != visible.end();
}

}  // namespace

void Autopilot::release(TouchTracker& touches) {
  if (holding_) touches.up(0, finger_);
  holding_ = false;
}

void Autopilot::decide(Scene& scene, const Context& ctx, TouchTracker& touches, std::vector<std::string>& presses) {
  const std::uint64_t frame = ctx.time.frameCount + 1;
  if (&scene != scene_) {
    // A new scene: the finger the old one knew about lifts, and play starts from its menu.
    scene_ = &scene;
    if (holding_) release(touches);
    phase_ = Phase::Menu;
    finger_ = {360.0f, 420.0f};
    waitUntil_ = frame + 30;  // a player takes half a second to look at a new screen
  }
  if (frame < waitUntil_) return;

  const std::vector<std::string_view> visible = visibleButtons(scene);
  for (const char* op : kEndButtons)
    if (showing(visible, op)) {
      release(touches);
      presses.emplace_back(op);
      waitUntil_ = frame + 30;
      return;
    }

  if (phase_ == Phase::Menu) {
    if (shopper_ && shopper_->shop(scene, ctx, presses)) {
      waitUntil_ = frame + 20;  // a player looks at what each press did
      return;
    }
    for (const char* op : kStartButtons)
      if (showing(visible, op)) {
        presses.emplace_back(op);
        phase_ = Phase::Opening;
        waitUntil_ = frame + 150;  // the opening camera move lasts two seconds
        return;
      }
    // No menu on this screen (or it is already gone): just play.
    phase_ = Phase::Running;
  }
  if (phase_ == Phase::Opening) phase_ = Phase::Running;

  GameObject* crowdRoot = scene.findWithTag(tags::Player);
  if (!crowdRoot || crowdRoot->childCount() == 0) {
    release(touches);
    return;
  }
  Vec3 centre{0.0f};
  int grounded = 0;
  for (GameObject* m : crowdRoot->children()) {
    if (!m->activeInHierarchy()) continue;
    centre += m->position();
    ++grounded;
  }
  if (grounded == 0) {
    release(touches);
    return;
  }
  centre /= static_cast<float>(grounded);

  if (!holding_) {
    touches.down(0, finger_);
    holding_ = true;
    return;
  }
  const float target = steerTarget(scene, centre);
  float dx = (target - centre.x) * kPixelsPerUnit;
  dx = std::clamp(dx, -kMaxPixelsPerFrame, kMaxPixelsPerFrame);
  if (std::fabs(dx) < 1.0f) return;  // close enough: the finger stays put
  finger_.x = std::clamp(finger_.x + std::round(dx), 20.0f, 700.0f);
  touches.move(0, finger_);
}

float Autopilot::steerTarget(Scene& scene, Vec3 crowd) const {
  // The nearest idle character ahead, unless a hazard stands between.
  float best = crowd.x;
  float bestDistance = kLookAhead;
  std::vector<Vec3> hazards;
  const GameObject* crowdRoot = scene.findWithTag(tags::Player);
  for (const auto& o : scene.objects()) {
    if (!o->activeInHierarchy() || o->destroyRequested()) continue;
    bool idle = false, hazard = false;
    for (const auto& b : o->behaviours()) {
      idle = idle || b->className() == "asissstans";
      for (const char* h : kHazards) hazard = hazard || b->className() == h;
    }
    const Vec3 p = o->position();
    const float ahead = p.z - crowd.z;
    if (hazard && ahead >= -1.0f && ahead <= 25.0f) hazards.push_back(p);
    if (!idle || o->parent() == crowdRoot || ahead < 1.0f || ahead > bestDistance) continue;
    bestDistance = ahead;
    best = p.x;
  }
  for (const Vec3& p : hazards)
    if (std::fabs(p.x - best) < 2.5f) best = p.x + (p.x >= crowd.x ? -3.5f : 3.5f);
  return std::clamp(best, -4.0f, 4.0f);
}

}  // namespace crowdrun
