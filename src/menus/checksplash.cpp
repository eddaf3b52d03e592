// splash check: nothing to do at any step
#include "menus/checksplash.h"
