#pragma once
// The installed launcher of UpdateFixture, and loader-pack run as publishers
// run it.

#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "tests/wine/UpdateFixture.h"
#include "update/package/PackageManifest.h"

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

    // The package's package.sig over manifest, signed with the private key of
    // keyFile as keygen wrote it: what a publisher could sign beyond what
    // publish writes.
    void WriteSignatureFile(const std::string& keyFile, const PackageManifest& manifest) const {
        const std::string keyText = ReadFileText(keyFile);
        Bytes privateKey;
        ASSERT_TRUE(Base64Decode(keyText.substr(keyText.find('\n') + 1).c_str(), privateKey));
        const CString text = FormatManifest(manifest);
        Bytes signature;
        ASSERT_TRUE(EcdsaSign(privateKey, text.GetString(), static_cast<size_t>(text.GetLength()),
                              signature));
        ASSERT_TRUE(WriteFileText(package / "package.sig",
                                  FormatSignatureFile(text, Base64Encode(signature)).GetString()));
    }

    // The outcome line of the last block of the install's update.log.
    std::string LastOutcome() const {
        std::string outcome;
        for (const std::string& line : SplitLines(ReadFileText(install / "update.log")))
            if (line.rfind("outcome:", 0) == 0)
                outcome = line;
        return outcome;
    }

    static std::string Quoted(const std::string& path) {
        std::string bare = path;
        if (!bare.empty() && bare.back() == '\\')
            bare.pop_back();
        return "\"" + bare + "\"";
    }
};
