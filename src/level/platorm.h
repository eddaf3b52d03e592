// arena controller: battle values, team gauges, enemy team, end of battle, shield switch
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class platorm : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "platorm";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

  // Switches the shield power-up on for 10 seconds; every call runs its own switch-off.
  void shieldon();
  // Shows the continue button 4 real seconds from now (the cannon level's win).
  void asssd();
  // Shows the level's win coins on the win panel.
  void makecoin();
  // The next-level button: after the last level the game starts again at level 1.
  void btn();
  // The retry button: reloads the level and asks for an interstitial.
  void btnreload();

  static SharedInstance<platorm> instance;

  ObjectRef wincoins;
  ObjectRef enemynosslider;
  ObjectRef playernosslider;
  TemplateRef bigenemy;
  ObjectRef flag;
  ObjectRef flagene;
  ObjectRef towin;
  ObjectRef obj;
  ObjectRef winani;
  ObjectRef loseani;
  TemplateRef splash;
  TemplateRef splash2;
  ObjectRef cam;
  bool readytofight = false;
  float playerpower = 0.0f;
  float playerpower2 = 0.0f;
  float opponetpower = 0.0f;
  std::vector<ObjectRef> points;
  ObjectRef playerrrr;
  ObjectRef lose;
  ObjectRef Win;
  ObjectRef Winbtn;
  bool com = false;
  ObjectRef comm;
  bool checkifequal = false;
  ObjectRef comm334;
  ObjectRef comm33;
  int attack = 0;
  std::vector<ObjectRef> enemyteam;
  std::vector<ObjectRef> companionteam;
  TemplateRef enemy1;
  ObjectRef pointofspawn, pointofspawnw;
  int noofenemy = 0;
  ObjectRef enemys;
  int children = 0;
  bool shield = false;

 private:
  // Timed routines. The crowd knock-out routine is started as "delete" (a keyword here).
  Routine delete_();
  Routine dead();
  Routine timer();
  Routine wonnn();
  Routine loseee();
  Routine buttonshow();
  Routine shieldoff();

  bool bossLevel() const;
  // The earliest-spawned enemy member still active.
  GameObject* currentEnemy() const;
  // The fight cue of every enemy step: fight animation on the first member, fighting sound.
  void fightCue();

  bool aaa = false;
  bool checkcoins = false;
  bool breeeak = false;
  float noofplayers = 0.0f;
  bool gameended = false;
  bool gameended22 = false;
  int count = 0;
  int count1 = 0;
  bool checkk = false;
  ObjectRef comm1;
  bool trigger = true;
  bool trigger1 = true;
  ObjectRef onetodie;
  bool timmer = false;
  int i = 0;  // enemy members knocked out so far ("dead")
  int z = 0;  // index of the next crowd member to knock out ("delete")

  bool bonusReported_ = false;  // the bonus win went into the run's record
};

}  // namespace crowdrun
