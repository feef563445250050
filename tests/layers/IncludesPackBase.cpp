// A header of loader-pack's base room.
#include "tools/pack/base/Commands.h"
