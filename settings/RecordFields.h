#pragma once
// The fields the launcher's own records (the stage's, a kept download's)
// share, read strictly: text in, values out.

#include <string>

constexpr size_t kSha256Digits = 64;

// Whether text holds a byte below 0x20 or DEL.
bool HasControlCharacter(const std::string& text);

// Whether text is a SHA-256 in 64 lower-case hex digits.
bool IsSha256(const std::string& text);

// A size in decimal digits alone, at most 20 of them and no overflow.
bool ParseSize(const std::string& text, unsigned long long& size);

// "<size> <sha256> <rest>", the rest last as a path may hold blanks: false
// unless the size and the hash read strictly. The rest is the caller's to judge.
bool ParseSizeHashAndRest(const std::string& value, unsigned long long& size, std::string& sha256,
                          std::string& rest);
