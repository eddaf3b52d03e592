// the 3D view: every renderer of the scene drawn through the main camera with a light and
// distance fog, many objects of one shape in one instanced draw; particles and lines
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/mesh_library.h"
#include "desktop/scene_mark.h"
#include "desktop/view_frustum.h"
#include "platform/math.h"

namespace crowdrun {

class Scene;
class GameObject;
class ParticleField;

// A rectangle of the framebuffer in pixels, origin bottom-left (as OpenGL counts).
struct Viewport {
  int x = 0, y = 0, width = 720, height = 1280;
};

class SceneRenderer {
 public:
  struct Stats {
    int instances = 0;
    int drawCalls = 0;
    int culled = 0;  // shapes left out: wholly outside the view
  };
  // Fog starts this far from the camera and is total at kFogEnd.
  static constexpr float kFogStart = 70.0f;
  static constexpr float kFogEnd = 320.0f;
  // Characters nearer the camera than this (times their scale) are drawn smoother, those farther
  // than kMiddleCharacter with fewer triangles, and those farther than kDistantCharacter with
  // fewer still.
  static constexpr float kCloseCharacter = 9.0f;
  static constexpr float kMiddleCharacter = 18.0f;
  static constexpr float kDistantCharacter = 30.0f;
  static constexpr double kFlashSeconds = 0.25;  // a knocked-out character's white flash

  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles the shaders and uploads the meshes; needs a current OpenGL 3.3 context.
  bool init(std::string& error);
  // Clears the whole framebuffer to the camera's background and draws the scene into the
  // viewport: a software renderer clears all of it at once, but a part of it pixel by pixel, so
  // what lies beside the viewport is for the caller to paint. With no enabled camera only the
  // clear happens, in a dark grey. `shake` (game pixels) moves the camera sideways and up by what
  // shifts things that far away by that much on the screen. Only the pixels of `filled`, a part of
  // the viewport, are drawn (what something opaque will cover need not be); all of it by default.
  static constexpr float kShakeDistance = 12.0f;
  void draw(const Scene& scene, const ParticleField& particles, Viewport viewport, Vec2 shake = Vec2{0.0f},
            std::optional<Viewport> filled = std::nullopt);
  const Stats& stats() const { return stats_; }
  // A new scene: what was noted of the old one is not used.
  void forgetScene() { drawnOf_.clear(); }

  // The colour an object is drawn in: its material's colour (white without one) times its tint.
  static Colour objectColour(const Scene& scene, std::string_view material, Colour tint);

 private:
  struct Instance {
    glm::mat4 model;
    Colour colour;
  };
  struct LineVertex {
    Vec3 position;
    Colour colour;
  };
  struct Mesh {
    unsigned vao[2] = {0, 0};  // opaque and see-through instances
    unsigned instanceVbo[2] = {0, 0};
    unsigned vbo = 0, ebo = 0;
    int indexCount = 0;
    std::size_t capacity[2] = {0, 0};  // instances the buffers hold
    Vec3 centre{0.0f};                 // a sphere around the shape, in its own units
    float radius = 0.0f;
  };
  void drawInstances(Mesh& mesh, int pass, const std::vector<Instance>& instances);
  // A character knocked out flashes white for a moment, fading back to its colour.
  Colour knockOutFlash(const GameObject& o, bool down, Colour colour, double now);
  // The objects with a renderer or a line, in the scene's order: noted again whenever the scene
  // makes, destroys, shows or hides an object (components come with the objects they are made
  // with), not found among all of the scene's objects every frame.
  void findDrawn(const Scene& scene);
  // False when the mesh, placed by `model`, lies wholly outside the view.
  bool mayShow(const Mesh& mesh, const glm::mat4& model, const ViewFrustum& view) const;

  // A program lighting instanced shapes, and where its uniforms are.
  struct Lit {
    unsigned program = 0;
    int viewProj = -1, light = -1, camera = -1, fogColour = -1, fog = -1;
  };
  bool link(Lit& lit, const char* vertex, const char* fragment, std::string& error);

  bool ready_ = false;
  Lit litPixelFog_, litVertexFog_;
  unsigned lineProgram_ = 0;
  int lineViewProj_ = -1, lineCamera_ = -1, lineFogColour_ = -1, lineFog_ = -1;
  // One mesh per kind, then the close, the middle and the distant character.
  static constexpr std::size_t kDrawnMeshes = kMeshKinds + 3;
  static constexpr std::size_t kCloseCharacterMesh = kMeshKinds;
  static constexpr std::size_t kMiddleCharacterMesh = kMeshKinds + 1;
  static constexpr std::size_t kFarCharacterMesh = kMeshKinds + 2;
  static bool isCharacter(std::size_t mesh) {
    return mesh == static_cast<std::size_t>(MeshKind::Character) || mesh >= kCloseCharacterMesh;
  }
  std::array<Mesh, kDrawnMeshes> meshes_{};
  std::array<std::array<std::vector<Instance>, 2>, kDrawnMeshes> buckets_{};
  unsigned lineVao_ = 0, lineVbo_ = 0;
  std::vector<LineVertex> lineVertices_;
  struct Down {
    double since = 0.0;  // when it was knocked out
    bool seen = false;   // drawn in this frame
  };
  std::unordered_map<std::uint64_t, Down> downSince_;
  std::vector<const GameObject*> drawn_;
  SceneMark drawnOf_;  // the scene as it was when they were found
  Stats stats_;
};

}  // namespace crowdrun
