// A header of loader-pack's read room.
#include "tools/pack/read/PcAdmission.h"
