// A header of the update layer.
#include "update/package/UpdateList.h"
