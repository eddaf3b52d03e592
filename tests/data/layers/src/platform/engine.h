// the engine
#include "game/boss.h"  // up from the bottom: refused
