// the interface's look: the game's bold font in several sizes, its colours, and Dear ImGui styled
// as a game rather than a tool
#pragma once

#include <array>
#include <string>

#include <imgui.h>

#include "platform/math.h"

namespace crowdrun {

class UiTheme {
 public:
  static constexpr std::array<float, 7> kFontSizes{16.0f, 22.0f, 30.0f, 42.0f, 58.0f, 80.0f, 110.0f};

  // Loads the font at every size and styles the current ImGui context. False, with the reason,
  // when the font file cannot be read; ImGui's own font stands in for it then.
  bool load(const std::string& fontPath, std::string& error);
  // The loaded font that draws `pixels` high text best: the nearest size at or above it.
  ImFont* font(float pixels) const;

  // Colours of the parts the scene does not colour itself.
  Colour buttonFace{0.24f, 0.78f, 0.32f, 1.0f};
  Colour sliderTrack{0.0f, 0.0f, 0.0f, 0.38f};
  Colour outline{0.05f, 0.05f, 0.1f, 0.85f};

  static ImU32 colour(Colour c);
  static float luminance(Colour c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

 private:
  std::array<ImFont*, kFontSizes.size()> fonts_{};
};

// Text `pixels` high in the current window, in the theme's font (ImGui's own without a theme),
// until the matching popThemeFont.
void pushThemeFont(const UiTheme* theme, float pixels);
void popThemeFont();

}  // namespace crowdrun
