// A header of the settings layer.
#include "settings/InstalledSettings.h"
