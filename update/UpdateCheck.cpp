#include "update/UpdateCheck.h"

// The settings files and the copy engine arrive next; until then there is
// never a pending update.
void RunUpdateCheck() {}
