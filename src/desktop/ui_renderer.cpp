// the interface's triangles drawn through OpenGL: letters and pictures from the font atlas with a
// program that samples it, large flat shapes with one that does not
#include "desktop/ui_renderer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include <epoxy/gl.h>

#include "desktop/gl_program.h"

namespace crowdrun {

namespace {

// Splits the triangles of each ImGui draw command into stretches and draws a stretch either with
// the program that samples the atlas or with the one that passes the vertex colour through. init
// links both programs and records one vertex layout for them; draw then sets the OpenGL state with
// setUp, uploads the lists one at a time into shared buffers and asks spans how a command divides.
// Until init has succeeded, draw returns without an OpenGL call. spans reads only the lists, so it
// needs no context.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 UV;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
  Frag_UV = UV;
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// The inputs carry the names of kVertex's outputs, which is how the two stages are matched when
// linked.
const char* kTextured = R"(#version 330 core
uniform sampler2D Texture;
in vec2 Frag_UV;
in vec4 Frag_Color;
out vec4 Out_Color;
void main() {
  Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

// A software renderer pays for every texel it fetches; the white one changes nothing.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec2 Position;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec4 Frag_Color;
void main() {
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// With no Texture uniform here, its location is -1 and setUp leaves it alone.
const char* kFlat = R"(#version 330 core
in vec4 Frag_Color;
out vec4 Out_Color;
void main() {
  Out_Color = Frag_Color;
}
)";

}  // namespace

// These deletes are OpenGL calls, so the context used by init must still be current. A renderer
// that never became ready makes none of them.
UiRenderer::~UiRenderer() {
  if (!ready_) return;
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ebo_);
  glDeleteProgram(textured_.id);
  glDeleteProgram(flat_.id);
}

bool UiRenderer::init(std::string& error) {
  // Naming std::tuple in the first entry fixes the type that the second entry's braces are
  // converted to.
  for (auto [program, vertex, fragment] : {std::tuple{&textured_, kVertex, kTextured}, {&flat_, kFlatVertex, kFlat}}) {
    program->id = linkProgram(vertex, fragment, "interface", error);
    if (!program->id) return false;
    program->projection = glGetUniformLocation(program->id, "ProjMtx");
    program->texture = glGetUniformLocation(program->id, "Texture");
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array remembers the element buffer bound to it, but the array buffer only through
  // the attribute pointers set below, so both are bound first.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  // The flat program declares no location 1 and ignores this attribute, which lets one vertex
  // array serve both programs.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the four colour bytes to 0..1, so 255 arrives in the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  // Unbound now, so that an element buffer bound by later code is not recorded in this vertex
  // array.
  glBindVertexArray(0);
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up the interface's drawing";
    return false;
  }
  ready_ = true;
  return true;
}

// Allocates a new vector per call; draw uses the other overload to reuse the memory of spans_.
std::vector<UiRenderer::Span> UiRenderer::spans(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv,
                                                float leastFlatArea) {
  std::vector<Span> out;
  spans(list, cmd, whiteUv, leastFlatArea, out);
  return out;
}

// The spans cover the command's whole triangles in their original order, which blending depends
// on. With a least area of 4096, flat triangles of 3000 and 3000, a textured one and a flat one of
// 100 give {0, 6, flat} and {6, 6, not flat}: the last is too small and joins its neighbour.
void UiRenderer::spans(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv, float leastFlatArea,
                       std::vector<Span>& out) {
  out.clear();
  auto add = [&out](Span s) {
    // endFlat runs before each textured triangle, even with no flat stretch open, and then hands
    // over a count of zero.
    if (s.count == 0) return;
    if (!out.empty() && out.back().flat == s.flat)
      out.back().count += s.count;
    else
      out.push_back(s);
  };
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  // Exact comparison works because ImGui copies the white texel's coordinates unchanged into the
  // corners of solid shapes.
  auto onWhite = [&vtx, whiteUv](ImDrawIdx i) { return vtx[i].uv.x == whiteUv.x && vtx[i].uv.y == whiteUv.y; };
  Span flat{0, 0, true};
  float area = 0.0f;
  // A stretch of flat triangles too small to be worth a draw of its own goes with the rest.
  auto endFlat = [&] {
    add(Span{flat.first, flat.count, area >= leastFlatArea});
    flat.count = 0;
    area = 0.0f;
  };
  for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
    const ImDrawIdx a = idx[t], b = idx[t + 1], c = idx[t + 2];
    if (onWhite(a) && onWhite(b) && onWhite(c)) {
      if (flat.count == 0) flat.first = t;
      flat.count += 3;
      const ImVec2 pa = vtx[a].pos, pb = vtx[b].pos, pc = vtx[c].pos;
      // Half the cross product of two sides; fabs makes the winding irrelevant. Corners (0,0),
      // (100,0) and (0,50) add 2500, in ImGui's units before FramebufferScale.
      area += 0.5f * std::fabs((pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y));
    } else {
      endFlat();
      add(Span{t, 3, false});
    }
  }
  // A stretch that runs to the end has no textured triangle after it to close it.
  endFlat();
}

void UiRenderer::setUp(const ImDrawData& data, int fbWidth, int fbHeight) {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over an opaque pixel leaves
  // alpha 1, where the colour factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbWidth, fbHeight);
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Each inner brace is a column, as OpenGL expects without transposing. For an 800 x 600 display
  // at 0,0, the top left corner maps to (-1, 1). The sizes must not be zero, which draw checks.
  const float ortho[4][4] = {
      {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
      {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
      {0.0f, 0.0f, -1.0f, 0.0f},
      {(r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f},
  };
  // Uniforms belong to the program in use, so each is used in turn. flat_ comes last and stays in
  // use, which draw relies on for its first inUse.
  for (const Program* p : {&textured_, &flat_}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->projection, 1, GL_FALSE, &ortho[0][0]);
    if (p->texture >= 0) glUniform1i(p->texture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
}

void UiRenderer::draw(const ImDrawData& data, int fbWidth, int fbHeight, float leastFlatArea) {
  if (!ready_ || fbWidth <= 0 || fbHeight <= 0 || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) return;
  setUp(data, fbWidth, fbHeight);
  const ImVec2 whiteUv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const Program* inUse = &flat_;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    const long vtxBytes = static_cast<long>(list.VtxBuffer.Size) * static_cast<long>(sizeof(ImDrawVert));
    const long idxBytes = static_cast<long>(list.IdxBuffer.Size) * static_cast<long>(sizeof(ImDrawIdx));
    // The stores only grow: a new one every frame costs a software driver fresh pages each time.
    if (vtxBytes > vboSize_) glBufferData(GL_ARRAY_BUFFER, vboSize_ = vtxBytes * 2, nullptr, GL_STREAM_DRAW);
    if (idxBytes > eboSize_) glBufferData(GL_ELEMENT_ARRAY_BUFFER, eboSize_ = idxBytes * 2, nullptr, GL_STREAM_DRAW);
    // Each list overwrites the previous one from byte 0. OpenGL keeps command order, so draws
    // already issued still read the earlier data.
    glBufferSubData(GL_ARRAY_BUFFER, 0, vtxBytes, list.VtxBuffer.Data);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, idxBytes, list.IdxBuffer.Data);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        // This value is a marker that ImGui defines, not a function that may be called.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
          setUp(data, fbWidth, fbHeight);
        else
          cmd.UserCallback(&list, &cmd);
        inUse = nullptr;  // whichever program is in use now, the next stretch says which it needs
        continue;
      }
      const ImVec2 lo((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
      const ImVec2 hi((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
      // glScissor rejects negative sizes, and an empty rectangle would show nothing.
      if (hi.x <= lo.x || hi.y <= lo.y) continue;
      // Scissor rectangles count from the bottom: in a 600 high framebuffer, a clip from y 100 to
      // 200 starts at 400 and is 100 high.
      glScissor(static_cast<int>(lo.x), static_cast<int>(static_cast<float>(fbHeight) - hi.y),
                static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
      spans(list, cmd, whiteUv, leastFlatArea, spans_);
      for (const Span& s : spans_) {
        const Program* want = s.flat ? &flat_ : &textured_;
        if (want != inUse) glUseProgram((inUse = want)->id);
        // VtxOffset is added to each index, which lets 16-bit indices reach past vertex 65535. The
        // pointer is a byte offset: IdxOffset 300 plus first 6, at two bytes each, is 612.
        glDrawElementsBaseVertex(
            GL_TRIANGLES, static_cast<GLsizei>(s.count), indexType,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset + s.first) * sizeof(ImDrawIdx)),
            static_cast<GLint>(cmd.VtxOffset));
      }
    }
  }
  // Depth testing, culling, the blend factors and the viewport stay as setUp left them; whatever
  // draws next must set its own.
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

}  // namespace crowdrun
