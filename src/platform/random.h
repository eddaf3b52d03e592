// random numbers: one seedable source for every draw the game makes
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace crowdrun {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);

  std::uint64_t next();                           // 64 random bits
  int range(int minInclusive, int maxExclusive);  // minInclusive when the range is empty
  float range(float minInclusive, float maxInclusive);
  float value();  // 0..1 inclusive
  // A colour with hue, saturation and value each drawn in its range (all in 0..1).
  Colour colourHsv(float hMin, float hMax, float sMin, float sMax, float vMin, float vMax);

 private:
  std::uint64_t s_[4] = {};
};

}  // namespace crowdrun
