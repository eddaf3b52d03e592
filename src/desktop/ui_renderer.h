// the interface's triangles drawn through OpenGL: letters and pictures from the font atlas with a
// program that samples it, large flat shapes with one that does not
#pragma once

#include <string>
#include <vector>

#include <imgui.h>

namespace crowdrun {

class UiRenderer {
 public:
  // A stretch of a draw command's indices drawn with one program.
  struct Span {
    unsigned first = 0;  // index into the command's indices
    unsigned count = 0;
    bool flat = false;  // every triangle of it takes its colour alone
    bool operator==(const Span&) const = default;
  };
  // Flat shapes smaller than this (pixels, all of a stretch together) stay with the letters
  // around them: another draw costs more than sampling the atlas for them.
  static constexpr float kLeastFlatArea = 4096.0f;

  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Compiles the programs; needs a current OpenGL 3.3 context.
  bool init(std::string& error);
  // Draws ImGui's lists over a framebuffer `fbWidth` x `fbHeight` pixels, blended, each command
  // clipped to its rectangle; the font atlas is ImGui's own texture. The picture is the same as
  // sampling the atlas for every triangle: a flat shape's corners all sit on the atlas's white
  // texel, which multiplies its colour by one.
  void draw(const ImDrawData& data, int fbWidth, int fbHeight, float leastFlatArea = kLeastFlatArea);

  // How a command's triangles are split: stretches of flat triangles (all three corners on
  // `whiteUv`) covering at least `leastFlatArea` pixels together are flat, the rest are not, and
  // neighbours of one kind are joined.
  static std::vector<Span> spans(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv, float leastFlatArea);
  static void spans(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv, float leastFlatArea,
                    std::vector<Span>& out);  // into `out`, cleared first

 private:
  struct Program {
    unsigned id = 0;
    int projection = -1, texture = -1;
  };
  // Blending, clipping, the viewport and the projection for ImGui's lists.
  void setUp(const ImDrawData& data, int fbWidth, int fbHeight);

  bool ready_ = false;
  Program textured_, flat_;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  long vboSize_ = 0, eboSize_ = 0;  // bytes the buffers hold
  std::vector<Span> spans_;         // the command being drawn's
};

}  // namespace crowdrun
