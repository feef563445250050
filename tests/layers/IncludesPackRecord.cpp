// A header of loader-pack's record room.
#include "tools/pack/record/History.h"
