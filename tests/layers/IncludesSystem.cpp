// A header of the system helpers.
#include "system/PathStrings.h"
