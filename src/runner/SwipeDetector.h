// crowd member steering: runs while a finger is down, slides with it, jump pads, crowd tags, swipes
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "runner/SwipeData.h"

namespace crowdrun {

class SwipeDetector : public Behaviour {
 public:
  // The swipe event: handlers called in subscription order with every swipe any member
  // recognises. It is static and outlives scenes, so every subscriber unsubscribes when it goes.
  class Event {
   public:
    using Handler = std::function<void(SwipeData)>;
    using Token = std::uint64_t;  // 0 is never handed out

    Token subscribe(Handler handler);
    void unsubscribe(Token token);  // unknown or spent tokens are ignored
    bool empty() const;

   private:
    friend class SwipeDetector;
    void raise(SwipeData data);

    struct Entry {
      Token token;
      Handler handler;  // empty once unsubscribed during a raise
    };
    std::vector<Entry> entries_;
    Token next_ = 1;
    int raising_ = 0;
  };

  static constexpr std::string_view kClassName = "SwipeDetector";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;
  void onCollisionEnter(const Collision& collision) override;

  static SharedInstance<SwipeDetector> instance;
  static Event OnSwipe;

  static constexpr float kRunStep = 0.85f;      // world units per frame while running
  static constexpr float kReleaseNudge = 0.5f;  // the running camera's push at each release
  static constexpr float kSlidePerPixel = 0.05f;
  static constexpr float kRunHeight = 1.0f;  // a member sliding with the finger is held at this height

  bool invincible = false;  // raised by the power-up pick-up; the steering never reads it
  bool move = false;        // running

 private:
  void retagCrowd(GameObject& crowd, bool shield);
  void DetectSwipe();
  void SendSwipe(SwipeDirection direction);
  bool SwipeDistanceCheckMet() const;
  float VerticalMovementDistance() const;
  float HorizontalMovementDistance() const;
  void setAnimatorFloat(std::string_view name, float value) const;
  void setAnimatorBool(std::string_view name, bool value) const;

  bool groundornot = true;  // false from a jump pad until the member lands on "ground"
  Vec2 fingerDownPosition{0.0f};
  Vec2 fingerUpPosition{0.0f};  // the swipe anchor
  bool detectSwipeOnlyAfterRelease = false;
  float minDistanceForSwipe = 20.0f;
  bool zxc = true;                   // the running sound may be started
  Animator::Handle moveSpeedParam_;  // looked up at the first running frame
  bool paramsLooked_ = false;
  Animator* animator_ = nullptr;  // its object's, once it has one
};

}  // namespace crowdrun
