// A header of the update layer.
#include "update/UpdateList.h"
