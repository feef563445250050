#pragma once
// The profile functions behind both settings files, for settings/ alone:
// values of the one section, read with the capacity the caller gives.

#include "framework/CString.h"
#include "framework/CStringArray.h"

#include <vector>

// Enough for any value a person writes by hand.
constexpr unsigned long kRawValueCapacity = 64 * 1024;

// The value of key, or defaultValue when it is missing; at most capacity - 1
// bytes of it.
CString ReadProfileValue(const CString& file, const char* key, const char* defaultValue,
                         unsigned long capacity);
// The profile functions tell a missing key only by listing the section's keys:
// listed once, asked many times.
class ProfileKeys {
public:
    explicit ProfileKeys(const CString& file);
    // Compared without regard to case, as the profile functions compare.
    bool Has(const char* key) const;
    CStringArray Names() const;

private:
    CString m_names; // each name ends in a null, the last one in two
};
bool HasProfileKey(const CString& file, const char* key);
// An optional key: present tells whether keys lists it, value is read only then.
void ReadOptionalValue(const CString& file, const ProfileKeys& keys, const char* key,
                       unsigned long capacity, bool& present, CString& value);
// False when the file could not be written.
bool WriteProfileValue(const CString& file, const char* key, const CString& value);
