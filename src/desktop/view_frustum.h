// the part of the world a camera sees: six planes, and whether a bounding sphere reaches into it
#pragma once

#include "platform/math.h"

namespace crowdrun {

class ViewFrustum {
 public:
  // The planes of an OpenGL projection times view (clip space -w..w on every axis).
  explicit ViewFrustum(const glm::mat4& viewProj);

  // False only when the whole sphere is outside one of the planes: what it bounds cannot show.
  bool reaches(Vec3 centre, float radius) const;

 private:
  Vec4 planes_[6];  // xyz the inward unit normal, w the offset
};

}  // namespace crowdrun
