// engine maths: vectors, rotations and the Euler-angle convention of the scene graph
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace crowdrun {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Colour = glm::vec4;  // r, g, b, a in 0..1

inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Euler angles in degrees, applied z, then x, then y (the usual convention for a
// y-up, left-handed game world: yaw outermost).
Quat quatFromEuler(Vec3 degrees);
Vec3 eulerFromQuat(Quat q);

// A rotation whose forward (+z) axis points along `forward`, with `up` as close to +y as possible.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3{0.0f, 1.0f, 0.0f});

// Colour from hue, saturation and value, each in 0..1.
Colour colourFromHsv(float h, float s, float v, float a = 1.0f);

}  // namespace crowdrun
