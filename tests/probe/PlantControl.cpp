// The control of the planted-DLL test: loads each DLL named on its command
// line by name, as a program that searches its own folder first does, so
// that the test can see each plant load where a process lets it.
// Usage: plant_control NAME.dll ...
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    int loaded = 0;
    for (int i = 1; i < argc; ++i) {
        HMODULE module = LoadLibraryA(argv[i]);
        char path[MAX_PATH] = "";
        if (module != nullptr)
            GetModuleFileNameA(module, path, MAX_PATH);
        std::printf("%s %s\n", argv[i], module != nullptr ? path : "(not loaded)");
        loaded += module != nullptr ? 1 : 0;
    }
    return loaded == argc - 1 ? 0 : 1;
}
