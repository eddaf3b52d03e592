#include <vector>

#include "desktop/window.h"  // down: kept
#include "missing/nothing.h"  // no such file under src/: not ours to order
