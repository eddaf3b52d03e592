// the shapes objects are drawn as, built in code: one mesh per kind a renderer can name
#include "desktop/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace crowdrun {

namespace {

// Builds each mesh on the CPU as positions, normals and triangle indices, from a few primitives
// that append to one MeshData. Round shapes go through a profile turned around the y axis, and
// every triangle passes one function that drops empty ones and fixes the winding from the normals,
// so the primitives need correct normals but not a careful corner order. The shape functions place
// primitives by hand-set sizes, and the library functions at the end map names to kinds and kinds
// to these builders. Each build makes a new mesh; nothing is cached here.
constexpr float kPi = std::numbers::pi_v<float>;

class Builder {
 public:
  // Keeps a reference, so the mesh must outlive the builder. Several primitives can share one mesh
  // because indices count from its start.
  explicit Builder(MeshData& m) : m_(m) {}

  // The normal may have any length except 0, which cannot be normalised. The returned index stays
  // valid, as vertices are only ever appended.
  std::uint32_t vertex(Vec3 p, Vec3 n) {
    m_.positions.push_back(p);
    m_.normals.push_back(glm::normalize(n));
    return static_cast<std::uint32_t>(m_.positions.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Wind every triangle outwards, as its vertex normals say.
    const Vec3 pa = m_.positions[a], pb = m_.positions[b], pc = m_.positions[c];
    const Vec3 face = glm::cross(pb - pa, pc - pa);
    // Callers rely on this: repeated rings and collapsed quads produce zero-area triangles that
    // must not reach the index list. Their vertices stay.
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate
    const Vec3 n = m_.normals[a] + m_.normals[b] + m_.normals[c];
    // The summed normals decide which side is outside; swapping two corners turns the face round
    // without touching the vertices.
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    m_.indices.insert(m_.indices.end(), {a, b, c});
  }
  // The corners go round the edge in order, either way. When one half collapses, the other is
  // still drawn.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // `half` holds half sizes. Each face gets its own four vertices, 24 in all, so that normals are
  // not shared across edges and the faces look flat.
  void box(Vec3 centre, Vec3 half) {
    for (int axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2) {
        Vec3 n{0.0f};
        n[axis] = static_cast<float>(sign);
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        std::uint32_t ids[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
          Vec3 p = centre;
          p[axis] += half[axis] * sign;
          p[u] += half[u] * corners[i][0];
          p[v] += half[v] * corners[i][1];
          ids[i] = vertex(p, n);
        }
        quad(ids[0], ids[1], ids[2], ids[3]);
      }
  }

  // A surface of revolution around the y axis through `centre`: `profile` gives (radius, y)
  // points from bottom to top, `normals` their (radial, y) normals. A radius of 0 is a pole.
  void lathe(Vec3 centre, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
    // `normals` needs an entry for each profile point, and two neighbouring points may not both be
    // poles, since a pole is joined to a full ring. Listing a point twice with different normals
    // makes a hard edge: the strip between the copies has no area and is dropped.
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::size_t r = 0; r < profile.size(); ++r) {
      std::vector<std::uint32_t> ring;
      // A pole is a single vertex, which is how the joining loop below tells it from a ring.
      const int count = profile[r].x <= 0.0f ? 1 : segments;
      for (int s = 0; s < count; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 dir{std::sin(a), 0.0f, std::cos(a)};
        const Vec3 p = centre + dir * profile[r].x + Vec3{0.0f, profile[r].y, 0.0f};
        const Vec3 n = dir * normals[r].x + Vec3{0.0f, normals[r].y, 0.0f};
        ring.push_back(vertex(p, glm::length(n) > 0.0f ? n : Vec3{0.0f, normals[r].y >= 0 ? 1.0f : -1.0f, 0.0f}));
      }
      rings.push_back(std::move(ring));
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
      const auto& lo = rings[r];
      const auto& hi = rings[r + 1];
      for (int s = 0; s < segments; ++s) {
        // The last segment joins back to the first, so no seam vertices are needed.
        const int t = (s + 1) % segments;
        if (lo.size() == 1)
          triangle(lo[0], hi[static_cast<std::size_t>(s)], hi[static_cast<std::size_t>(t)]);
        else if (hi.size() == 1)
          triangle(lo[static_cast<std::size_t>(s)], lo[static_cast<std::size_t>(t)], hi[0]);
        else
          quad(lo[static_cast<std::size_t>(s)], lo[static_cast<std::size_t>(t)], hi[static_cast<std::size_t>(t)],
               hi[static_cast<std::size_t>(s)]);
      }
    }
  }

  // A capsule standing along y: hemispheres of `radius` around a straight part `straight` long.
  void capsule(Vec3 centre, float radius, float straight, int segments, int capRings) {
    // The total height is `straight` plus twice the radius: 0.75 and 0.25 give 1.25. The equator
    // is listed by both caps, and the strip between the two copies forms the straight part.
    std::vector<Vec2> prof, nrm;
    for (int i = 0; i <= capRings; ++i) {  // bottom cap, pole first
      const float a = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(capRings);
      prof.push_back({radius * std::cos(a), -straight * 0.5f + radius * std::sin(a)});
      nrm.push_back({std::cos(a), std::sin(a)});
    }
    for (int i = 0; i <= capRings; ++i) {  // top cap, equator first
      const float a = kPi * 0.5f * static_cast<float>(i) / static_cast<float>(capRings);
      prof.push_back({radius * std::cos(a), straight * 0.5f + radius * std::sin(a)});
      nrm.push_back({std::cos(a), std::sin(a)});
    }
    // The cosine at a pole can come out a hair off 0; snapping it gives lathe a true pole instead
    // of a ring of nearly equal points.
    for (auto& p : prof)
      if (p.x < 1e-5f) p.x = 0.0f;
    lathe(centre, prof, nrm, segments);
  }

  // With no straight part the two equators coincide and their strip is dropped. `rings` is halved
  // per cap, so it must be at least 2, and an odd number loses one.
  void sphere(Vec3 centre, float radius, int segments, int rings) {
    capsule(centre, radius, 0.0f, segments, rings / 2);
  }

  // A closed cylinder (or cone, with a top radius of 0) standing along y.
  void cylinder(Vec3 centre, float bottomRadius, float topRadius, float height, int segments) {
    const float h = height * 0.5f;
    // The side normal tilts up as the shape narrows: radius 0.15 to 0 over height 0.16 gives a
    // slope of 0.94 and a normal of about (0.73, 0.68). The height must not be 0.
    const float slope = (bottomRadius - topRadius) / height;
    const Vec2 side = glm::normalize(Vec2{1.0f, slope});
    // The bottom rim appears twice, once facing down and once sideways, for a sharp edge.
    std::vector<Vec2> prof{{0.0f, -h}, {bottomRadius, -h}, {bottomRadius, -h}, {topRadius, h}};
    std::vector<Vec2> nrm{{0.0f, -1.0f}, {0.0f, -1.0f}, side, side};
    // A cone ends in its pole and has no top disc to close.
    if (topRadius > 0.0f) {
      prof.insert(prof.end(), {{topRadius, h}, {0.0f, h}});
      nrm.insert(nrm.end(), {{0.0f, 1.0f}, {0.0f, 1.0f}});
    }
    lathe(centre, prof, nrm, segments);
  }

  // A ring around the z axis (in the x-y plane).
  void torus(Vec3 centre, float major, float minor, int segments, int sides) {
    // Earlier parts may already be in the mesh, so the grid's indices start from here.
    const std::uint32_t first = static_cast<std::uint32_t>(m_.positions.size());
    for (int i = 0; i < segments; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const Vec3 dir{std::cos(a), std::sin(a), 0.0f};
      for (int j = 0; j < sides; ++j) {
        const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
        const Vec3 n = dir * std::cos(b) + Vec3{0.0f, 0.0f, std::sin(b)};
        vertex(centre + dir * major + n * minor, n);
      }
    }
    // Both indices wrap, which closes the ring and the tube without repeated vertices.
    auto at = [&](int i, int j) { return first + static_cast<std::uint32_t>((i % segments) * sides + (j % sides)); };
    for (int i = 0; i < segments; ++i)
      for (int j = 0; j < sides; ++j) quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  }

  // Appends `part` turned by `transform`.
  void add(const MeshData& part, const glm::mat4& transform) {
    const std::uint32_t base = static_cast<std::uint32_t>(m_.positions.size());
    // The inverse transpose keeps normals upright to their surfaces under uneven scaling; the
    // transform must be invertible. `part` must be another mesh, as this one grows while `part` is
    // read.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (std::size_t i = 0; i < part.positions.size(); ++i)
      vertex(Vec3(transform * Vec4(part.positions[i], 1.0f)), normalMatrix * part.normals[i]);
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
      triangle(base + part.indices[i], base + part.indices[i + 1], base + part.indices[i + 2]);
  }

  // A spike: a flat-shaded pyramid from the triangle a, b, c out to `tip`.
  void spike(Vec3 a, Vec3 b, Vec3 c, Vec3 tip) {
    const Vec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      const Vec3 p = corners[i], q = corners[(i + 1) % 3];
      Vec3 n = glm::cross(q - p, tip - p);
      // Outwards means away from the origin here, so a spike only comes out right in a mesh built
      // around the origin. Its base is left open.
      if (glm::dot(n, (p + q + tip) / 3.0f) < 0.0f) n = -n;
      triangle(vertex(p, n), vertex(q, n), vertex(tip, n));
    }
  }

 private:
  MeshData& m_;
};

// Crowds run to thousands and a software renderer pays for every triangle: the character is
// lean, with a smoother one for close-ups and leaner ones farther from the camera. Arms in, it is as
// wide as a crowd member's collider (0.35 across the middle), so members that touch look it.
MeshData character(MeshDetail detail) {
  MeshData m;
  Builder b(m);
  // The four levels come to 604, 136, 84 and 36 triangles, from close to distant.
  switch (detail) {
    case MeshDetail::Close:
      b.capsule({0.0f, 0.625f, 0.0f}, 0.25f, 0.75f, 14, 4);                                         // body, 0 .. 1.25
      b.sphere({0.0f, 1.54f, 0.0f}, 0.26f, 14, 10);                                                 // head, up to 1.8
      for (float side : {-1.0f, 1.0f}) b.capsule({0.295f * side, 0.88f, 0.0f}, 0.06f, 0.4f, 8, 2);  // arms
      break;
    case MeshDetail::Normal:
      b.capsule({0.0f, 0.625f, 0.0f}, 0.25f, 0.75f, 8, 2);
      b.sphere({0.0f, 1.54f, 0.0f}, 0.26f, 8, 4);
      for (float side : {-1.0f, 1.0f}) b.box({0.295f * side, 0.88f, 0.0f}, {0.06f, 0.27f, 0.07f});
      break;
    case MeshDetail::Middle:  // as wide as the normal one, arms and all, on fewer triangles
      b.capsule({0.0f, 0.625f, 0.0f}, 0.25f, 0.75f, 6, 1);
      b.sphere({0.0f, 1.54f, 0.0f}, 0.26f, 6, 4);
      for (float side : {-1.0f, 1.0f}) b.box({0.295f * side, 0.88f, 0.0f}, {0.06f, 0.27f, 0.07f});
      break;
    // Without arms the half width falls from 0.355 to the head's 0.26.
    case MeshDetail::Distant:
      b.capsule({0.0f, 0.625f, 0.0f}, 0.25f, 0.75f, 6, 1);
      b.sphere({0.0f, 1.54f, 0.0f}, 0.26f, 6, 2);
      break;
  }
  // The game's characters stand 1 above the ground, at the centre of a 2-tall capsule: the feet
  // go to the capsule's bottom.
  for (Vec3& p : m.positions) p.y -= 1.0f;
  return m;
}

// The cylinder stands along y, so a quarter turn about x makes the coin's flat faces look along z.
// It is 1 across and 0.12 thick.
MeshData coin() {
  MeshData disc;
  Builder(disc).cylinder({0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, 0.12f, 24);
  MeshData m;
  Builder(m).add(disc, glm::rotate(glm::mat4(1.0f), kPi * 0.5f, Vec3{1.0f, 0.0f, 0.0f}));
  return m;
}

// Bow and bits reach from -0.5 to 0.5 in x, so the key is one unit long before scaling.
MeshData key() {
  MeshData m;
  Builder b(m);
  b.torus({-0.32f, 0.0f, 0.0f}, 0.13f, 0.05f, 16, 6);   // bow
  b.box({0.08f, 0.0f, 0.0f}, {0.3f, 0.045f, 0.045f});   // shank
  b.box({0.36f, -0.08f, 0.0f}, {0.04f, 0.06f, 0.04f});  // bit
  b.box({0.46f, -0.1f, 0.0f}, {0.04f, 0.08f, 0.04f});
  return m;
}

// Stands on y 0 and faces -z, where the lock is. The lid overlaps the body by 0.01 and juts out on
// all sides, so no faces of the two coincide.
MeshData chest() {
  MeshData m;
  Builder b(m);
  b.box({0.0f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.35f});     // body
  b.box({0.0f, 0.62f, 0.0f}, {0.52f, 0.13f, 0.36f});    // lid
  b.box({0.0f, 0.48f, -0.37f}, {0.07f, 0.09f, 0.02f});  // lock
  return m;
}

// Stands on y 0 and is 1 tall at scale 1; the roofs widen the footprint to 0.53 either side of the
// centre.
MeshData castle() {
  MeshData m;
  Builder b(m);
  b.box({0.0f, 0.35f, 0.0f}, {0.38f, 0.35f, 0.38f});  // keep
  for (float x : {-0.38f, 0.38f})
    for (float z : {-0.38f, 0.38f}) {
      b.cylinder({x, 0.42f, z}, 0.12f, 0.12f, 0.84f, 10);  // towers
      b.cylinder({x, 0.92f, z}, 0.15f, 0.0f, 0.16f, 10);   // roofs, up to 1.0
    }
  for (int i = -1; i <= 1; ++i) {  // battlements
    const float t = 0.2f * static_cast<float>(i);
    // At 0.34 with a half size of 0.04 the blocks end flush with the keep's walls at 0.38, and
    // they rest on its top at 0.7.
    b.box({t, 0.74f, -0.34f}, {0.04f, 0.04f, 0.04f});
    b.box({t, 0.74f, 0.34f}, {0.04f, 0.04f, 0.04f});
    b.box({-0.34f, 0.74f, t}, {0.04f, 0.04f, 0.04f});
    b.box({0.34f, 0.74f, t}, {0.04f, 0.04f, 0.04f});
  }
  return m;
}

// The origin is at the pole's foot, and the cloth starts at the pole's surface, x 0.05, and flies
// towards +x.
MeshData flag() {
  MeshData m;
  Builder b(m);
  b.cylinder({0.0f, 1.45f, 0.0f}, 0.05f, 0.05f, 2.9f, 8);  // pole
  b.sphere({0.0f, 2.93f, 0.0f}, 0.07f, 8, 6);              // knob, up to 3
  b.box({0.55f, 2.55f, 0.0f}, {0.5f, 0.3f, 0.02f});        // cloth
  return m;
}

// One spike for each of the eight octants, standing on the faces of an octahedron of radius 0.2.
// The bases close up against each other, so the 24 side triangles are the whole surface.
MeshData burst() {
  MeshData m;
  Builder b(m);
  const float r = 0.2f;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        const Vec3 a{r * static_cast<float>(sx), 0.0f, 0.0f};
        const Vec3 c{0.0f, r * static_cast<float>(sy), 0.0f};
        const Vec3 d{0.0f, 0.0f, r * static_cast<float>(sz)};
        const Vec3 tip = Vec3{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)} * 0.5f;
        b.spike(a, c, d, tip);
      }
  return m;
}

}  // namespace

// A mesh without vertices gives the largest float here and the lowest from boundsMax, an
// inside-out box that callers can't use as a size.
Vec3 MeshData::boundsMin() const {
  Vec3 lo{std::numeric_limits<float>::max()};
  for (const Vec3& p : positions) lo = glm::min(lo, p);
  return lo;
}

Vec3 MeshData::boundsMax() const {
  Vec3 hi{std::numeric_limits<float>::lowest()};
  for (const Vec3& p : positions) hi = glm::max(hi, p);
  return hi;
}

// Searches through name(), so the spellings live in one place; an unknown or empty name becomes a
// box. The kinds must be numbered from 0 without gaps for the loop to reach them all.
MeshKind MeshLibrary::kindFor(std::string_view meshName) {
  for (int k = 0; k < kMeshKinds; ++k)
    if (name(static_cast<MeshKind>(k)) == meshName) return static_cast<MeshKind>(k);
  return MeshKind::Box;
}

// A new kind needs a case here and in build, or it is named and found as a box.
std::string_view MeshLibrary::name(MeshKind kind) {
  switch (kind) {
    case MeshKind::Character: return "character";
    case MeshKind::Box: return "box";
    case MeshKind::Sphere: return "sphere";
    case MeshKind::Capsule: return "capsule";
    case MeshKind::Cylinder: return "cylinder";
    case MeshKind::Coin: return "coin";
    case MeshKind::Key: return "key";
    case MeshKind::Chest: return "chest";
    case MeshKind::Castle: return "castle";
    case MeshKind::Flag: return "flag";
    case MeshKind::Burst: return "burst";
  }
  return "box";
}

// `detail` matters for the character only. Some cases fill `m` through the builder and others
// return a mesh of their own. Box and sphere are 1 tall, capsule and cylinder 2, all centred on
// the origin.
MeshData MeshLibrary::build(MeshKind kind, MeshDetail detail) {
  MeshData m;
  Builder b(m);
  switch (kind) {
    case MeshKind::Character: return character(detail);
    case MeshKind::Box: b.box(Vec3{0.0f}, Vec3{0.5f}); break;
    case MeshKind::Sphere: b.sphere(Vec3{0.0f}, 0.5f, 16, 12); break;
    case MeshKind::Capsule: b.capsule(Vec3{0.0f}, 0.5f, 1.0f, 16, 4); break;
    case MeshKind::Cylinder: b.cylinder(Vec3{0.0f}, 0.5f, 0.5f, 2.0f, 20); break;
    case MeshKind::Coin: return coin();
    case MeshKind::Key: return key();
    case MeshKind::Chest: return chest();
    case MeshKind::Castle: return castle();
    case MeshKind::Flag: return flag();
    case MeshKind::Burst: return burst();
  }
  return m;
}

}  // namespace crowdrun
