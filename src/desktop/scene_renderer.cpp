// the 3D view: every renderer of the scene drawn through the main camera with a light and
// distance fog, many objects of one shape in one instanced draw; particles and lines
#include "desktop/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "desktop/gl_program.h"
#include "desktop/particle_field.h"
#include "platform/scene.h"

namespace crowdrun {

namespace {

// Lit per vertex: a software renderer's cost goes with what each triangle carries to its pixels,
// and smooth low-poly shapes look the same lit this way. With FOG_PER_VERTEX the fog is worked out
// per vertex too: characters are small next to the fog's depth, and many, which leaves their pixels
// one colour to blend between the corners. Each program's source is this after its own header.
const char* kLitVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColour;
uniform mat4 uViewProj;
uniform vec3 uLight;
uniform vec3 uCamera;
out vec4 vColour;
#ifdef FOG_PER_VERTEX
uniform vec3 uFogColour;
uniform vec2 uFog;
#else
out float vDistance;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  mat3 m = mat3(aModel);
  // The inverse-transpose of rotation times scale, without inverting a matrix per vertex.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
  float diffuse = max(dot(n, uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 lit = aColour.rgb * (0.5 + 0.15 * sky + 0.45 * diffuse);
  float dist = length(uCamera - world.xyz);
#ifdef FOG_PER_VERTEX
  float f = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  vColour = vec4(mix(lit, uFogColour, f), aColour.a);
#else
  vColour = vec4(lit, aColour.a);
  vDistance = dist;
#endif
  gl_Position = uViewProj * world;
}
)";
// GLSL wants its version line before any other, so the shared body holds neither that line nor the
// define; each header puts its own in front of it.
const std::string kLitVertex = std::string("#version 330 core\n") + kLitVertexBody;
const std::string kLitFoggedVertex = std::string("#version 330 core\n#define FOG_PER_VERTEX\n") + kLitVertexBody;

// The fog is already mixed into vColour at the corners. This stage takes no vDistance, since the
// vertex source writes none under FOG_PER_VERTEX and an input nobody writes would not link.
const char* kLitFoggedFragment = R"(#version 330 core
in vec4 vColour;
out vec4 oColour;
void main() {
  oColour = vColour;
}
)";

// Fog per pixel: the ground is one long box, and fog between its far and near corners would
// wash out the road at the camera's feet.
const char* kLitFragment = R"(#version 330 core
in vec4 vColour;
in float vDistance;
uniform vec3 uFogColour;
uniform vec2 uFog;
out vec4 oColour;
void main() {
  float f = clamp((vDistance - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  oColour = vec4(mix(vColour.rgb, uFogColour, f), vColour.a);
}
)";

// Line corners arrive in world space, so there is no model matrix; the position goes on to the
// fragment stage, which measures the fog from it.
const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColour;
void main() {
  vWorld = aPosition;
  vColour = aColour;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Distance is measured from each pixel's own world position, not blended between the ends. A line
// passing right by the camera with both ends 100 away would otherwise be fogged by (100 - 70) /
// 250 = 0.12 along its whole length, even where it is close.
const char* kLineFragment = R"(#version 330 core
in vec3 vWorld;
in vec4 vColour;
uniform vec3 uCamera;
uniform vec3 uFogColour;
uniform vec2 uFog;
out vec4 oColour;
void main() {
  float f = clamp((length(vWorld - uCamera) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  oColour = vec4(mix(vColour.rgb, uFogColour, f), vColour.a);
}
)";

// A sphere around a shape's vertices, in its own units.
void boundingSphere(const MeshData& data, Vec3& centre, float& radius) {
  // The centre is the middle of the bounding box and the radius reaches the farthest vertex, so
  // all vertices lie inside. A box from -0.5 to 0.5 on each axis gives centre 0 and radius about
  // 0.87.
  centre = (data.boundsMin() + data.boundsMax()) * 0.5f;
  radius = 0.0f;
  for (const Vec3& p : data.positions) radius = std::max(radius, glm::length(p - centre));
}

// Applied right to left: scale, then rotation, then position. Column 3 is therefore the place in
// the world, and the lengths of columns 0 to 2 are the scales, which the culling and the choice of
// character detail read back.
glm::mat4 modelMatrix(const GameObject& o) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), o.position());
  m *= glm::mat4_cast(o.rotation());
  return glm::scale(m, o.lossyScale());
}

// What a character's animation parameters say about its pose, read in one pass over them (the
// first of a name counts, as the animator's own look-ups have it).
struct Acting {
  // When false, pose() leaves the mesh as built. The other fields are filled in regardless, so a
  // character whose animator is disabled can still count as down and flash.
  bool animated = false;  // an enabled animator
  bool dead = false, knocked = false, fight = false;
  int dance = 0;
  float speed = 0.0f;
  bool down() const { return dead || knocked; }
};

// Without an Animator the defaults come back: not animated, not down. A parameter of an unexpected
// kind reads as false or 0, and still uses up its name.
Acting acting(const GameObject& o) {
  Acting act;
  const Animator* a = o.get<Animator>();
  if (!a) return act;
  act.animated = a->enabled;
  using Kind = Animator::Kind;
  // These record which names have been met, not their values: a first "dead" that is false must
  // still keep a later "dead" from being read.
  bool dead = false, knocked = false, fight = false, dance = false, speed = false;
  // The exchange returns the old flag while setting it, so this is true once per name. It stands
  // after the name test so that only a matching name sets its flag.
  auto first = [](bool& seen) { return !std::exchange(seen, true); };
  // Names as views: most differ in length, which settles it without comparing letters.
  using namespace std::string_view_literals;
  for (const Animator::Param& p : a->params) {
    const std::string_view name = p.name;
    if (name == "dead"sv && first(dead))
      act.dead = p.kind == Kind::Bool && p.b;
    else if (name == "knocked"sv && first(knocked))
      act.knocked = p.kind == Kind::Bool && p.b;
    else if (name == "fight"sv && first(fight))
      act.fight = p.kind == Kind::Bool && p.b;
    else if (name == "whichdance"sv && first(dance))
      act.dance = p.kind == Kind::Int ? p.i : 0;
    else if (name == "MoveSpeed"sv && first(speed))
      act.speed = p.kind == Kind::Float ? p.f : 0.0f;
  }
  return act;
}

// A character's pose from its animation parameters, in its mesh's units (the feet at y = -1):
// dancers bounce and twist, runners bob and lean in, fighters lean in further, the knocked-out
// lie on their backs. `seconds` is real time, so dancers behind a frozen panel dance on.
glm::mat4 pose(const GameObject& o, const Acting& act, double seconds) {
  // The tests below run by priority: dead, knocked, dancing, fighting, running. A dead dancer lies
  // still, and a fighter who is moving fights.
  if (!act.animated) return glm::mat4(1.0f);
  // A crowd with equal parameters would move in step, so each gets an offset in radians from bits
  // 4 to 11 of its address. An address ending in 0x120 gives 18 * 0.37 = 6.66. The offset holds
  // for as long as the object stays where it is.
  const float phase = static_cast<float>(reinterpret_cast<std::uintptr_t>(&o) >> 4 & 0xff) * 0.37f;
  // The remainder is taken in double before narrowing: a float holding a million seconds moves in
  // steps of 0.0625, too coarse for these sines, while below 3600 the steps are under a
  // millisecond.
  const float t = static_cast<float>(std::fmod(seconds, 3600.0));
  const Vec3 feet{0.0f, -1.0f, 0.0f};
  // Moves the feet to the origin, turns, and moves back, so the feet stay planted while the body
  // tips. About x, a positive angle leans towards +z and a negative one tips backwards.
  auto aboutFeet = [&feet](float degrees, Vec3 axis) {
    return glm::translate(glm::mat4(1.0f), feet) * glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis) *
           glm::translate(glm::mat4(1.0f), -feet);
  };
  if (act.dead) return aboutFeet(-82.0f, Vec3{1.0f, 0.0f, 0.0f});
  if (act.knocked) return aboutFeet(-70.0f, Vec3{1.0f, 0.0f, 0.0f});
  if (const int dance = act.dance; dance > 0) {
    // Dance n sways at 1.3 + 0.08n cycles a second, so dance 1 makes 1.38. Taking the absolute
    // sine gives two hops per cycle, and the twist below runs at half the rate.
    const float w = 6.2832f * (1.3f + 0.08f * static_cast<float>(dance));
    const float hop = 0.28f * std::fabs(std::sin(w * t + phase));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3{0.0f, hop, 0.0f});
    m *= glm::rotate(glm::mat4(1.0f), glm::radians(35.0f * std::sin(0.5f * w * t + phase)), Vec3{0.0f, 1.0f, 0.0f});
    return m * aboutFeet(12.0f * std::sin(w * t + phase), Vec3{0.0f, 0.0f, 1.0f});
  }
  const float speed = act.speed;
  if (act.fight) {
    // The jab runs from -1 to 1, so the lean swings between 8 and 20 degrees while the body slides
    // 0.08 either way.
    const float jab = std::sin(18.0f * t + phase);
    return glm::translate(glm::mat4(1.0f), Vec3{0.0f, 0.0f, 0.08f * jab}) *
           aboutFeet(14.0f + 6.0f * jab, Vec3{1.0f, 0.0f, 0.0f});
  }
  // Below this speed a character counts as standing. The absolute sine keeps the bob from going
  // below the ground.
  if (speed >= 0.5f) {
    const float bob = 0.09f * std::fabs(std::sin(13.0f * t + phase));
    return glm::translate(glm::mat4(1.0f), Vec3{0.0f, bob, 0.0f}) * aboutFeet(9.0f, Vec3{1.0f, 0.0f, 0.0f});
  }
  return glm::mat4(1.0f);
}

// A steady clock does not jump when the system time is set, which would stretch or skip a flash.
// Its starting point means nothing; flashes use differences only.
double realSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The product is taken per channel, alpha included, so an alpha of 0 in either the material or the
// tint makes the object invisible and draw() skips it.
Colour SceneRenderer::objectColour(const Scene& scene, std::string_view material, Colour tint) {
  const Colour base = material.empty() ? Colour{1.0f} : scene.materialColour(material);
  return base * tint;
}

// Without a completed init() no OpenGL call is made, so an unused renderer can go without a
// context. After one, the context must still be current here.
SceneRenderer::~SceneRenderer() {
  if (!ready_) return;
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(2, m.vao);
    glDeleteBuffers(2, m.instanceVbo);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteVertexArrays(1, &lineVao_);
  glDeleteBuffers(1, &lineVbo_);
  glDeleteProgram(litPixelFog_.program);
  glDeleteProgram(litVertexFog_.program);
  glDeleteProgram(lineProgram_);
}

// Locations stay fixed once a program is linked, so they are looked up once. The names must match
// the shader sources: an unknown one yields -1, and OpenGL silently ignores values set there.
bool SceneRenderer::link(Lit& lit, const char* vertex, const char* fragment, std::string& error) {
  lit.program = linkProgram(vertex, fragment, "scene", error);
  if (!lit.program) return false;
  lit.viewProj = glGetUniformLocation(lit.program, "uViewProj");
  lit.light = glGetUniformLocation(lit.program, "uLight");
  lit.camera = glGetUniformLocation(lit.program, "uCamera");
  lit.fogColour = glGetUniformLocation(lit.program, "uFogColour");
  lit.fog = glGetUniformLocation(lit.program, "uFog");
  return true;
}

// Stops at the first failure with ready_ still false, which leaves draw() clearing the screen and
// nothing more.
bool SceneRenderer::init(std::string& error) {
  if (!link(litPixelFog_, kLitVertex.c_str(), kLitFragment, error)) return false;
  if (!link(litVertexFog_, kLitFoggedVertex.c_str(), kLitFoggedFragment, error)) return false;
  lineProgram_ = linkProgram(kLineVertex, kLineFragment, "scene", error);
  if (!lineProgram_) return false;
  lineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");
  lineCamera_ = glGetUniformLocation(lineProgram_, "uCamera");
  lineFogColour_ = glGetUniformLocation(lineProgram_, "uFogColour");
  lineFog_ = glGetUniformLocation(lineProgram_, "uFog");

  for (std::size_t k = 0; k < kDrawnMeshes; ++k) {
    // Slots below kMeshKinds are the MeshKind values themselves, so a kind serves directly as an
    // index into meshes_ and buckets_. The three extra levels of the character follow them.
    const MeshData data = k == kCloseCharacterMesh    ? MeshLibrary::build(MeshKind::Character, MeshDetail::Close)
                          : k == kMiddleCharacterMesh ? MeshLibrary::build(MeshKind::Character, MeshDetail::Middle)
                          : k == kFarCharacterMesh    ? MeshLibrary::build(MeshKind::Character, MeshDetail::Distant)
                                                      : MeshLibrary::build(static_cast<MeshKind>(k));
    Mesh& m = meshes_[k];
    boundingSphere(data, m.centre, m.radius);
    std::vector<float> interleaved;
    // Six floats a vertex, position then normal, matching the stride and offsets given to
    // attributes 0 and 1. The shape must bring one normal per position.
    interleaved.reserve(data.positions.size() * 6);
    for (std::size_t i = 0; i < data.positions.size(); ++i) {
      const Vec3 p = data.positions[i], n = data.normals[i];
      interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    m.indexCount = static_cast<int>(data.indices.size());
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    // A vertex array remembers which buffer each attribute reads, so solid and see-through
    // instances get one each with its own instance buffer. Both share the shape's vertices and
    // indices.
    glGenVertexArrays(2, m.vao);
    glGenBuffers(2, m.instanceVbo);
    for (int pass = 0; pass < 2; ++pass) {
      glBindVertexArray(m.vao[pass]);
      // The index buffer binding belongs to the vertex array, so it is made again for the second
      // one; the indices themselves need uploading only once.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
      if (pass == 0)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
      // glVertexAttribPointer takes the buffer bound at the time of the call. The shape's buffer
      // must be bound for attributes 0 and 1, and the instance buffer for those from 2 on.
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
      glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo[pass]);
      // A mat4 attribute takes four locations, one per column: 2 to 5, at 0, 16, 32 and 48 bytes
      // into the model. That is why the colour sits at 6. The divisor of 1 steps them per instance
      // instead of per vertex.
      for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(static_cast<GLuint>(2 + c));
        glVertexAttribPointer(
            static_cast<GLuint>(2 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(offsetof(Instance, model) + sizeof(Vec4) * static_cast<std::size_t>(c)));
        glVertexAttribDivisor(static_cast<GLuint>(2 + c), 1);
      }
      glEnableVertexAttribArray(6);
      glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(offsetof(Instance, colour)));
      glVertexAttribDivisor(6, 1);
    }
  }

  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<void*>(offsetof(LineVertex, colour)));
  glBindVertexArray(0);
  // OpenGL holds an error until asked, so one question here covers the calls above.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  // Set last: draw() and the destructor take it to mean that every program and buffer exists.
  ready_ = true;
  return true;
}

// Must be called each frame for each character drawn. One that is up returns before touching its
// entry, so the sweep in draw() drops the entry and the next knock-out flashes anew.
Colour SceneRenderer::knockOutFlash(const GameObject& o, bool down, Colour colour, double now) {
  if (!down) return colour;
  // try_emplace leaves an existing entry alone, so the time stays that of the first frame in which
  // the character was down.
  Down& d = downSince_.try_emplace(o.id(), Down{now, false}).first->second;
  d.seen = true;
  const double since = d.since;
  // Falls from 1 to 0 over kFlashSeconds. After 0.1 s it is 0.6, which mixes in 0.85 * 0.6 = 0.51
  // of white; alpha is kept, so the flash never moves a character to the other pass.
  const float left = 1.0f - static_cast<float>((now - since) / kFlashSeconds);
  if (left <= 0.0f) return colour;
  return Colour{glm::mix(Vec3(colour), Vec3{1.0f}, 0.85f * left), colour.w};
}

// drawn_ holds bare pointers that are good only while the mark matches, so this has to run before
// the list is walked. Whether a component is enabled is left to draw(), which tests it every
// frame.
void SceneRenderer::findDrawn(const Scene& scene) {
  if (drawnOf_.same(scene)) return;
  drawnOf_.take(scene);
  drawn_.clear();
  // Only the active: one shown later counts as a change, and so does one destroyed while shown.
  for (const auto& o : scene.objects())
    if (o->activeInHierarchy() && (o->get<Renderer>() || o->get<LineRenderer>())) drawn_.push_back(o.get());
}

bool SceneRenderer::mayShow(const Mesh& mesh, const glm::mat4& model, const ViewFrustum& view) const {
  // The largest of the three axis scales counts, since a smaller one would cut a stretched shape
  // short: radius 0.5 under scales 1, 2, 1 is tested as 1.
  const float scale = std::max({glm::length(Vec3{model[0]}), glm::length(Vec3{model[1]}), glm::length(Vec3{model[2]})});
  return view.reaches(Vec3{model * Vec4{mesh.centre, 1.0f}}, mesh.radius * scale);
}

// The caller has the right program in use and the blending and depth state for `pass` already set.
void SceneRenderer::drawInstances(Mesh& mesh, int pass, const std::vector<Instance>& instances) {
  if (instances.empty()) return;
  glBindVertexArray(mesh.vao[pass]);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.instanceVbo[pass]);
  // The store only grows: a new one every frame costs a software driver fresh pages each time.
  if (instances.size() > mesh.capacity[pass]) {
    // Half as much again leaves room to grow: 100 instances reserve 150, and 10 reserve the
    // minimum of 64. Passing no data only reserves the store, whose old contents are lost; the
    // upload below fills what is needed.
    mesh.capacity[pass] = std::max<std::size_t>(instances.size() + instances.size() / 2, 64);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.capacity[pass] * sizeof(Instance)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  // Only this frame's instances are written. Older ones may remain behind them, but the draw below
  // is given the count and does not reach them.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data());
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(instances.size()));
  ++stats_.drawCalls;
  stats_.instances += static_cast<int>(instances.size());
}

void SceneRenderer::draw(const Scene& scene, const ParticleField& particles, Viewport vp, Vec2 shake,
                         std::optional<Viewport> filled) {
  stats_ = {};
  const GameObject* camObject = scene.mainCamera();
  const Camera* cam = camObject ? camObject->get<Camera>() : nullptr;
  const Colour sky = cam ? cam->background : Colour{0.12f, 0.12f, 0.14f, 1.0f};
  // glClear obeys both the scissor and the depth mask, so the first is switched off and the second
  // on before clearing.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(sky.x, sky.y, sky.z, 1.0f);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The overlap of the two rectangles. With the viewport at x 0, width 720, and `filled` at x 600,
  // width 300, it starts at 600 and is 120 wide. Rectangles that don't meet give a size of zero or
  // less, caught below.
  Viewport fill = vp;
  if (filled) {
    fill.x = std::max(vp.x, filled->x);
    fill.y = std::max(vp.y, filled->y);
    fill.width = std::min(vp.x + vp.width, filled->x + filled->width) - fill.x;
    fill.height = std::min(vp.y + vp.height, filled->y + filled->height) - fill.y;
  }
  // Comes after the clear, so the frame is blank rather than stale. It also keeps a zero height
  // out of the aspect ratio and negative sizes out of glScissor.
  if (!ready_ || !cam || vp.width <= 0 || vp.height <= 0 || fill.width <= 0 || fill.height <= 0) return;
  // The projection keeps to the whole viewport and only the scissor follows `fill`; a smaller
  // viewport would squeeze the picture instead of cutting it.
  glViewport(vp.x, vp.y, vp.width, vp.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(fill.x, fill.y, fill.width, fill.height);

  // The world is left-handed (+z forward); OpenGL's eye space looks down -z. Mirroring z in the
  // view keeps x to the right and y up, and turns outward-wound triangles clockwise on screen.
  const float fov = glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f));
  // The height seen at kShakeDistance, divided by the game's 1280 pixels. With a 60 degree view
  // that is 13.86 / 1280, about 0.0108, so a shake of 10 pixels moves the camera by 0.108.
  const float worldPerPixel = 2.0f * kShakeDistance * std::tan(fov * 0.5f) / 1280.0f;
  const Vec3 eye = camObject->position() + (camObject->right() * shake.x + camObject->up() * shake.y) * worldPerPixel;
  // Built from position and rotation alone, so a scale on the camera object does not distort the
  // view.
  glm::mat4 camWorld = glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(camObject->rotation());
  const glm::mat4 view = glm::scale(glm::mat4(1.0f), Vec3{1.0f, 1.0f, -1.0f}) * glm::inverse(camWorld);
  const float aspect = static_cast<float>(vp.width) / static_cast<float>(vp.height);
  // A perspective needs a near plane above 0 and a far one beyond it, or it divides by zero. Clips
  // of 0 and 0 become 0.01 and 0.11.
  const float nearClip = std::max(cam->nearClip, 0.01f);
  const float farClip = std::max(cam->farClip, nearClip + 0.1f);
  const glm::mat4 proj = glm::perspective(fov, aspect, nearClip, farClip);
  const glm::mat4 viewProj = proj * view;
  // Points from the surface towards the light, and has length 1 because the shader takes its dot
  // product with the normal as a cosine.
  const Vec3 light = glm::normalize(Vec3{-0.35f, 0.85f, -0.4f});
  // A far plane nearer than kFogEnd pulls the fog in with it, so things fade out before being cut
  // off. With a far clip of 200, something 135 away is fogged by 65 / 130 = 0.5.
  const Vec2 fog{kFogStart, std::min(kFogEnd, farClip)};

  // Clearing keeps the memory of each bucket, so a steady scene fills them without allocating
  // again.
  for (auto& kind : buckets_)
    for (auto& pass : kind) pass.clear();
  lineVertices_.clear();
  const Vec3 toEyeFallback{0.0f, 1.0f, 0.0f};
  const double now = realSeconds();
  const ViewFrustum seen(viewProj);
  findDrawn(scene);
  for (const GameObject* o : drawn_) {
    if (!o->activeInHierarchy()) continue;
    if (const Renderer* r = o->get<Renderer>(); r && r->enabled) {
      const Colour c = objectColour(scene, r->material, r->tint);
      // Skipped before its knock-out is noted: a character that is down but fully transparent
      // loses its entry in downSince_, and flashes again if it reappears still down.
      if (c.w <= 0.0f) continue;
      const MeshKind kind = MeshLibrary::kindFor(r->mesh);
      glm::mat4 model = modelMatrix(*o);
      Colour shown = c;
      std::size_t slot = static_cast<std::size_t>(kind);
      if (kind == MeshKind::Character) {
        const Acting act = acting(*o);
        // Multiplied on the right, the pose acts in the mesh's own units, before the object's
        // scale, rotation and position.
        model *= pose(*o, act, now);
        shown = knockOutFlash(*o, act.down(), c, now);
        const Vec3 at{model[3]};
        // The length of the y axis is the character's scale; the floor avoids dividing by zero
        // when it is flattened.
        const float height = std::max(glm::length(Vec3{model[1]}), 1e-3f);
        // Distance counted in the character's own scale, as bigger ones show their corners from
        // farther off. At 30 units, scale 2 gives 15 and the ordinary mesh, while scale 1 gives
        // 30, not beyond kDistantCharacter, and so the middle one.
        const float away = glm::length(at - eye) / height;
        if (away < kCloseCharacter)
          slot = kCloseCharacterMesh;
        else if (away > kDistantCharacter)
          slot = kFarCharacterMesh;
        else if (away > kMiddleCharacter)
          slot = kMiddleCharacterMesh;
      }
      // Tested with the sphere of the mesh chosen and the posed matrix. Bucket 1 takes whatever is
      // not quite opaque, to be blended later.
      if (mayShow(meshes_[slot], model, seen))
        buckets_[slot][c.w < 0.999f ? 1 : 0].push_back({model, shown});
      else
        ++stats_.culled;
    }
    // Separate from the branch above, so one object can show both a shape and a line. Lines are
    // not tested against the view.
    if (const LineRenderer* l = o->get<LineRenderer>(); l && l->enabled && l->points.size() >= 2) {
      // A floor on the width keeps a line of width 0 from collapsing to nothing; half goes to
      // either side.
      const float half = std::max(l->width, 0.005f) * 0.5f;
      // Each pair of neighbouring points makes its own quad of six vertices, so 3 points give 12.
      for (std::size_t i = 0; i + 1 < l->points.size(); ++i) {
        const Vec3 a = l->points[i], b = l->points[i + 1];
        const Vec3 along = b - a;
        // Two points in one place have no direction to widen across.
        if (glm::dot(along, along) < 1e-12f) continue;
        Vec3 toEye = eye - (a + b) * 0.5f;
        // At right angles to both the segment and the way to the eye, so the quad turns its flat
        // side to the camera.
        Vec3 side = glm::cross(along, toEye);
        // A segment pointing straight at the eye makes the cross product vanish. World up stands
        // in, and for a vertical segment, where that fails too, the x axis; normalising a zero
        // vector would give no valid corners.
        if (glm::dot(side, side) < 1e-12f) side = glm::cross(along, toEyeFallback);
        if (glm::dot(side, side) < 1e-12f) side = Vec3{1.0f, 0.0f, 0.0f};
        side = glm::normalize(side) * half;
        const LineVertex q[4] = {
            {a - side, l->colour}, {a + side, l->colour}, {b + side, l->colour}, {b - side, l->colour}};
        lineVertices_.insert(lineVertices_.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
      }
    }
  }
  const std::size_t boxes = static_cast<std::size_t>(MeshKind::Box);
  // Particles are boxes and join the scene's own in one bucket, adding instances rather than draw
  // calls.
  auto& confetti = buckets_[boxes];
  for (const Particle& p : particles.particles()) {
    const float s = p.drawnSize();
    if (s <= 0.0f) continue;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position);
    m = glm::rotate(m, glm::radians(p.angle()), p.spinAxis);
    m = glm::scale(m, Vec3{s});
    if (mayShow(meshes_[boxes], m, seen))
      confetti[p.colour.w < 0.999f ? 1 : 0].push_back({m, p.colour});
    else
      ++stats_.culled;
  }

  // Those no longer drawn (gone, or up again in a new scene) start afresh.
  for (auto it = downSince_.begin(); it != downSince_.end();)
    it = std::exchange(it->second.seen, false) ? std::next(it) : downSince_.erase(it);

  // Near things first: what they hide then fails the depth test before it costs any shading. The
  // crowd goes first, nearest level first, and the ground it stands on after it.
  for (auto& kind : buckets_) {
    // Only the solid bucket is sorted; see-through instances stay in the order they were gathered.
    // Squared distances sort the same as true ones and save the roots.
    auto& solid = kind[0];
    std::sort(solid.begin(), solid.end(), [&eye](const Instance& a, const Instance& b) {
      const Vec3 da = Vec3{a.model[3]} - eye, db = Vec3{b.model[3]} - eye;
      return glm::dot(da, da) < glm::dot(db, db);
    });
  }
  std::array<std::size_t, kDrawnMeshes> order{kCloseCharacterMesh, static_cast<std::size_t>(MeshKind::Character),
                                              kMiddleCharacterMesh, kFarCharacterMesh};
  // Starting at 1 counts on Character being kind 0, already placed above. The four character slots
  // and the remaining kMeshKinds - 1 fill the array exactly.
  for (std::size_t k = 1, n = 4; k < static_cast<std::size_t>(kMeshKinds); ++k) order[n++] = k;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  // Uniform values belong to the program in use, so each of the two needs its own set. The fog
  // takes the background's colour, so distant things melt into it.
  for (const Lit* lit : {&litVertexFog_, &litPixelFog_}) {
    glUseProgram(lit->program);
    glUniformMatrix4fv(lit->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lit->light, 1, glm::value_ptr(light));
    glUniform3fv(lit->camera, 1, glm::value_ptr(eye));
    glUniform3f(lit->fogColour, sky.x, sky.y, sky.z);
    glUniform2fv(lit->fog, 1, glm::value_ptr(fog));
  }
  // Characters with their fog per vertex, the rest per pixel; solid things first, then see-through
  // ones, blended, not hiding each other.
  for (int pass = 0; pass < 2; ++pass) {
    // Depth is still tested, so solid things hide see-through ones behind them, but no longer
    // written.
    if (pass == 1) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    // The order keeps the character slots together at the front, so a pass switches program at
    // most once between characters and the rest.
    const Lit* inUse = nullptr;
    for (std::size_t k : order) {
      if (buckets_[k][pass].empty()) continue;
      const Lit* want = isCharacter(k) ? &litVertexFog_ : &litPixelFog_;
      if (want != inUse) glUseProgram((inUse = want)->program);
      drawInstances(meshes_[k], pass, buckets_[k][pass]);
    }
  }

  if (!lineVertices_.empty()) {
    // Which way a quad is wound depends on how its line runs past the eye, so culling would drop
    // some. Blending on and depth writes off carry over from the second pass, letting line colours
    // be see-through.
    glDisable(GL_CULL_FACE);
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lineCamera_, 1, glm::value_ptr(eye));
    glUniform3f(lineFogColour_, sky.x, sky.y, sky.z);
    glUniform2fv(lineFog_, 1, glm::value_ptr(fog));
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    // Hands over a whole new store each frame, so no capacity has to be tracked as it is for
    // instances.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices_.size() * sizeof(LineVertex)),
                 lineVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices_.size()));
    ++stats_.drawCalls;
  }

  // Puts back the state changed above, so that whatever draws next is not masked, culled or cut to
  // this view's rectangle.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace crowdrun
