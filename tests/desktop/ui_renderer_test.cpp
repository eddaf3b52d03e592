// the interface's drawing: flat shapes drawn without the font atlas leave the picture exactly as
// drawing everything through the atlas does, and how a command's triangles are split
#include "desktop/ui_renderer.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "desktop/screenshot.h"
#include "desktop_harness.h"

namespace crowdrun {
namespace {

// Checks UiRenderer against ImGui's own OpenGL backend. The fixture opens an offscreen window with
// a GL and an ImGui context; one test paints a screenful of shapes, renders the same draw data
// four times over a cleared picture and compares the bytes read back. The other draws no pixels:
// it fills small draw lists by hand and checks the stretches that UiRenderer::spans cuts them
// into. Each test opens its ImGui frame with NewFrame and closes it itself, with Render where draw
// data is wanted and with EndFrame where it is not.
constexpr int kW = 360, kH = 640;

// An offscreen window with OpenGL 3.3, ImGui and its OpenGL backend (for the font atlas).
class UiRendererTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from here at once; GoogleTest then skips the test body but still runs
  // TearDown, which therefore has to cope with a half-built fixture.
  void SetUp() override {
    // Comes before SDL_Init because that is where SDL picks its video driver.
    desktoptest::useOffscreenDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads these attributes when the window and context are made, so setting them later would
    // not change this context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("ui", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(gl_, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window_, gl_);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window settings, so one run cannot affect
    // the next.
    io.IniFilename = nullptr;
    // No platform backend runs here to supply the display size and time step that NewFrame works
    // with.
    io.DisplaySize = ImVec2(kW, kH);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui_ImplOpenGL3_NewFrame();  // makes the font atlas's texture
    // Set only once the backend is up, so that TearDown never shuts down one that was not started.
    backend_ = true;
    std::string error;
    ui_ = std::make_unique<UiRenderer>();
    ASSERT_TRUE(ui_->init(error)) << error;
  }
  // Undoes SetUp in reverse, skipping what was never made. The renderer is reset by hand because
  // fixture members are destroyed only after TearDown, when the context is gone.
  void TearDown() override {
    ui_.reset();  // its GL objects go while the context is there
    if (backend_) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (gl_) {
      SDL_GL_MakeCurrent(window_, nullptr);
      SDL_GL_DeleteContext(gl_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  static RgbImage drawn(const std::function<void()>& draw) {
    // glClear obeys the scissor box, so one left on by the previous drawing would leave old pixels
    // in the picture.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kW, kH);
    glClearColor(0.3f, 0.55f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    return Screenshot::read(kW, kH);
  }

  // The widgets of a game screen: big and small panels, see-through ones over letters, rounded
  // corners, outlines, lines, circles and text, on one list.
  static void paintScreen(ImDrawList& l) {
    ImFont* font = ImGui::GetFont();
    l.AddRectFilled(ImVec2(0, 0), ImVec2(kW, 40), IM_COL32(255, 255, 255, 176));  // a band of fog
    l.AddText(font, 30.0f, ImVec2(20, 10), IM_COL32(255, 255, 255, 255), "LEVEL 12");
    l.AddRectFilled(ImVec2(30, 60), ImVec2(330, 200), IM_COL32(0, 0, 0, 96), 18.0f);
    l.AddRect(ImVec2(30, 60), ImVec2(330, 200), IM_COL32(255, 255, 255, 46), 18.0f, 0, 2.0f);
    l.AddText(font, 40.0f, ImVec2(50, 100), IM_COL32(255, 200, 40, 255), "+25 coins");
    // At alpha 120 it tints the letters painted just before it, so drawing all flat shapes ahead
    // of all text would change these pixels.
    l.AddRectFilled(ImVec2(40, 90), ImVec2(320, 150), IM_COL32(40, 200, 80, 120), 12.0f);  // over the letters
    l.AddCircleFilled(ImVec2(180, 320), 70.0f, IM_COL32(255, 204, 34, 255), 32);
    l.AddCircle(ImVec2(180, 320), 50.0f, IM_COL32(200, 140, 10, 255), 32, 3.0f);
    l.AddLine(ImVec2(20, 420), ImVec2(340, 460), IM_COL32(255, 255, 255, 200), 6.0f);
    l.AddLine(ImVec2(20, 470), ImVec2(340, 470), IM_COL32(0, 0, 0, 255), 1.0f);
    l.AddRectFilled(ImVec2(5, 480), ImVec2(15, 490), IM_COL32(250, 20, 20, 255));  // tiny, between letters
    l.AddText(font, 20.0f, ImVec2(20, 480), IM_COL32(255, 255, 255, 255), "x 3");
    l.AddRectFilled(ImVec2(0, 540), ImVec2(kW, kH), IM_COL32(246, 244, 236, 255));  // an opaque banner
    l.AddText(font, 22.0f, ImVec2(60, 580), IM_COL32(50, 50, 60, 255), "Simulated banner advert");
  }

  // Filled in step by step by SetUp; a null or false member means that step was not reached.
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  bool backend_ = false;
};

TEST_F(UiRendererTest, DrawsTheSamePixelsAsSamplingTheAtlasEverywhere) {
  ImGui::NewFrame();
  paintScreen(*ImGui::GetBackgroundDrawList());
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(100, 250), ImVec2(260, 400), IM_COL32(20, 20, 24, 220), 10.0f);
  ImGui::Render();
  // The draw data points into lists that ImGui owns and keeps until the next NewFrame, so all four
  // renderings below get the same input.
  ImDrawData& data = *ImGui::GetDrawData();

  // Both programs are at work at the default size, and at the smallest every flat stretch is flat.
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  int flat = 0, textured = 0, flatAtAll = 0;
  for (int n = 0; n < data.CmdListsCount; ++n)
    for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
      for (const UiRenderer::Span& s : UiRenderer::spans(*data.CmdLists[n], cmd, white, UiRenderer::kLeastFlatArea))
        ++(s.flat ? flat : textured);
      for (const UiRenderer::Span& s : UiRenderer::spans(*data.CmdLists[n], cmd, white, 0.0f)) flatAtAll += s.flat;
    }
  ASSERT_GT(flat, 0);
  ASSERT_GT(textured, 0);
  // With the limit at zero, small plain shapes that the default leaves to the atlas count as flat
  // stretches too, so this number has to be the larger one.
  ASSERT_GT(flatAtAll, flat);

  const RgbImage backend = drawn([&] { ImGui_ImplOpenGL3_RenderDrawData(&data); });
  const RgbImage ours = drawn([&] { ui_->draw(data, kW, kH); });
  // The two extremes: at limit zero even the smallest flat run qualifies, at infinity no area is
  // ever large enough.
  const RgbImage allFlat = drawn([&] { ui_->draw(data, kW, kH, 0.0f); });
  const RgbImage noneFlat = drawn([&] { ui_->draw(data, kW, kH, std::numeric_limits<float>::infinity()); });
  // Three bytes a pixel, 360 x 640 x 3 = 691200. The comparison below indexes these bytes by the
  // other picture's length, so a short reference has to stop the test here.
  ASSERT_EQ(backend.pixels.size(), static_cast<std::size_t>(kW * kH * 3));
  // Counts bytes, not pixels: a pixel that differs in all three channels adds 3.
  auto differing = [&backend](const RgbImage& img) {
    int n = 0;
    for (std::size_t i = 0; i < img.pixels.size(); ++i) n += img.pixels[i] != backend.pixels[i];
    return n;
  };
  EXPECT_EQ(differing(ours), 0);
  EXPECT_EQ(differing(allFlat), 0);
  EXPECT_EQ(differing(noneFlat), 0);
  // Something was drawn: the banner's colour at the bottom, the background's at a bare spot.
  EXPECT_EQ(ours.at(5, kH - 5), (std::array<std::uint8_t, 3>{246, 244, 236}));
  // Nothing is painted at (350, 520), below the last small letters and above the banner that
  // starts at 540, so the clear colour shows there.
  EXPECT_NE(ours.at(350, 520), ours.at(5, kH - 5));
}

TEST_F(UiRendererTest, SplitsACommandIntoFlatAndTexturedStretches) {
  ImGui::NewFrame();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  struct Case {
    const char* what;
    std::function<void(ImDrawList&)> paint;
    std::vector<bool> kinds;  // flat or not, stretch by stretch
  };
  ImFont* font = ImGui::GetFont();
  // 200 x 50 = 10000 square pixels, enough for a flat stretch of its own; the small square below
  // has 400, which is not.
  auto big = [](ImDrawList& l, float y) { l.AddRectFilled(ImVec2(0, y), ImVec2(200, y + 50), IM_COL32_WHITE); };
  auto small = [](ImDrawList& l, float y) { l.AddRectFilled(ImVec2(0, y), ImVec2(20, y + 20), IM_COL32_WHITE); };
  auto letters = [font](ImDrawList& l, float y) { l.AddText(font, 20.0f, ImVec2(0, y), IM_COL32_WHITE, "Ab"); };
  const Case cases[] = {
      {"one big panel", [&](ImDrawList& l) { big(l, 0); }, {true}},
      {"one small panel", [&](ImDrawList& l) { small(l, 0); }, {false}},
      {"letters alone", [&](ImDrawList& l) { letters(l, 0); }, {false}},
      {"panel, letters, panel",
       [&](ImDrawList& l) {
         big(l, 0);
         letters(l, 60);
         big(l, 90);
       },
       {true, false, true}},
      {"two panels in a row are one stretch",
       [&](ImDrawList& l) {
         // The gap between the panels does not matter: their triangles follow each other in the
         // index buffer.
         big(l, 0);
         big(l, 60);
         letters(l, 120);
       },
       {true, false}},
      {"small shapes beside letters join them",
       [&](ImDrawList& l) {
         small(l, 0);
         letters(l, 30);
         small(l, 60);
         letters(l, 90);
       },
       {false}},
      {"small shapes in a row add up",
       [&](ImDrawList& l) {
         // Twelve squares of 400 make 4800 square pixels, enough together where one alone is not.
         for (int i = 0; i < 12; ++i) small(l, 25.0f * static_cast<float>(i));
         letters(l, 320);
       },
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    // The atlas is the texture for shapes and letters alike, which keeps them in one command; a
    // change of texture would start another.
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    c.paint(list);
    list.PopTextureID();
    list.PopClipRect();
    const ImDrawCmd* drawing = nullptr;
    // Popping the texture and clip rectangle can leave an empty command at the end, so the one
    // that has elements is searched for.
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      if (cmd.ElemCount > 0) {
        ASSERT_EQ(drawing, nullptr) << "one command";
        drawing = &cmd;
      }
    ASSERT_NE(drawing, nullptr);
    const ImDrawCmd& cmd = *drawing;
    const std::vector<UiRenderer::Span> spans = UiRenderer::spans(list, cmd, white, UiRenderer::kLeastFlatArea);
    std::vector<bool> kinds;
    // Where the next stretch must begin, which catches gaps and overlaps alike. For panel,
    // letters, panel the indices run 0 to 6, 6 to 18 (two letters of 6) and 18 to 24.
    unsigned next = 0;
    for (const UiRenderer::Span& s : spans) {
      kinds.push_back(s.flat);
      EXPECT_EQ(s.first, next) << "stretches follow each other";
      EXPECT_EQ(s.count % 3, 0u);
      next = s.first + s.count;
    }
    EXPECT_EQ(next, cmd.ElemCount) << "every triangle is drawn once";
    EXPECT_EQ(kinds, c.kinds);
  }
  ImGui::EndFrame();
}

}  // namespace
}  // namespace crowdrun
