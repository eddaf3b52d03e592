#include "game/boss.h"
#include "game/minion.h"  // up, but an exception: kept
