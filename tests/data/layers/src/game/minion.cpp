#include "game/minion.h"

#include "sim/report.h"  // up: refused
#include "platform/store/disk.h"  // private to platform/: refused
