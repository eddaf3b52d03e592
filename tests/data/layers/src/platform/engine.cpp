#include "store/disk.h"  // beside this file, private to platform/: kept
