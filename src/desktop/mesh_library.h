// the shapes objects are drawn as, built in code: one mesh per kind a renderer can name
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

// Sizes, in the object's own units before its scale:
//   character  1.8 tall, feet 1 below its origin (the bottom of a 2-tall capsule centred on it), facing +z
//   box        a unit cube centred on the origin
//   sphere     1 across, centred
//   capsule    0.5 radius, 2 tall, centred (y -1 .. 1)
//   cylinder   0.5 radius, 2 tall, centred (y -1 .. 1)
//   coin       a disc 1 across and 0.12 thick, upright, facing -z and +z, centred
//   key        1 long along x (bow at -x, bit at +x), upright, centred
//   chest      1 wide, 0.7 deep, 0.75 tall, standing on its origin, lock towards -z
//   castle     a keep with corner towers, 1 x 1 x 1, standing on its origin
//   flag       a pole 3 tall standing on its origin, the cloth towards +x at its top
//   burst      a spiky ball 1 across, centred (splashes and sparks)
// Any other name is drawn as a box.
enum class MeshKind : std::uint8_t { Character, Box, Sphere, Capsule, Cylinder, Coin, Key, Chest, Castle, Flag, Burst };
inline constexpr int kMeshKinds = 11;
enum class MeshDetail : std::uint8_t { Close, Normal, Middle, Distant };

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<std::uint32_t> indices;  // triangles a, b, c with (b - a) x (c - a) pointing outwards

  Vec3 boundsMin() const;
  Vec3 boundsMax() const;
};

class MeshLibrary {
 public:
  static MeshKind kindFor(std::string_view meshName);
  static std::string_view name(MeshKind kind);
  // Characters come in four levels of detail; other shapes have one.
  static MeshData build(MeshKind kind, MeshDetail detail = MeshDetail::Normal);
};

}  // namespace crowdrun
