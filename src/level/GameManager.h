// level manager: chooses the level at each load, applies its catalogue row and colour theme
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class GameManager : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "GameManager";
  std::string_view className() const override { return kClassName; }
  // Its before-first-frame step precedes the arena controller's, which reads what it writes.
  int startOrder() const override { return -100; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // Weakens the enemy side of the current level once (the weaker-enemy reward).
  void health();
  // Asks for the weaker enemy side at the next level start.
  void asdzxc();
  // Switches between the play camera and the menu camera.
  void camerachange();
  // Hides the panel `obj`.
  void hidepanal();

  static SharedInstance<GameManager> instance;

  float playerweaponupgrade = 0.0f;  // the weapon upgrade's bonus to the crowd's knock-out interval, from the store
  float playershieldupgrade = 0.0f;  // the shield upgrade's bonus, the same way
  ObjectRef adsfailed;               // set by the scene; nothing uses it
  ObjectRef levelofweapon;           // the label showing the weapon upgrade's level
  ObjectRef levelofshield;           // the label showing the shield upgrade's level
  int wincoin = 0;                   // coins paid for winning this level
  int losecoin = 0;                  // written by the catalogue; nothing pays it
  Colour asd{1.0f};                  // the level colour of this load: drawn by materialcolor, worn by colormix
  bool bonus = false;                // a bonus level: won on reaching the arena
  ObjectRef zxcasd;                  // the interface canvas whose mode the camera switch toggles
  ObjectRef obj;                     // the panel hidden by its button and on cannon levels
  ObjectRef castle, castle2;         // the two castles, in the level's theme
  ObjectRef Path;                    // the track, in the theme's path material
  ObjectRef platform, side1, side2;  // the arena platform and its side walls, in the platform material
  ObjectRef maincam, cam, cam2, camback;  // themed backgrounds; cam2 the cannon view, camback the menu view
  ObjectRef fog, fog2;                    // screen overlays in the theme's colour; hidden on a win and on cannon levels
  bool complete = false;                  // a cannon level's runners are through: the cannon view ends
  ObjectRef btn;                          // hidden on cannon levels
  MaterialRef castlePink, pathPink, platformPink;                        // the pink theme's materials
  MaterialRef castleGreen, pathGreen, platformGreen;                     // the green theme's materials
  MaterialRef castleYellow, pathYellow, platformYellow;                  // the yellow theme's materials
  MaterialRef castleBlue, pathBlue, platformBlue;                        // the blue theme's materials
  Colour pink{1.0f}, yellow{1.0f}, green{1.0f}, blue{1.0f};              // the cameras' background in each theme
  Colour fogpink{1.0f}, fogyellow{1.0f}, foggreen{1.0f}, fogblue{1.0f};  // the overlays' colour in each theme
  int levelNo = 0;                // the level being played, 1 to 32, read from the store at creation
  std::vector<ObjectRef> levels;  // the 32 level layouts, entry 0 = level 1; only the chosen one is made active

 private:
  Routine bannnnn();
  void applyCatalogue();
  void applyTheme();
  void holdCannonView();

  bool toggle = true;  // which camera the camera switch shows next
  // The upgrade levels on show, as read at store revision `storeReadAt` (0: never read).
  std::uint64_t storeReadAt = 0;
  float storedWeaponUpgrade = 0.0f;
  float storedShieldUpgrade = 0.0f;
  int shieldLevel = 0;
  int weaponLevel = 0;
};

}  // namespace crowdrun
