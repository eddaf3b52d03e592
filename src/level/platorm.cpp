// arena controller
#include "level/platorm.h"

namespace crowdrun {

SharedInstance<platorm> platorm::instance;

void platorm::bindFields(FieldBinder& f) {
  f.field("wincoins", wincoins);
  f.field("enemynosslider", enemynosslider);
  f.field("playernosslider", playernosslider);
  f.field("bigenemy", bigenemy);
  f.field("flag", flag);
  f.field("flagene", flagene);
  f.field("towin", towin);
  f.field("obj", obj);
  f.field("winani", winani);
  f.field("loseani", loseani);
  f.field("splash", splash);
  f.field("splash2", splash2);
  f.field("cam", cam);
  f.field("playerpower", playerpower);
  f.field("playerpower2", playerpower2);
  f.field("opponetpower", opponetpower);
  f.field("points", points);
  f.field("playerrrr", playerrrr);
  f.field("lose", lose);
  f.field("Win", Win);
  f.field("Winbtn", Winbtn);
  f.field("enemy1", enemy1);
  f.field("pointofspawn", pointofspawn);
  f.field("pointofspawnw", pointofspawnw);
  f.field("noofenemy", noofenemy);
  f.field("enemys", enemys);
}

void platorm::onCreate() { instance.claim(this); }

}  // namespace crowdrun
