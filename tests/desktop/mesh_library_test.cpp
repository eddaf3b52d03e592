// built-in shapes: each renderer mesh name has its shape of the documented size, convex ones face
// outwards everywhere (so culling keeps the outside), unknown names draw as boxes
#include "desktop/mesh_library.h"

#include <string>

#include <gtest/gtest.h>

namespace crowdrun {
namespace {

// The loop casts 0 up to kMeshKinds - 1 to MeshKind, so the kinds must stay numbered from zero
// without gaps, and each name must lead back to its own kind.
TEST(MeshLibrary, NamesPickTheirShapeAndUnknownOnesABox) {
  for (int k = 0; k < kMeshKinds; ++k) {
    const auto kind = static_cast<MeshKind>(k);
    EXPECT_EQ(MeshLibrary::kindFor(MeshLibrary::name(kind)), kind) << MeshLibrary::name(kind);
  }
  for (const char* other : {"", "Box", "tree", "character2"})
    EXPECT_EQ(MeshLibrary::kindFor(other), MeshKind::Box) << other;
}

TEST(MeshLibrary, ShapesHaveTheSizesSceneDataRelyOn) {
  struct Case {
    MeshKind kind;
    Vec3 min, max;
    float tolerance;
  };
  // Sizes are in the mesh's own units. Castle, flag and chest have their base at y 0 and so stand
  // on their origin, while the character reaches from -1 to 0.8 around its own.
  const Case cases[] = {
      {MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1e-5f},
      {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.02f},
      {MeshKind::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0.02f},
      {MeshKind::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0.02f},
      {MeshKind::Character, {-0.36f, -1.0f, -0.26f}, {0.36f, 0.8f, 0.26f}, 0.03f},
      {MeshKind::Coin, {-0.5f, -0.5f, -0.06f}, {0.5f, 0.5f, 0.06f}, 0.02f},
      {MeshKind::Castle, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0.03f},
      {MeshKind::Flag, {-0.07f, 0.0f, -0.07f}, {1.05f, 3.0f, 0.07f}, 0.03f},
      {MeshKind::Chest, {-0.52f, 0.0f, -0.39f}, {0.52f, 0.75f, 0.36f}, 0.02f},
  };
  for (const Case& c : cases) {
    const MeshData m = MeshLibrary::build(c.kind);
    const std::string what(MeshLibrary::name(c.kind));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(m.boundsMin()[i], c.min[i], c.tolerance) << what << " axis " << i;
      EXPECT_NEAR(m.boundsMax()[i], c.max[i], c.tolerance) << what << " axis " << i;
    }
  }
  // Close up or far away, a character has the same size.
  for (MeshDetail d : {MeshDetail::Close, MeshDetail::Middle, MeshDetail::Distant}) {
    const MeshData m = MeshLibrary::build(MeshKind::Character, d);
    EXPECT_NEAR(m.boundsMin().y, -1.0f, 0.02f);
    EXPECT_NEAR(m.boundsMax().y, 0.8f, 0.02f);
    // Only the height is held equal at every detail. The distant character must be 0.44 to 0.54
    // wide and the other two 0.66 to 0.76.
    EXPECT_NEAR(m.boundsMax().x - m.boundsMin().x, d == MeshDetail::Distant ? 0.49f : 0.71f, 0.05f);
  }
  // The key and the burst are about one unit across.
  for (MeshKind k : {MeshKind::Key, MeshKind::Burst}) {
    const MeshData m = MeshLibrary::build(k);
    const Vec3 size = m.boundsMax() - m.boundsMin();
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), 1.0f, 0.1f) << MeshLibrary::name(k);
  }
}

// Comparing with the centre works only for convex shapes, where the centre lies behind every face.
// The other kinds are left out for that reason.
TEST(MeshLibrary, EveryTriangleOfAConvexShapeFacesOutwards) {
  for (MeshKind k : {MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder, MeshKind::Coin}) {
    const MeshData m = MeshLibrary::build(k);
    const std::string what(MeshLibrary::name(k));
    ASSERT_FALSE(m.indices.empty()) << what;
    // These checks come before the loop because it reads three indices at a time and looks up a
    // normal by the index of its position.
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
    const Vec3 centre = (m.boundsMin() + m.boundsMax()) * 0.5f;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.positions.size()) << what;
      const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
      // The cross product points to the side from which a, b, c run counterclockwise. For
      // (-.5,-.5,.5), (.5,-.5,.5), (.5,.5,.5) it is (0,0,1), and its dot product with the centroid
      // is 0.5, so it faces outwards. A triangle without area gives 0 and fails too.
      const Vec3 face = glm::cross(b - a, c - a);
      ASSERT_GT(glm::dot(face, (a + b + c) / 3.0f - centre), 0.0f) << what << " triangle " << i / 3;
      for (std::uint32_t v : {m.indices[i], m.indices[i + 1], m.indices[i + 2]})
        ASSERT_GT(glm::dot(m.normals[v], m.positions[v] - centre), 0.0f) << what << ": a normal points inwards";
    }
  }
}

}  // namespace
}  // namespace crowdrun
