#include "sim/report.h"  // the same layer: kept
