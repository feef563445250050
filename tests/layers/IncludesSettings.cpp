// A header of the settings layer.
#include "settings/UpdateSettings.h"
