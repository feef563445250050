// loader-pack: lint, plan, publish and verify update packages of the
// launcher. Each command says more with --help.
#include "tools/pack/Commands.h"

#include "framework/SystemCodePage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: loader-pack COMMAND ... [--json]\n"
    "  lint PACKAGE_FOLDER [--install-folder PATH]   the pitfalls of a package\n"
    "  plan PACKAGE_FOLDER INSTALL_FOLDER            what the launcher would do there\n"
    "  publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N] [--key KEYFILE]\n"
    "                                                publish a package in one step\n"
    "  verify PACKAGE_FOLDER INSTALL_FOLDER          does the install hold the package?\n"
    "  keygen KEYFILE                                a key pair for signed packages\n"
    "Exit code: 0 all is well, 1 errors found, 2 bad usage. COMMAND --help says more.\n";

} // namespace

// Goes through the arguments after the command name in one pass and does not stop at a bad one, so
// a later --help is still seen and ShowUsage can put it first. knownOptions holds the options that
// take a value, parted by single spaces; --json and --help are accepted whatever it holds.
Arguments ParseArguments(int argc, char** argv, const char* knownOptions) {
    Arguments arguments;
    // The spaces at both ends make the search below match whole options: with "--keep --key"
    // known, --ke is sought as " --ke " and not found.
    const std::string known = std::string(" ") + knownOptions + " ";
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            arguments.json = true;
        } else if (argument == "--help" || argument == "-h") {
            arguments.help = true;
        } else if (argument.rfind("--", 0) == 0) {
            // An unknown option, or one that comes last and so has no value, is bad. What follows
            // an unknown option is not skipped but judged as an argument of its own.
            if (known.find(" " + argument + " ") == std::string::npos || i + 1 >= argc) {
                arguments.bad = true;
                continue;
            }
            // The next argument is the value whatever it looks like, even with two dashes in
            // front; of a repeated option the last value stays.
            const char* value = argv[++i];
            if (argument == "--install-folder")
                arguments.installFolder = value;
            else if (argument == "--verid")
                arguments.verid = value;
            else if (argument == "--keep")
                arguments.keep = value;
            else if (argument == "--key")
                arguments.key = value;
        } else if (arguments.count < 4) {
            arguments.positional[arguments.count++] = argv[i];
        } else {
            arguments.bad = true;
        }
    }
    return arguments;
}

// Returns true when the command must stop, and only then sets code. Help wins over bad arguments:
// it goes to standard output with code 0, while bad arguments or a wrong count go to standard
// error with code 2.
bool ShowUsage(const Arguments& arguments, int positionalCount, const char* usage, int& code) {
    if (!arguments.help && !arguments.bad && arguments.count == positionalCount)
        return false;
    std::fputs(usage, arguments.help ? stdout : stderr);
    code = arguments.help ? 0 : 2;
    return true;
}

int main(int argc, char** argv) {
    UseSystemCodePageForSearches();
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const struct {
        const char* name;
        int (*run)(int, char**);
    } commands[] = {{"lint", RunLint},
                    {"plan", RunPlan},
                    {"publish", RunPublish},
                    {"verify", RunVerify},
                    {"keygen", RunKeygen}};
    for (const auto& c : commands) {
        // For "loader-pack lint X", argc is 3 and the command gets one argument, X.
        if (command == c.name)
            return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "loader-pack: no command %s\n%s", command.c_str(), kUsage);
    return 2;
}
