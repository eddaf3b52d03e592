// placeholder behaviour: no steps; its fields take no part in play
#include "runner/distance.h"
