#include "platform/engine.h"  // the same layer: kept
