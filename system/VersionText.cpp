/*
 * Builds dotted version texts from two sources: the version resource of the program's own
 * executable, and the system's answer from ntdll. Each function gives "?" as soon as a step fails.
 */
#include "system/VersionText.h"

#include <windows.h>

#include <string>

namespace {

// Laid out as the structure RtlGetVersion fills, so order and types must stay. servicePack is not
// read here, but the size passed in covers it.
struct SystemVersion {
    ULONG size;
    ULONG major;
    ULONG minor;
    ULONG build;
    ULONG platform;
    WCHAR servicePack[128];
};

} // namespace

CString ModuleVersionText() {
    // The resource begins with its header and the key "VS_VERSION_INFO"; the
    // fixed part follows on the next four-byte boundary.
    const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    const HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const unsigned char* data =
        loaded != nullptr ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    // Three two-byte header fields make 6 bytes and the 16 wide characters of the key, its zero
    // included, 32; 38 rounds up to 40.
    const size_t fixedAt = 40;
    if (data == nullptr || SizeofResource(nullptr, found) < fixedAt + sizeof(VS_FIXEDFILEINFO))
        return "?";
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, data + fixedAt, sizeof(fixed));
    if (fixed.dwSignature != 0xFEEF04BD)
        return "?";
    return (std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
            std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
            std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
            std::to_string(LOWORD(fixed.dwFileVersionLS)))
        .c_str();
}

CString WindowsVersionText() {
    using GetVersionFunction = LONG(WINAPI*)(SystemVersion*);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const GetVersionFunction getVersion =
        ntdll == nullptr ? nullptr
                         : reinterpret_cast<GetVersionFunction>(reinterpret_cast<void (*)()>(
                               GetProcAddress(ntdll, "RtlGetVersion")));
    SystemVersion version{};
    // RtlGetVersion expects the size to be set before the call; it returns 0 on success.
    version.size = sizeof(version);
    if (getVersion == nullptr || getVersion(&version) != 0)
        return "?";
    return (std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
            std::to_string(version.build))
        .c_str();
}
