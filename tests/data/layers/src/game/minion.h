#include "game/boss.h"  // down to the managers: kept
