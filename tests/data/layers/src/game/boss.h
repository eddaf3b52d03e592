#include "platform/engine.h"  // down: kept
