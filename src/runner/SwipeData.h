// swipe vocabulary: the four directions and the record every swipe handler receives
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/math.h"

namespace crowdrun {

enum class SwipeDirection : std::int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

constexpr std::string_view swipeDirectionName(SwipeDirection d) {
  switch (d) {
    case SwipeDirection::Up: return "Up";
    case SwipeDirection::Down: return "Down";
    case SwipeDirection::Left: return "Left";
    case SwipeDirection::Right: return "Right";
  }
  return "?";
}

// One recognised swipe, in screen pixels from the bottom-left corner.
struct SwipeData {
  Vec2 StartPosition{0.0f};  // where the finger is now (the later point)
  Vec2 EndPosition{0.0f};    // where the finger was at the touch's start or at its previous swipe
  SwipeDirection Direction = SwipeDirection::Up;
};

}  // namespace crowdrun
