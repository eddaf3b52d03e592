// the part of the world a camera sees: six planes, and whether a bounding sphere reaches into it
#include "desktop/view_frustum.h"

namespace crowdrun {

ViewFrustum::ViewFrustum(const glm::mat4& m) {
  // A clip-space point is inside when -w <= x, y, z <= w: each side is the last row plus or minus
  // one of the first three.
  const Vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                       {m[0][1], m[1][1], m[2][1], m[3][1]},
                       {m[0][2], m[1][2], m[2][2], m[3][2]},
                       {m[0][3], m[1][3], m[2][3], m[3][3]}};
  for (int axis = 0; axis < 3; ++axis) {
    planes_[2 * axis] = row[3] + row[axis];
    planes_[2 * axis + 1] = row[3] - row[axis];
  }
  for (Vec4& p : planes_) {
    const float length = glm::length(Vec3(p));
    if (length > 0.0f) p /= length;
  }
}

bool ViewFrustum::reaches(Vec3 centre, float radius) const {
  for (const Vec4& p : planes_)
    if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
  return true;
}

}  // namespace crowdrun
