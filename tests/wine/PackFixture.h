#pragma once
// The installed launcher of UpdateFixture, and loader-pack run as publishers
// run it.

#include "tests/wine/UpdateFixture.h"

// What loader-pack printed and how it ended.
struct PackRun {
    DWORD exitCode;
    std::string output;
};

class PackFixture : public UpdateFixture {
protected:
    PackRun Pack(const std::string& arguments) const {
        // A file of each run's own: the console host of the last one may still
        // hold its file open.
        static int runs = 0;
        const std::string output =
            elsewhere / ("loader-pack output " + std::to_string(++runs) + ".txt");
        const DWORD code =
            RunWithOutput("\"" + BuildFolder() + "loader-pack.exe\" " + arguments, output);
        return {code, ReadFileText(output)};
    }

    static std::string Quoted(const std::string& path) {
        std::string bare = path;
        if (!bare.empty() && bare.back() == '\\')
            bare.pop_back();
        return "\"" + bare + "\"";
    }
};
