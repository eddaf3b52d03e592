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

  void onCreate() override;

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
};

}  // namespace crowdrun
