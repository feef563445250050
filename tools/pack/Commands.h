#pragma once
// loader-pack's commands. Each takes its arguments (after the command's
// name), prints what it found, human-readable or as JSON, and returns the
// exit code: 0 all is well, 1 it found errors, 2 bad usage.

int RunLint(int argc, char** argv);
int RunPlan(int argc, char** argv);
int RunPublish(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunKeygen(int argc, char** argv);

// The arguments of one command: positional ones in order, options by name.
struct Arguments {
    bool json = false;
    bool help = false;
    bool bad = false; // an unknown option, or one without its value
    const char* positional[4] = {};
    int count = 0;
    const char* installFolder = nullptr;
    const char* verid = nullptr;
    const char* keep = nullptr;
    const char* key = nullptr;
};
// knownOptions: the options with a value that the command takes, such as
// "--verid", separated by blanks.
Arguments ParseArguments(int argc, char** argv, const char* knownOptions);

// True when the arguments ask for help, or are not the command's: usage has
// then been printed and code set to the exit code.
bool ShowUsage(const Arguments& arguments, int positionalCount, const char* usage, int& code);
