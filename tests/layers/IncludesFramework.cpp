// A header of the framework stand-ins.
#include "framework/CString.h"
