// A header of the application layer.
#include "app/LaunchPlan.h"
