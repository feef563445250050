// Overruns a stack buffer in a function the stack protector guards, with the
// launcher's own guard and failure handler linked in: the process must end
// with STATUS_STACK_BUFFER_OVERRUN before the function returns.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

__attribute__((noinline)) int Overrun(const char* text, size_t length) {
    char buffer[16];
    // Beyond the buffer, over the guard: what an attack on a bad copy does.
    std::memset(buffer, 'A', length);
    return text[0] + buffer[3];
}

} // namespace

int main(int argc, char**) {
    const size_t length = argc > 5 ? 8 : 64;
    const int result = Overrun("x", length);
    std::printf("returned %d\n", result);
    return 0;
}
