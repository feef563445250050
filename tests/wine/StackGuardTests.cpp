// The stack protector runs on a guard the launcher seeds itself.
#include "tests/wine/TestFolders.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" uintptr_t __stack_chk_guard;

namespace {

TEST(StackGuard, IsSeededAtStartUpWithAZeroFirstByte) {
    EXPECT_NE(__stack_chk_guard, static_cast<uintptr_t>(0x5f3a9c17e24b8d61ull));
    EXPECT_NE(__stack_chk_guard, 0u);
    // Windows is little-endian, so the lowest byte comes first in memory, and a zero there stops a
    // string read before the rest of the guard.
    EXPECT_EQ(__stack_chk_guard & 0xFF, 0u);
}

TEST(StackGuard, AnOverrunStackEndsTheProcess) {
    HANDLE smash = StartProgram("\"" + BuildFolder() + "stack_smash.exe\"");
    ASSERT_NE(smash, nullptr);
    // NTSTATUS is signed, so the cast matches it to DWORD exit codes.
    EXPECT_EQ(FinishProcess(smash, 30000), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
}

} // namespace
