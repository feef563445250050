// A header of the web layer.
#include "web/WebAddress.h"
