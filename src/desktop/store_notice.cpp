// the store on screen: the "not saved" notice, the opening notices and the panel of a store that
// cannot be opened
#include "desktop/store_notice.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "desktop/ui_theme.h"

namespace crowdrun {

namespace {

// Draws, with ImGui, what the player is told about saving. watch hands over the store and the
// opening notices; from then on update counts frames and retries unsaved data at intervals, while
// draw shows at most one card at a time, a failing store coming before the queued notices.
// drawPanel stands apart: it fills the screen for a store opening that had a problem and returns
// the button pressed, with heading, explanation and choices turning the problem into words and
// buttons.
constexpr ImGuiWindowFlags kFixed =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;

// A card across the screen at `top` with a heading, a text and one button; true when pressed.
bool card(const char* id, ScreenRect s, float top, const std::string& head, const std::string& text, const char* button,
          const UiTheme* theme) {
  const float margin = std::round(s.w * 0.05f);
  ImGui::SetNextWindowPos(ImVec2(s.x + margin, s.y + top));
  // Zero height leaves the height to auto-resize while the width stays fixed: on a 720-wide screen
  // margin is 36 and the card 648.
  ImGui::SetNextWindowSize(ImVec2(s.w - 2 * margin, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.12f, 0.1f, 0.1f, 0.94f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin * 0.6f, margin * 0.5f));
  ImGui::Begin(id, nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
  // The text size follows the screen height, 25.6 at 1280, and stops shrinking at 14, reached at a
  // height of 700.
  const float base = std::max(14.0f, s.h * 0.02f);
  pushThemeFont(theme, base * 1.4f);
  ImGui::TextColored(ImVec4(1.0f, 0.78f, 0.3f, 1.0f), "%s", head.c_str());
  popThemeFont();
  pushThemeFont(theme, base);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  const bool pressed = ImGui::Button(button, ImVec2(-1.0f, base * 2.2f));
  popThemeFont();
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return pressed;
}

}  // namespace

// Clearing told_ lets the unsaved card appear again even if it was dismissed before. A null store
// is allowed: it turns off both the retries and that card, while the notices still show.
void StoreNotice::watch(PreferenceStore* store, std::vector<std::string> notices) {
  store_ = store;
  notices_ = std::move(notices);
  told_ = false;
}

void StoreNotice::update() {
  ++frames_;
  // Retries are spaced in update calls, not seconds. lastTry_ moves before the outcome is known,
  // so a failed attempt also waits kRetryFrames before the next.
  if (store_ && !store_->healthy() && frames_ - lastTry_ >= kRetryFrames) {
    lastTry_ = frames_;
    store_->retryUnsaved();
  }
}

void StoreNotice::draw(ScreenRect screen, const UiTheme* theme) {
  showing_ = false;
  if (store_ && !store_->healthy() && !told_) {
    showing_ = true;
    const std::vector<std::string> keys = store_->unsavedKeys();
    std::string list;
    // Names at most six keys: with eight, the list holds the first six and ends in " and 2 more".
    for (std::size_t i = 0; i < keys.size() && i < 6; ++i) list += (i ? ", " : "") + keys[i];
    if (keys.size() > 6) list += " and " + std::to_string(keys.size() - 6) + " more";
    const std::string text = "Your progress (" + list +
                             ") cannot be saved right now. The game goes on and keeps trying; "
                             "what is not saved is lost when you quit.\n\n" +
                             store_->lastError();
    if (card("##store unsaved", screen, screen.h * 0.1f, "Progress not saved", text, "OK", theme)) told_ = true;
    // The queued notices wait until this card is dismissed or the store is healthy again.
    return;
  }
  if (!notices_.empty()) {
    showing_ = true;
    if (card("##store notice", screen, screen.h * 0.1f, "About your saved progress", notices_.front(), "OK", theme))
      notices_.erase(notices_.begin());
  }
}

std::vector<std::pair<StoreNotice::Choice, const char*>> StoreNotice::choices(StoreOpening::Problem problem) {
  switch (problem) {
    case StoreOpening::Problem::SetAside:
      return {{Choice::NewStore, "Start again with new progress"},
              {Choice::WithoutSaving, "Play without saving"},
              {Choice::Quit, "Quit"}};
    // These share the list below; only SetAside offers NewStore in place of TryAgain.
    case StoreOpening::Problem::InUse:
    case StoreOpening::Problem::Unusable:
    case StoreOpening::Problem::None: break;
  }
  return {{Choice::TryAgain, "Try again"}, {Choice::WithoutSaving, "Play without saving"}, {Choice::Quit, "Quit"}};
}

std::string StoreNotice::heading(const StoreOpening& opening) {
  switch (opening.problem) {
    case StoreOpening::Problem::SetAside: return "Saved progress was damaged";
    case StoreOpening::Problem::InUse: return "The game is already open";
    case StoreOpening::Problem::Unusable:
    case StoreOpening::Problem::None: break;
  }
  return "Progress cannot be saved";
}

std::string StoreNotice::explanation(const StoreOpening& opening) {
  std::string text;
  switch (opening.problem) {
    case StoreOpening::Problem::SetAside:
      text = "Your saved progress could not be read. The old file was kept as\n" + opening.keptAs +
             "\nYou can start again with new progress there, or play without saving.";
      break;
    case StoreOpening::Problem::InUse:
      text =
          "Another copy of the game is using your saved progress. Close it and try again, or play "
          "here without saving.";
      break;
    case StoreOpening::Problem::Unusable:
    case StoreOpening::Problem::None:
      text =
          "Your saved progress cannot be opened. Nothing was changed. Fix the problem and try again, "
          "or play without saving.";
      break;
  }
  return text + "\n\n" + opening.error;
}

StoreNotice::Choice StoreNotice::drawPanel(const StoreOpening& opening, ScreenRect s, const UiTheme* theme) {
  Choice chosen = Choice::None;
  ImGui::SetNextWindowPos(ImVec2(s.x, s.y));
  ImGui::SetNextWindowSize(ImVec2(s.w, s.h));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const float pad = std::round(s.w * 0.07f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, s.h * 0.12f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(pad * 0.3f, s.h * 0.018f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.1f, 0.12f, 0.18f, 1.0f));
  ImGui::Begin("##store panel", nullptr, kFixed);
  const float base = std::max(14.0f, s.h * 0.022f);
  pushThemeFont(theme, base * 1.6f);
  // This wrap setting spans the change of font, so both the heading and the explanation wrap at
  // the window's edge.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextColored(ImVec4(1.0f, 0.78f, 0.3f, 1.0f), "%s", heading(opening).c_str());
  popThemeFont();
  pushThemeFont(theme, base);
  ImGui::TextUnformatted(explanation(opening).c_str());
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(1.0f, base));
  // Buttons stand in the order choices gives them. chosen stays None in a frame without a press,
  // so the caller can tell that the player has not decided yet.
  for (const auto& [choice, label] : choices(opening.problem)) {
    if (ImGui::Button(label, ImVec2(-1.0f, base * 2.6f))) chosen = choice;
  }
  popThemeFont();
  ImGui::End();
  ImGui::PopStyleColor();
  // Matches the three style variables pushed above; ImGui's stacks must balance within the frame.
  ImGui::PopStyleVar(3);
  return chosen;
}

}  // namespace crowdrun
