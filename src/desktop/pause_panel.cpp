// the pause panel: a card over the dimmed game with resume, the two switches and quit
#include "desktop/pause_panel.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "desktop/ui_theme.h"

namespace crowdrun {

namespace {

// Draws the pause card afresh on each call and reports which button was pressed during it. The
// labels come from the switch states passed in, so the panel keeps no copy of them, and acting on
// the returned choice is left to the caller. The button rectangles are what stays behind between
// calls.
constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                    ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace

std::vector<std::pair<PausePanel::Choice, std::string>> PausePanel::buttons(Switches now) {
  return {{Choice::Resume, "Resume"},
          {Choice::Sound, now.sound ? "Sound: on" : "Sound: off"},
          {Choice::Vibration, now.vibration ? "Vibration: on" : "Vibration: off"},
          {Choice::Quit, "Quit"}};
}

PausePanel::Choice PausePanel::draw(ScreenRect s, Switches now, const UiTheme* theme) {
  Choice chosen = Choice::None;
  // The background list is drawn beneath every ImGui window, so the dimming cannot cover the card.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(s.x, s.y), ImVec2(s.x + s.w, s.y + s.h), IM_COL32(0, 0, 0, 150));
  const float margin = std::round(s.w * 0.12f);
  // The text grows with the screen height but never goes below 14: a height of 800 gives 20.8, a
  // height of 500 would give 13 and so gets 14.
  const float base = std::max(14.0f, s.h * 0.026f);
  ImGui::SetNextWindowPos(ImVec2(s.x + margin, s.y + s.h * 0.28f));
  ImGui::SetNextWindowSize(ImVec2(s.w - 2 * margin, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.1f, 0.12f, 0.18f, 0.96f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin * 0.4f, margin * 0.4f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(margin * 0.2f, s.h * 0.016f));
  ImGui::Begin("##pause panel", nullptr, kFixed);
  // Pushed before the title is measured, because the centring needs its width in this larger font.
  pushThemeFont(theme, base * 1.6f);
  const char* title = "Paused";
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(title).x) * 0.5f);
  ImGui::TextColored(ImVec4(1.0f, 0.78f, 0.3f, 1.0f), "%s", title);
  popThemeFont();
  pushThemeFont(theme, base);
  // Refilled on each draw, so that entry i stays the rectangle of entry i of buttons().
  rects_.clear();
  for (const auto& [choice, label] : buttons(now)) {
    if (ImGui::Button(label.c_str(), ImVec2(-1.0f, base * 2.4f))) chosen = choice;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    rects_.push_back(ScreenRect{a.x, a.y, b.x - a.x, b.y - a.y});
  }
  popThemeFont();
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return chosen;
}

}  // namespace crowdrun
