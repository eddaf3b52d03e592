// the interface's look: the game's bold font in several sizes, its colours, and Dear ImGui styled
// as a game rather than a tool
#include "desktop/ui_theme.h"

#include <filesystem>

namespace crowdrun {

// Builds one ImGui font per entry of kFontSizes, styles the current context, and afterwards picks
// among those fonts by text height. load needs a current ImGui context and must run before font is
// of use, since the pointers are null until then. pushThemeFont takes the current font in place of
// a null one and scales the window to make up the difference between the chosen size and the one
// asked for.
ImU32 UiTheme::colour(Colour c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)); }

bool UiTheme::load(const std::string& fontPath, std::string& error) {
  ImGuiIO& io = ImGui::GetIO();
  // Frees the fonts of an earlier load, so pointers obtained from font before this call no longer
  // hold.
  io.Fonts->Clear();
  bool ok = true;
  std::error_code ec;
  if (fontPath.empty() || !std::filesystem::is_regular_file(fontPath, ec)) {
    error = "font '" + fontPath + "' is not there; using the built-in one";
    ok = false;
  }
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
    if (ok) {
      ImFontConfig cfg;
      // Large sizes need no oversampling to look sharp, and it keeps the atlas small.
      cfg.OversampleH = kFontSizes[i] < 40.0f ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      fonts_[i] = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kFontSizes[i], &cfg);
      if (!fonts_[i]) {
        error = "font '" + fontPath + "' cannot be read; using the built-in one";
        // This size falls through to the built-in font below, and so do the larger ones still to
        // come.
        ok = false;
      }
    }
    if (!ok) {
      ImFontConfig cfg;
      cfg.SizePixels = kFontSizes[i];
      fonts_[i] = io.Fonts->AddFontDefault(&cfg);
    }
  }
  // Index 2 is the 30 pixel font.
  io.FontDefault = fonts_[2];

  ImGuiStyle& s = ImGui::GetStyle();
  ImGui::StyleColorsDark(&s);
  s.WindowRounding = 18.0f;
  s.ChildRounding = 14.0f;
  s.FrameRounding = 14.0f;
  s.PopupRounding = 14.0f;
  s.GrabRounding = 14.0f;
  s.ScrollbarRounding = 14.0f;
  s.WindowBorderSize = 0.0f;
  s.FrameBorderSize = 0.0f;
  s.WindowPadding = ImVec2(22.0f, 18.0f);
  s.FramePadding = ImVec2(20.0f, 12.0f);
  s.ItemSpacing = ImVec2(14.0f, 14.0f);
  s.WindowTitleAlign = ImVec2(0.5f, 0.5f);
  s.ButtonTextAlign = ImVec2(0.5f, 0.5f);
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
  c[ImGuiCol_WindowBg] = ImVec4(0.13f, 0.16f, 0.32f, 0.96f);
  c[ImGuiCol_PopupBg] = c[ImGuiCol_WindowBg];
  c[ImGuiCol_Button] = ImVec4(buttonFace.x, buttonFace.y, buttonFace.z, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.32f, 0.87f, 0.40f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.18f, 0.62f, 0.25f, 1.0f);
  c[ImGuiCol_FrameBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.35f);
  c[ImGuiCol_PlotHistogram] = ImVec4(1.0f, 0.78f, 0.1f, 1.0f);
  c[ImGuiCol_TitleBg] = ImVec4(0.98f, 0.55f, 0.1f, 1.0f);
  c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBg];
  return ok;
}

ImFont* UiTheme::font(float pixels) const {
  // The 5% allowance accepts slight enlarging: 44 asks for at least 41.8 and gets the 42 font, 45
  // asks for 42.75 and gets 58. Heights beyond the largest font get that one.
  for (std::size_t i = 0; i < kFontSizes.size(); ++i)
    if (kFontSizes[i] >= pixels * 0.95f) return fonts_[i];
  return fonts_.back();
}

void pushThemeFont(const UiTheme* theme, float pixels) {
  ImFont* font = theme ? theme->font(pixels) : nullptr;
  ImGui::PushFont(font ? font : ImGui::GetFont());
  // Text of 44 pixels in the 42 font gets a scale of about 1.05.
  ImGui::SetWindowFontScale(pixels / ImGui::GetFontSize());
}

void popThemeFont() {
  // Sets the scale to 1 rather than to its earlier value, so a pair nested in another ends the
  // outer one's scaling.
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
}

}  // namespace crowdrun
