// A header of loader-pack's fleet room.
#include "tools/pack/fleet/Fleet.h"
