// the store on screen: the notice that progress is not being saved, and the panel shown when the
// store cannot be opened, with the player's way on
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/advert_overlay.h"
#include "platform/store.h"

namespace crowdrun {

class UiTheme;

class StoreNotice {
 public:
  // What the player chose on the panel of a store that cannot be opened.
  enum class Choice { None, NewStore, WithoutSaving, TryAgain, Quit };
  // Frames between two tries to save what the store could not, while it cannot.
  static constexpr std::uint64_t kRetryFrames = 120;

  // The store the game plays on (null for none) and what opening it said worth telling.
  void watch(PreferenceStore* store, std::vector<std::string> notices);

  // Once per game frame: while values are unsaved, tries again every kRetryFrames frames.
  void update();
  // Inside an ImGui frame, over the game: a notice the first time values could not be saved (the
  // player closes it; it does not come back in this run, and goes by itself once all is saved),
  // and the notices of the opening, one after the other.
  void draw(ScreenRect screen, const UiTheme* theme);
  bool showing() const { return showing_; }

  // The panel for a store that cannot be opened, drawn over `screen`; what the player pressed.
  static Choice drawPanel(const StoreOpening& opening, ScreenRect screen, const UiTheme* theme);
  // The buttons the panel offers for a problem, in order, with their labels.
  static std::vector<std::pair<Choice, const char*>> choices(StoreOpening::Problem problem);
  // The panel's heading and its explanation for the player.
  static std::string heading(const StoreOpening& opening);
  static std::string explanation(const StoreOpening& opening);

 private:
  PreferenceStore* store_ = nullptr;
  std::vector<std::string> notices_;
  std::uint64_t frames_ = 0;
  std::uint64_t lastTry_ = 0;
  bool told_ = false;     // the player has seen (and closed) the unsaved notice
  bool showing_ = false;  // something of ours is on screen
};

}  // namespace crowdrun
