// The stack protector's guard value and its failure handler. The guard is
// seeded at start-up from cheap sources of the process itself (time,
// counters, ids, addresses under address space layout randomisation), as
// compilers' own security cookies are, instead of by the runtime's default,
// which asks the crypto provider and so loads it and its DLLs, searched in the
// launcher's own folder first, on every start.
//
// This file is built without the stack protector: nothing here may check a
// guard that it changes.
#include <windows.h>

#include <cstdint>

extern "C" {

uintptr_t __stack_chk_guard = static_cast<uintptr_t>(0x5f3a9c17e24b8d61ull);

// A smashed stack ends the process at once, as the system's own check does.
[[noreturn]] void __stack_chk_fail() {
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    for (;;) {
    }
}

[[noreturn]] void __stack_chk_fail_local() {
    __stack_chk_fail();
}

// A buffer overflow caught by the checked copies of _FORTIFY_SOURCE. The
// runtime's headers declare it noreturn in the GNU spelling, which the
// standard one may not follow.
__attribute__((noreturn)) void __chk_fail() {
    __stack_chk_fail();
}

} // extern "C"

namespace {

uint64_t Mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

// Runs before every other constructor, before any function that checks the
// guard has begun.
__attribute__((constructor(101))) void SeedStackGuard() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t local = 0;
    uint64_t seed = Mix(static_cast<uint64_t>(counter.QuadPart));
    seed = Mix(seed ^ ((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime));
    seed =
        Mix(seed ^ ((static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId()));
    seed = Mix(seed ^ reinterpret_cast<uintptr_t>(&local));
    seed = Mix(seed ^ reinterpret_cast<uintptr_t>(&SeedStackGuard));
    seed = Mix(seed ^ reinterpret_cast<uintptr_t>(GetProcessHeap()));
    seed = Mix(seed ^ GetTickCount());
    // A zero first byte stops string copies from writing the guard back.
    __stack_chk_guard = static_cast<uintptr_t>(seed) & ~static_cast<uintptr_t>(0xFF);
}

} // namespace
