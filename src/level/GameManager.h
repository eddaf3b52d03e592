// level manager: chooses the level at each load, applies its catalogue row and colour theme
#pragma once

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

  float playerweaponupgrade = 0.0f;
  float playershieldupgrade = 0.0f;
  ObjectRef adsfailed;
  ObjectRef levelofweapon;
  ObjectRef levelofshield;
  int wincoin = 0;
  int losecoin = 0;
  Colour asd{1.0f};
  bool bonus = false;
  ObjectRef zxcasd;
  ObjectRef obj;
  ObjectRef castle, castle2;
  ObjectRef Path;
  ObjectRef platform, side1, side2;
  ObjectRef maincam, cam, cam2, camback;
  ObjectRef fog, fog2;
  bool complete = false;
  ObjectRef btn;
  MaterialRef castlePink, pathPink, platformPink;
  MaterialRef castleGreen, pathGreen, platformGreen;
  MaterialRef castleYellow, pathYellow, platformYellow;
  MaterialRef castleBlue, pathBlue, platformBlue;
  Colour pink{1.0f}, yellow{1.0f}, green{1.0f}, blue{1.0f};
  Colour fogpink{1.0f}, fogyellow{1.0f}, foggreen{1.0f}, fogblue{1.0f};
  int levelNo = 0;
  std::vector<ObjectRef> levels;

 private:
  Routine bannnnn();
  void applyCatalogue();
  void applyTheme();
  void holdCannonView();

  bool toggle = true;
};

}  // namespace crowdrun
