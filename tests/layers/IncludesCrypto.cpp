// A header of the crypto layer.
#include "crypto/Base64.h"
