// A header of loader-pack's publish room.
#include "tools/pack/publish/SequenceRecord.h"
