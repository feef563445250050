#pragma once
// Base64 (RFC 4648, with padding) for keys and signatures kept as text.

#include "framework/CString.h"

#include <vector>

using Bytes = std::vector<unsigned char>;

CString Base64Encode(const Bytes& bytes);
// False for text that is not base64 (blanks at either end are ignored).
bool Base64Decode(const CString& text, Bytes& bytes);
