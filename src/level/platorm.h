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

  ObjectRef wincoins;             // the win panel's label showing the coins won
  ObjectRef enemynosslider;       // the enemy team gauge
  ObjectRef playernosslider;      // the crowd gauge
  TemplateRef bigenemy;           // the giant of boss levels, tagged "enemy"
  ObjectRef flag;                 // shown on a win
  ObjectRef flagene;              // shown on a loss
  ObjectRef towin;                // the end-of-battle camera
  ObjectRef obj;                  // set by the scene; nothing uses it
  ObjectRef winani;               // the win animation object
  ObjectRef loseani;              // the loss animation object
  TemplateRef splash;             // the effect made where an enemy member (or a cannon-level runner) is knocked out
  TemplateRef splash2;            // the effect made where a crowd member is knocked out (in the battle or by a barrier)
  ObjectRef cam;                  // the running camera: pushed by the steering, switched off at the end
  bool readytofight = false;      // the battle has started: crowd members take the fight pose
  float playerpower = 0.0f;       // seconds between two crowd members knocked out (catalogue plus upgrades)
  float playerpower2 = 0.0f;      // written by the catalogue; nothing reads it
  float opponetpower = 0.0f;      // seconds between two enemy members knocked out; on a boss level, the giant's seconds
  std::vector<ObjectRef> points;  // the enemy spawn points, at least 7; entry 5 is the giant's spot
  ObjectRef playerrrr;            // the crowd's parent object, as the scene sets it
  ObjectRef lose;                 // the loss panel
  ObjectRef Win;                  // the win panel
  ObjectRef Winbtn;               // the win panel's continue button
  bool com = false;               // an enemy has touched the crowd: the crowd knock-outs are to run
  ObjectRef comm;                 // the crowd's parent object, found by its tag before the first frame
  bool checkifequal = false;      // the crowd has entered the arena
  ObjectRef comm334;              // the crowd's parent object, found again every frame
  ObjectRef comm33;               // the first crowd member, found again whenever it is gone
  int attack = 0;  // 0 before any enemy contact, 1 at a contact, one more per enemy step; 0 again on a win
  std::vector<ObjectRef> enemyteam;       // the enemy members spawned at arena entry; nothing reads it afterwards
  std::vector<ObjectRef> companionteam;   // nothing uses it
  TemplateRef enemy1;                     // an ordinary enemy member, tagged "enemy", with the enemy behaviour
  ObjectRef pointofspawn, pointofspawnw;  // set by the scene; nothing uses them
  int noofenemy = 0;                      // the size of the enemy team
  ObjectRef enemys;                       // the parent the enemy team is made under
  int children = 0;     // the crowd's member count, refreshed every frame; enemies pick their target below it
  bool shield = false;  // the shield power-up is on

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

  bool aaa = false;          // the win button's routine has been started
  bool checkcoins = false;   // pay the win coins at the next frame
  bool breeeak = false;      // set on a win: the enemy knock-outs stop at their next step
  float noofplayers = 0.0f;  // the crowd size the crowd gauge shows
  bool gameended = false;    // always false; nothing sets it
  bool gameended22 = false;  // the battle has ended in a win or a loss
  int count = 0;             // 1 once the enemy knock-outs have started
  int count1 = 0;            // 1 once the crowd knock-outs have started
  bool checkk = false;       // the end-of-battle checks are armed
  ObjectRef comm1;           // the crowd member being knocked out
  bool trigger = true;       // the arena has not been entered yet
  bool trigger1 = true;      // nothing uses it
  ObjectRef onetodie;        // nothing uses it
  bool timmer = false;       // set on each step of a boss battle; nothing reads it
  int i = 0;                 // enemy members knocked out so far ("dead")
  int z = 0;                 // index of the next crowd member to knock out ("delete")

  bool bonusReported_ = false;  // the bonus win went into the run's record
};

}  // namespace crowdrun
