#include "game/minion.h"  // down: kept
