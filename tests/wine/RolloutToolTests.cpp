// Rings, rollouts and rollbacks, as publishers make them with loader-pack and
// real launchers take them: publish names who takes a package, rollout
// changes that without touching the files, rollback makes a kept version
// current again, and every publication raises the sequence a launcher with a
// key never goes below: the key holder's sequence, which nothing written on
// the share lowers or raises.
#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "crypto/Sha256.h"
#include "tests/wine/PackFixture.h"
#include "update/copy/FileArrival.h"
#include "update/package/PackageManifest.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bucket of a PC for a package, drawn here as publishers are told it is:
// the first two bytes, big-endian, of the SHA-256 of the computer name (ASCII
// letters upper-cased), a line feed and the id, modulo 100.
int BucketOf(const std::string& computer, const std::string& verid) {
    std::string text = computer;
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    text += "\n" + verid;
    CSha256 hash;
    hash.Update(text.data(), text.size());
    Sha256Digest digest;
    if (!hash.Finish(digest))
        return -1;
    return (digest.bytes[0] * 256 + digest.bytes[1]) % 100;
}

std::string ThisComputer() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof(name);
    GetComputerNameA(name, &size);
    return name;
}

const char kPackageHead[] = "[update]\r\n";

class RolloutTool : public PackFixture {
protected:
    void SetUp() override {
        PackFixture::SetUp();
        for (const char* name : {"publisher", "intruder"}) {
            const PackRun key = Pack("keygen " + Quoted(KeyPath(name)));
            ASSERT_EQ(key.exitCode, 0u) << key.output;
            publicKeys.push_back(key.output.substr(0, key.output.find_first_of("\r\n")));
        }
        for (const std::string version : {"1", "2", "3"}) {
            releases.emplace_back(new TempFolder("loader release " + version));
            MakeTree(releases.back()->Path(), {"app.dll", "help\\index.txt"});
            ASSERT_TRUE(WriteFileText(*releases.back() / "app.dll", "app.dll " + version));
        }
        MakeTree(releases[1]->Path(), {"new in 2.txt"});
    }

    std::string KeyPath(const char* name) const { return keys / (std::string(name) + ".key"); }
    // The record of the sequences signed with the key of name, beside it.
    std::string RecordPath(const char* name) const { return KeyPath(name) + ".sequence"; }
    std::string Record(const char* name = "publisher") const {
        return ReadFileText(RecordPath(name));
    }
    // " --key KEYFILE", or nothing for no key.
    std::string Key(const char* name) const {
        return name ? " --key " + Quoted(KeyPath(name)) : "";
    }

    // Release 1, 2 or 3 published as that id.
    PackRun Publish(int version, const char* key, const std::string& more = "") const {
        return Pack("publish " + Quoted(releases[static_cast<size_t>(version - 1)]->Path()) + " " +
                    Quoted(package.Path()) + " --verid " + std::to_string(version) + Key(key) +
                    " " + more);
    }
    PackRun Rollout(const std::string& more, const char* key) const {
        return Pack("rollout " + Quoted(package.Path()) + " " + more + Key(key));
    }
    PackRun Rollback(const std::string& verid, const char* key,
                     const std::string& more = "") const {
        return Pack("rollback " + Quoted(package.Path()) + " --to " + verid + Key(key) + " " +
                    more);
    }

    void ClearPackage() const {
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
    }

    // A fresh install at verid 0 with a status record and a log, and the
    // given lines (a publickey, a ring).
    void Install(const std::string& lines) {
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() +
                                      "\r\nverid=0\r\nlog=update.log\r\nstatus=" + records.Path() +
                                      "%COMPUTERNAME%.ini\r\n" + lines));
        DeleteFileA((records / (ThisComputer() + ".ini")).c_str());
    }
    std::string WithKey() const { return "publickey=" + publicKeys[0] + "\r\n"; }

    std::map<std::string, std::string> Status() const {
        return ReadRecord(records / (ThisComputer() + ".ini"));
    }

    // The fixture's watch, and the program started all the same.
    bool RunWatchingForTheBox(const std::string& arguments) {
        const bool seen = PackFixture::RunWatchingForTheBox(arguments);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " " + arguments);
        return seen;
    }

    // The package's options.ini after "[update]".
    std::string PackageSettingsText() const {
        const std::string text = ReadFileText(package / "options.ini");
        return text.rfind(kPackageHead, 0) == 0 ? text.substr(sizeof(kPackageHead) - 1) : text;
    }

    // package.sig read, and whether it verifies with the publisher's key.
    bool ReadSigned(PackageManifest& manifest, const std::string& file = "package.sig") const {
        CString signedText;
        CString signature;
        Bytes key;
        Bytes signatureBytes;
        return ParseSignatureFile(ReadFileText(package / file).c_str(), manifest, signedText,
                                  signature) &&
               Base64Decode(publicKeys[0].c_str(), key) &&
               Base64Decode(signature, signatureBytes) &&
               EcdsaVerify(key, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                           signatureBytes);
    }

    // package.sig over manifest, signed with the key of name.
    void SignAs(const char* name, const PackageManifest& manifest) const {
        WriteSignatureFile(KeyPath(name), manifest);
    }

    std::string History() const { return ReadFileText(package / "loader-pack.history"); }

    static unsigned long long SequenceOf(const PackRun& run) {
        const nlohmann::json json = nlohmann::json::parse(run.output, nullptr, false);
        return json.is_object() && json["sequence"].is_number_unsigned()
                   ? json["sequence"].get<unsigned long long>()
                   : 0;
    }

    // Holds the update folder's lock as another publish would.
    HANDLE HoldTheLock() const {
        return CreateFileA((package / "loader-pack.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                           nullptr);
    }

    TempFolder keys{"loader keys"};
    TempFolder records{"loader status"};
    std::vector<std::unique_ptr<TempFolder>> releases;
    std::vector<std::string> publicKeys;
};

// publish --rings and --rollout write the keys into options.ini and, signed,
// into the signature; a real launcher with the key takes the package only
// where they admit it, and elsewhere keeps its version, shows no box, and
// records that it waits, and why.
TEST_F(RolloutTool, PublishNamesWhoTakesThePackageAndSignsIt) {
    const int bucket = BucketOf(ThisComputer(), "2");
    ASSERT_GE(bucket, 0);
    const std::string atBucket = std::to_string(bucket);
    const std::string aboveBucket = std::to_string(bucket + 1);
    const struct {
        const char* name;
        std::string options;
        std::string ring;  // of the PC; empty for none
        std::string lines; // options.ini's after the lists
        bool admitted;
        std::string reason = {};
    } cases[] = {
        {"every PC", "", "", "", true},
        {"a ring named, in other case", "--rings \"Pilot; IT\"", "it", "rings=Pilot;IT\r\n", true},
        {"a ring not named", "--rings pilot,it", "sales", "rings=pilot;it\r\n", false,
         "the ring sales is not among the package's rings pilot;it"},
        {"a PC of no ring", "--rings pilot", "", "rings=pilot\r\n", false,
         "this PC names no ring, the package is for the rings pilot"},
        {"rollout 0", "--rollout 0", "pilot", "rollout=0\r\n", false,
         "the bucket " + atBucket + " is not below the rollout of 0"},
        {"rollout 100", "--rollout 100", "", "rollout=100\r\n", true},
        {"a rollout up to the PC's bucket", "--rollout " + atBucket, "",
         "rollout=" + atBucket + "\r\n", false,
         "the bucket " + atBucket + " is not below the rollout of " + atBucket},
        {"a rollout past the PC's bucket, in its ring", "--rings pilot --rollout 0" + aboveBucket,
         "PILOT", "rings=pilot\r\nrollout=" + aboveBucket + "\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        const PackRun run = Publish(2, "publisher", c.options);
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(PackageSettingsText(), "verid=2\r\nfiles=2\\*\r\ndirs=\r\n" + c.lines);
        PackageManifest manifest;
        ASSERT_TRUE(ReadSigned(manifest));
        const std::string signature = ReadFileText(package / "package.sig");
        for (const std::string& line : SplitLines(c.lines))
            EXPECT_NE(signature.find(" |" + line + "\r\n"), std::string::npos) << signature;
        EXPECT_EQ(manifest.hasRings, c.lines.find("rings=") != std::string::npos);
        EXPECT_EQ(manifest.hasRollout, c.lines.find("rollout=") != std::string::npos);

        Install(WithKey() + (c.ring.empty() ? "" : "ring=" + c.ring + "\r\n"));
        const bool seen = RunWatchingForTheBox("rings");
        EXPECT_EQ(seen, c.admitted && HaveDisplay());
        EXPECT_EQ(InstalledVersionId(), c.admitted ? "2" : "0");
        EXPECT_EQ(ReadFileText(install / "app.dll"), c.admitted ? "app.dll 2" : "");
        std::map<std::string, std::string> status = Status();
        EXPECT_EQ(status["outcome"], c.admitted ? "updated" : "waiting");
        EXPECT_EQ(status["ring"], c.ring);
        EXPECT_NE(status["reason"].find(c.reason), std::string::npos) << status["reason"];
    }
}

// Values the package cannot carry, and commands without what they need, are
// bad usage: one line, exit code 2, nothing written.
TEST_F(RolloutTool, BadRingsRolloutsAndIdsAreBadUsage) {
    ASSERT_EQ(Publish(1, nullptr).exitCode, 0u);
    const std::string publish =
        "publish " + Quoted(releases[1]->Path()) + " " + Quoted(package.Path()) + " --verid 2 ";
    const std::string rollout = "rollout " + Quoted(package.Path()) + " ";
    const std::string rollback = "rollback " + Quoted(package.Path()) + " ";
    const struct {
        std::string arguments;
        const char* shown;
    } cases[] = {
        {publish + "--rollout 101", "--rollout: an integer from 0 to 100 is needed, not 101"},
        {publish + "--rollout -1", "--rollout: an integer from 0 to 100 is needed, not -1"},
        {publish + "--rollout 1.5", "an integer from 0 to 100 is needed, not 1.5"},
        {publish + "--rollout \"\"", "an integer from 0 to 100 is needed, not "},
        {publish + "--rollout 50%", "an integer from 0 to 100 is needed, not 50%"},
        {publish + "--rings \"\"", "--rings: at least one ring name is needed"},
        {publish + "--rings \" ; ,\"", "--rings: at least one ring name is needed"},
        {publish + "--rings a=b",
         "a ring name holds no \"=\", quote or control character, not a=b"},
        {publish + "--rings \"pilot;a\tb\"", "a ring name holds no"},
        {publish + "--rings " + std::string(1100, 'r'), "--rings: the rings are 1100 bytes long"},
        {rollout, "--percent is required"},
        {rollout + "--percent 200", "--percent: an integer from 0 to 100 is needed, not 200"},
        {rollout + "--percent 10 --rings \";\"", "--rings: at least one ring name is needed"},
        {rollback, "--to is required"},
        {rollback + "--to ..\\1", "\"..\\1\" cannot be a version id"},
        {rollback + "--to loader-pack.signed", "cannot be a version id"},
    };
    const Tree before = Snapshot(package.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        EXPECT_EQ(SplitLines(run.output).size(), 1u) << run.output;
        EXPECT_EQ(Snapshot(package.Path()), before);
    }
    const struct {
        const char* arguments;
        const char* shown;
    } help[] = {{"rollout --help", "Usage: loader-pack rollout"},
                {"help rollback", "Usage: loader-pack rollback"}};
    for (const auto& c : help) {
        SCOPED_TRACE(c.arguments);
        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
}

// rollout changes who takes the current package, and nothing of its files:
// options.ini (and the signature, signed again over the same files) name the
// new rings and rollout, each rollout raises the sequence, and a launcher
// with the key takes the package so changed.
TEST_F(RolloutTool, RolloutChangesOnlyWhoTakesThePackage) {
    const struct {
        std::string options;
        std::string lines; // options.ini's after the lists
    } steps[] = {
        {"--percent 50", "rings=pilot\r\nrollout=50\r\n"},
        {"--percent 020 --rings \"it, sales\"", "rings=it;sales\r\nrollout=20\r\n"},
        {"--percent 100 --rings \"\"", "rollout=100\r\n"},
    };
    for (const char* key : {"publisher", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(key ? "signed" : "unsigned");
        ClearPackage();
        ASSERT_EQ(Publish(2, key, "--rings pilot --rollout 10 --skipunchanged --required").exitCode,
                  0u);
        const Tree files = Snapshot(package / "2\\");
        PackageManifest published;
        EXPECT_EQ(ReadSigned(published), key != nullptr);
        unsigned long long sequence = published.sequence;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.options);
            const PackRun run = Rollout(step.options + " --json", key);
            ASSERT_EQ(run.exitCode, 0u) << run.output;
            EXPECT_EQ(PackageSettingsText(),
                      "verid=2\r\nfiles=2\\*\r\ndirs=\r\nskipunchanged=1\r\n" + step.lines +
                          "required=1\r\n");
            EXPECT_NE(ReadFileText(package / "package.index").find(" |required=1\r\n"),
                      std::string::npos);
            EXPECT_EQ(Snapshot(package / "2\\"), files);
            EXPECT_GT(SequenceOf(run), sequence) << run.output;
            sequence = SequenceOf(run);
            EXPECT_NE(History().find("sequence=" + std::to_string(sequence) + "\r\n"),
                      std::string::npos)
                << History();
            if (!key) {
                EXPECT_FALSE(FileExists(package / "package.sig"));
                continue;
            }
            PackageManifest manifest;
            ASSERT_TRUE(ReadSigned(manifest));
            EXPECT_EQ(manifest.sequence, sequence);
            EXPECT_TRUE(manifest.skipUnchanged);
            EXPECT_TRUE(manifest.required);
            EXPECT_EQ(manifest.hasRings, step.lines.find("rings=") != std::string::npos);
            const std::string signature = ReadFileText(package / "package.sig");
            for (const std::string& line : SplitLines(step.lines))
                EXPECT_NE(signature.find(" |" + line + "\r\n"), std::string::npos) << signature;
            ASSERT_EQ(manifest.entries.size(), published.entries.size());
            for (const auto& entry : published.entries) {
                const ManifestFile* file = manifest.Find(entry.second.name);
                ASSERT_NE(file, nullptr) << entry.first;
                EXPECT_EQ(file->size, entry.second.size);
                EXPECT_TRUE(file->sha256 == entry.second.sha256);
            }
        }
        Install((key ? WithKey() : "") + "ring=sales\r\n");
        RunWatchingForTheBox("rolled out");
        EXPECT_EQ(InstalledVersionId(), "2");
        EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll 2");
        EXPECT_EQ(Status()["outcome"], "updated");
    }
}

// A rollout that cannot sign its change as the package was signed, or
// cannot run at all, changes nothing on the share and says why. Only the
// latest publication is signed again: an older package put back on the
// share would otherwise come back with a new, higher sequence.
TEST_F(RolloutTool, ARolloutThatCannotBeSignedChangesNothing) {
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto setting = [&](const char* key, const char* value) {
        return [=] {
            ASSERT_TRUE(WritePrivateProfileStringA("update", key, value,
                                                   (package / "options.ini").c_str()));
        };
    };
    // The package as it is now comes back after step: its options.ini and
    // package.sig, as whoever can write the share keeps them.
    const auto putBackAfter = [&](std::function<void()> step) {
        return [=] {
            const std::string settings = ReadFileText(package / "options.ini");
            const std::string signature = ReadFileText(package / "package.sig");
            step();
            ASSERT_TRUE(WriteFileText(package / "options.ini", settings));
            ASSERT_TRUE(WriteFileText(package / "package.sig", signature));
        };
    };
    const struct {
        const char* name;
        std::function<void()> prepare; // after a signed publish of 2 with rollout 10
        const char* key;
        const char* shown;
    } cases[] = {
        {"a signed package and no key", [] {}, nullptr,
         "a rollout needs --key to sign its new settings"},
        {"a signature changed on the share",
         [&] {
             std::string signature = ReadFileText(package / "package.sig");
             signature.replace(signature.find("|rollout=10"), 11, "|rollout=90");
             ASSERT_TRUE(WriteFileText(package / "package.sig", signature));
             setting("rollout", "90")();
         },
         "publisher", "package.sig does not verify with the key"},
        {"a signature of another key", [] {}, "intruder",
         "package.sig does not verify with the key"},
        {"options.ini naming another id", setting("verid", "3"), "publisher",
         "package.sig is not the package"},
        {"options.ini naming other lists", setting("dirs", "2\\help"), "publisher",
         "its lists differ from options.ini's"},
        {"no package options.ini",
         [&] { ASSERT_TRUE(DeleteFileA((package / "options.ini").c_str())); }, "publisher",
         "options.ini names no package"},
        {"a key for an unsigned package",
         [&] {
             ClearPackage();
             ASSERT_EQ(Publish(2, nullptr, "--rollout 10").exitCode, 0u);
         },
         "publisher", "the package is not signed"},
        {"another publish holds the lock",
         [&] {
             held = HoldTheLock();
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         "publisher", "loader-pack.lock was not taken in 1 s"},
        {"an older package put back on the share",
         putBackAfter([&] { ASSERT_EQ(Publish(3, "publisher").exitCode, 0u); }), "publisher",
         "package.sig (sequence 1) is not the latest publication: "},
        {"the package as first signed put back after a rollout",
         putBackAfter([&] { ASSERT_EQ(Rollout("--percent 30", "publisher").exitCode, 0u); }),
         "publisher", "package.sig (sequence 1) is not the latest publication: "},
        {"a package rolled back from put back",
         [&] {
             ASSERT_EQ(Publish(3, "publisher").exitCode, 0u);
             putBackAfter([&] { ASSERT_EQ(Rollback("2", "publisher").exitCode, 0u); })();
         },
         "publisher", "package.sig (sequence 2) is not the latest publication: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        ASSERT_TRUE(DeleteFileA(RecordPath("publisher").c_str()));
        ASSERT_EQ(Publish(2, "publisher", "--rollout 10").exitCode, 0u);
        c.prepare();
        const std::string recorded = Record();
        const Tree before = Snapshot(package.Path());
        const PackRun run = Rollout("--percent 50 --wait 1", c.key);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("nothing was changed"), std::string::npos) << run.output;
        EXPECT_EQ(Snapshot(package.Path()), before);
        EXPECT_EQ(Record(), recorded);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
}

// rollback makes a kept version current again, for every PC, and a real
// launcher that installed the newer one applies the older files at its next
// start; the id rolled back to is the history's last again.
TEST_F(RolloutTool, RollbackAppliesTheOlderFiles) {
    for (const char* key : {static_cast<const char*>(nullptr), "publisher"}) {
        SCOPED_TRACE(key ? "signed" : "unsigned");
        ClearPackage();
        // Signed, 1 is taken back as it was signed; unsigned, as the current package is.
        ASSERT_EQ(Publish(1, key, key ? "--skipunchanged --required" : "").exitCode, 0u);
        ASSERT_EQ(
            Publish(2, key,
                    key ? "--rings pilot --rollout 50" : "--rings pilot --rollout 50 --required")
                .exitCode,
            0u);
        ASSERT_EQ(Rollout("--percent 100", key).exitCode, 0u);
        Install((key ? WithKey() : "") + "ring=pilot\r\n");
        RunWatchingForTheBox("at 2");
        ASSERT_EQ(InstalledVersionId(), "2");
        ASSERT_EQ(ReadFileText(install / "app.dll"), "app.dll 2");
        // A folder without files is nothing a signature covers.
        MakeTree(package.Path(), {"1\\plugins\\"});

        const PackRun run = Rollback("1", key);
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find("rolled back to 1 in " + package.Path() + " (the package was 2)"),
                  std::string::npos)
            << run.output;
        // No rings and no rollout: every PC.
        EXPECT_EQ(PackageSettingsText(), std::string("verid=1\r\nfiles=1\\*\r\ndirs=\r\n") +
                                             (key ? "skipunchanged=1\r\n" : "") + "required=1\r\n");
        EXPECT_EQ(History(), "2\r\n1\r\nsequence=4\r\n");
        if (key) {
            PackageManifest manifest;
            ASSERT_TRUE(ReadSigned(manifest));
            EXPECT_EQ(manifest.sequence, 4u);
            EXPECT_FALSE(manifest.hasRings || manifest.hasRollout);
            EXPECT_TRUE(manifest.required);
        }

        RunWatchingForTheBox("back at 1");
        EXPECT_EQ(InstalledVersionId(), "1");
        EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll 1");
        EXPECT_EQ(Status()["outcome"], "updated");
        EXPECT_EQ(InstalledSetting("sequence"), key ? "4" : "");
    }
}

// A rollback that cannot be made changes nothing on the share, and says why:
// no such version kept, or, signed, nothing it could sign as it was signed.
TEST_F(RolloutTool, ARollbackThatCannotBeMadeChangesNothing) {
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto publish = [&](std::vector<int> versions, const char* key,
                             const std::string& more = "") {
        return [=] {
            for (const int version : versions)
                ASSERT_EQ(Publish(version, key, more).exitCode, 0u);
        };
    };
    const auto then = [](std::function<void()> first, std::function<void()> second) {
        return [=] {
            first();
            second();
        };
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* verid;
        const char* key;
        std::vector<std::string> shown;
    } cases[] = {
        {"an id never published",
         publish({1, 2}, nullptr),
         "3",
         nullptr,
         {"3 is no version folder that publish keeps there"}},
        {"an id whose folder publish removed",
         publish({1, 2, 3}, nullptr),
         "1",
         nullptr,
         {"1 is no version folder that publish keeps there"}},
        {"a folder put there by hand",
         then(publish({1}, nullptr), [&] { MakeTree(package.Path(), {"4\\app.dll"}); }),
         "4",
         nullptr,
         {"4 is no version folder that publish keeps there"}},
        {"a signed package and no key",
         publish({1, 2}, "publisher"),
         "1",
         nullptr,
         {"a rollback needs --key"}},
        {"no kept signature",
         then(publish({1}, nullptr), publish({2}, "publisher")),
         "1",
         "publisher",
         {"the kept signature " + package / "loader-pack.signed\\1.sig is missing"}},
        {"a kept signature of another key",
         publish({1, 2}, "publisher"),
         "1",
         "intruder",
         {"loader-pack.signed\\1.sig does not verify with the key"}},
        {"a kept file changed on the share",
         then(publish({1, 2}, "publisher"),
              [&] { ASSERT_TRUE(WriteFileText(package / "1\\app.dll", "evil.dll")); }),
         "1",
         "publisher",
         {"1 differs from what " + package / "loader-pack.signed\\1.sig signed",
          "\n  differs    app.dll"}},
        {"a file added to the kept folder",
         then(publish({1, 2}, "publisher"),
              [&] { MakeTree(package.Path(), {"1\\help\\evil.dll"}); }),
         "1",
         "publisher",
         {"\n  extra      help\\evil.dll"}},
        {"a kept file deleted",
         then(publish({1, 2}, "publisher"),
              [&] { ASSERT_TRUE(DeleteFileA((package / "1\\help\\index.txt").c_str())); }),
         "1",
         "publisher",
         {"\n  missing    help\\index.txt"}},
        {"a kept file and its kept signature changed alike",
         then(publish({1, 2}, "publisher"),
              [&] {
                  ASSERT_TRUE(WriteFileText(package / "1\\app.dll", "evil.dll"));
                  FileContent evil;
                  ASSERT_TRUE(ReadFileContent((package / "1\\app.dll").c_str(), evil));
                  const std::string kept = package / "loader-pack.signed\\1.sig";
                  PackageManifest manifest;
                  CString signedText;
                  CString signature;
                  ASSERT_TRUE(ParseSignatureFile(ReadFileText(kept).c_str(), manifest, signedText,
                                                 signature));
                  manifest.Add("1\\app.dll", {"", evil.size, evil.sha256});
                  ASSERT_TRUE(WriteFileText(
                      kept, FormatSignatureFile(FormatManifest(manifest), signature).GetString()));
              }),
         "1",
         "publisher",
         {"loader-pack.signed\\1.sig does not verify with the key"}},
        {"another publish holds the lock",
         then(publish({1, 2}, nullptr),
              [&] {
                  held = HoldTheLock();
                  ASSERT_NE(held, INVALID_HANDLE_VALUE);
              }),
         "1",
         nullptr,
         {"loader-pack.lock was not taken in 1 s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        c.prepare();
        const Tree before = Snapshot(package.Path());
        const PackRun run = Rollback(c.verid, c.key, "--wait 1 --json");
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        for (const std::string& shown : c.shown)
            EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
        EXPECT_NE(run.output.find("\"rolledBack\":false"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("nothing was changed"), std::string::npos) << run.output;
        EXPECT_EQ(Snapshot(package.Path()), before);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
}

// Whoever can write to the share can put back an older package with its
// genuine signature; a launcher that applied a newer one refuses it. The
// publisher's rollback to the same files is a new publication, and applies.
TEST_F(RolloutTool, AReplayedOlderPackageIsRefusedWhileASignedRollbackApplies) {
    ASSERT_EQ(Publish(1, "publisher").exitCode, 0u);
    const std::string settingsOf1 = ReadFileText(package / "options.ini");
    const std::string signatureOf1 = ReadFileText(package / "package.sig");
    ASSERT_EQ(Publish(2, "publisher").exitCode, 0u);
    Install(WithKey());
    RunWatchingForTheBox("at 2");
    ASSERT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(InstalledSetting("sequence"), "2");

    // The replay: package 1 as it was published, its version folder still kept.
    ASSERT_TRUE(WriteFileText(package / "package.sig", signatureOf1));
    ASSERT_TRUE(WriteFileText(package / "options.ini", settingsOf1));
    RunWatchingForTheBox("replayed");
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll 2");
    EXPECT_NE(ReadFileText(install / "update.log").find("older than a package already applied"),
              std::string::npos)
        << ReadFileText(install / "update.log");
    std::map<std::string, std::string> status = Status();
    EXPECT_EQ(status["outcome"], "refused");
    EXPECT_EQ(status["reason"], "older than a package already applied");

    const PackRun run = Rollback("1", "publisher");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    RunWatchingForTheBox("rolled back");
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll 1");
    EXPECT_EQ(LastOutcome(), "outcome:     recorded 1");
    EXPECT_EQ(InstalledSetting("sequence"), "3");
}

// Every publish, rollout and rollback takes the next sequence. Signed, it is
// one above the key's record and every signature of the share that verifies
// with the key; an unsigned publication's, which no launcher checks, counts
// on from the history's line and signs nothing. Text and JSON tell it.
TEST_F(RolloutTool, TheSequenceRisesWithEveryPublication) {
    const auto sequenceOf = [&](const PackRun& run) {
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        return SequenceOf(run);
    };
    EXPECT_EQ(Record(), "sequence=0\r\n");
    EXPECT_EQ(sequenceOf(Publish(1, nullptr, "--json")), 1u);
    // The history's line is unsigned text: no signed sequence counts from it.
    EXPECT_EQ(sequenceOf(Publish(2, "publisher", "--json")), 1u);
    EXPECT_EQ(sequenceOf(Rollout("--percent 10 --json", "publisher")), 2u);
    EXPECT_EQ(sequenceOf(Rollback("2", "publisher", "--json")), 3u);
    EXPECT_EQ(History(), "1\r\n2\r\nsequence=3\r\n");
    EXPECT_EQ(Record(), "sequence=3\r\n");

    const PackRun publish = Publish(3, "publisher", "--keep 3");
    EXPECT_EQ(publish.exitCode, 0u) << publish.output;
    EXPECT_NE(publish.output.find("\nsequence: 4, signed\r\n"), std::string::npos)
        << publish.output;
    const PackRun plain = Pack("publish " + Quoted(releases[0]->Path()) + " " +
                               Quoted(elsewhere / "unsigned") + " --verid 1");
    EXPECT_NE(plain.output.find("\nsequence: 1, not signed\r\n"), std::string::npos)
        << plain.output;

    // A signature that does not verify with the key is not trusted for it.
    PackageManifest forged;
    ASSERT_TRUE(ReadSigned(forged));
    forged.sequence = 900;
    SignAs("intruder", forged);
    EXPECT_EQ(sequenceOf(Rollback("2", "publisher", "--json")), 5u);

    ASSERT_TRUE(WriteFileText(RecordPath("publisher"), "sequence=999999999999999999\r\n"));
    const Tree before = Snapshot(package.Path());
    const PackRun last = Publish(1, "publisher");
    EXPECT_EQ(last.exitCode, 1u) << last.output;
    EXPECT_NE(last.output.find("the sequence 999999999999999999 signed with " +
                               KeyPath("publisher") +
                               " is the last a sequence can be; nothing was published"),
              std::string::npos)
        << last.output;
    EXPECT_EQ(Snapshot(package.Path()), before);
}

// The sequence is the key holder's: whoever writes the share can neither
// lower it (a replay would then pass) nor raise it to the last (nothing
// could be published again). Each case starts from packages 1 and 2
// published signed (sequences 1 and 2, both kept) and changes the share or
// the record, then a command runs; a signed one takes one above the highest
// of the record and the signatures that verify, and records it.
TEST_F(RolloutTool, TheSequenceIsTheKeyHoldersNotTheShares) {
    const std::string last = "999999999999999999";
    const auto history = [&](const std::string& line) {
        return [=] {
            ASSERT_TRUE(WriteFileText(package / "loader-pack.history", "1\r\n2\r\n" + line));
        };
    };
    const auto removed = [&](std::vector<std::string> files) {
        return [=] {
            for (const std::string& file : files)
                ASSERT_TRUE(DeleteFileA((package / file).c_str())) << file;
        };
    };
    const auto forged = [&](const std::string& file) {
        return [=] {
            PackageManifest manifest;
            ASSERT_TRUE(ReadSigned(manifest));
            manifest.sequence = 900;
            SignAs("intruder", manifest);
            if (file != "package.sig") {
                ASSERT_TRUE(MoveFileExA((package / "package.sig").c_str(), (package / file).c_str(),
                                        MOVEFILE_REPLACE_EXISTING));
            }
        };
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<PackRun()> command;
        unsigned long long sequence;
        bool signs = true;
    } cases[] = {
        {"the history's line lowered", history("sequence=0\r\n"),
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"the history's line at the last", history("sequence=" + last + "\r\n"),
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"the history's line at the last, a rollout", history("sequence=" + last + "\r\n"),
         [&] { return Rollout("--percent 50 --json", "publisher"); }, 3},
        {"the history's line at the last, a rollback", history("sequence=" + last + "\r\n"),
         [&] { return Rollback("1", "publisher", "--json"); }, 3},
        {"the history's line at the last, unsigned",
         [&] {
             ClearPackage();
             history("sequence=" + last + "\r\n")();
         },
         [&] { return Publish(3, nullptr, "--json"); }, 999999999999999999ULL, false},
        {"the history's line no number, unsigned",
         [&] {
             ClearPackage();
             history("sequence=-1\r\n")();
         },
         [&] { return Publish(3, nullptr, "--json"); }, 1, false},
        {"the record lost: the share's signatures carry it",
         [&] { ASSERT_TRUE(DeleteFileA(RecordPath("publisher").c_str())); },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"the record lost, package.sig gone: the kept signatures carry it",
         [&] {
             ASSERT_TRUE(DeleteFileA(RecordPath("publisher").c_str()));
             removed({"package.sig", "options.ini"})();
         },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"the share lost: the record carries it", [&] { ClearPackage(); },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"the signatures gone and the history lowered",
         [&] {
             removed({"package.sig", "loader-pack.signed\\1.sig", "loader-pack.signed\\2.sig"})();
             history("sequence=0\r\n")();
         },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"a record above the share's",
         [&] { ASSERT_TRUE(WriteFileText(RecordPath("publisher"), "sequence=40\r\n")); },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 41},
        {"package.sig of another key, sequence 900", forged("package.sig"),
         [&] { return Rollback("1", "publisher", "--json"); }, 3},
        {"a kept signature of another key, sequence 900", forged("loader-pack.signed\\9.sig"),
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
        {"a kept signature raised by hand",
         [&] {
             const std::string kept = package / "loader-pack.signed\\2.sig";
             std::string text = ReadFileText(kept);
             text.replace(text.find("sequence=2"), 10, "sequence=80");
             ASSERT_TRUE(WriteFileText(kept, text));
         },
         [&] { return Publish(3, "publisher", "--json --keep 3"); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        ASSERT_TRUE(DeleteFileA(RecordPath("publisher").c_str()));
        ASSERT_EQ(Publish(1, "publisher").exitCode, 0u);
        ASSERT_EQ(Publish(2, "publisher").exitCode, 0u);
        ASSERT_EQ(Record(), "sequence=2\r\n");
        c.change();
        const std::string recorded = Record();
        const PackRun run = c.command();
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(SequenceOf(run), c.sequence) << run.output;
        EXPECT_NE(History().find("sequence=" + std::to_string(c.sequence) + "\r\n"),
                  std::string::npos)
            << History();
        if (!c.signs) {
            EXPECT_EQ(Record(), recorded);
            continue;
        }
        PackageManifest manifest;
        ASSERT_TRUE(ReadSigned(manifest));
        EXPECT_EQ(manifest.sequence, c.sequence);
        EXPECT_EQ(Record(), "sequence=" + std::to_string(c.sequence) + "\r\n");
    }
}

// Two publishers holding copies of one key, each with a record of its own,
// publish, roll out and roll back in turn: the share's signatures tell each
// what the other signed, so the sequence never goes back.
TEST_F(RolloutTool, TwoCopiesOfOneKeyNeverGoBackwards) {
    TempFolder other("loader other keys");
    const std::string copy = other / "publisher.key";
    ASSERT_TRUE(CopyFileA(KeyPath("publisher").c_str(), copy.c_str(), TRUE));
    const std::string first = " --key " + Quoted(KeyPath("publisher")) + " --json";
    const std::string second = " --key " + Quoted(copy) + " --json";
    const auto publish = [&](int version, const std::string& key) {
        return Pack("publish " + Quoted(releases[static_cast<size_t>(version - 1)]->Path()) + " " +
                    Quoted(package.Path()) + " --verid " + std::to_string(version) + key);
    };
    const std::function<PackRun()> steps[] = {
        [&] { return publish(1, first); },
        [&] { return publish(2, second); },
        [&] { return publish(3, first); },
        [&] { return Pack("rollout " + Quoted(package.Path()) + " --percent 50" + second); },
        [&] { return Pack("rollback " + Quoted(package.Path()) + " --to 2" + first); },
        [&] { return publish(1, second); },
        [&] { return publish(3, second); },
        [&] { return Pack("rollout " + Quoted(package.Path()) + " --percent 10" + first); },
    };
    unsigned long long sequence = 0;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const PackRun run = steps[i]();
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_GT(SequenceOf(run), sequence) << run.output;
        sequence = SequenceOf(run);
        PackageManifest manifest;
        ASSERT_TRUE(ReadSigned(manifest));
        EXPECT_EQ(manifest.sequence, sequence);
    }
    EXPECT_EQ(sequence, 8u);
}

// A record that is there but holds no sequence, cannot be read or cannot be
// written stops every signed command before anything reaches the share; it
// is never taken as 0, which would hand the sequence back to the share.
TEST_F(RolloutTool, ASequenceRecordThatCannotBeUsedChangesNothing) {
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string shown;
    } spoiled[] = {
        {"no number",
         [&] { ASSERT_TRUE(WriteFileText(RecordPath("publisher"), "sequence=4x\r\n")); },
         "the sequence record " + RecordPath("publisher") +
             " holds no sequence; it should hold one line, sequence=N"},
        {"empty", [&] { ASSERT_TRUE(WriteFileText(RecordPath("publisher"), "")); },
         "holds no sequence"},
        {"a folder",
         [&] {
             ASSERT_TRUE(DeleteFileA(RecordPath("publisher").c_str()));
             ASSERT_TRUE(CreateDirectoryA(RecordPath("publisher").c_str(), nullptr));
         },
         "the sequence record " + RecordPath("publisher") + " cannot be read: "},
        {"not writable",
         // Its one-step replace writes publisher.key.sequence.new first.
         [&] {
             ASSERT_TRUE(CreateDirectoryA((RecordPath("publisher") + ".new").c_str(), nullptr));
         },
         "writing the sequence record " + RecordPath("publisher") + " failed: "},
    };
    const struct {
        const char* name;
        std::function<PackRun()> run;
        const char* ending;
    } commands[] = {
        {"publish", [&] { return Publish(3, "publisher"); }, "nothing was published"},
        {"rollout", [&] { return Rollout("--percent 50", "publisher"); }, "nothing was changed"},
        {"rollback", [&] { return Rollback("1", "publisher"); }, "nothing was changed"},
    };
    for (const auto& r : spoiled) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            ClearPackage();
            RemoveTree(RecordPath("publisher") + ".new");
            RemoveTree(RecordPath("publisher"));
            ASSERT_EQ(Publish(1, "publisher").exitCode, 0u);
            ASSERT_EQ(Publish(2, "publisher").exitCode, 0u);
            r.spoil();
            const Tree share = Snapshot(package.Path());
            const Tree keyFolder = Snapshot(keys.Path());
            const PackRun run = c.run();
            EXPECT_EQ(run.exitCode, 1u) << run.output;
            EXPECT_NE(run.output.find(r.shown), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
            EXPECT_EQ(Snapshot(package.Path()), share);
            EXPECT_EQ(Snapshot(keys.Path()), keyFolder);
        }
    }
    RemoveTree(RecordPath("publisher") + ".new");
}

// The replay that a lowered history let through: PCs applied package 2;
// the share's history is lowered, package 1 put back and the kept signature
// of 2 deleted; the publisher's next package still goes above what PCs
// applied, so a later replay of package 2 is refused on every PC.
TEST_F(RolloutTool, AHistoryLoweredLetsNoReplayThrough) {
    ASSERT_EQ(Publish(1, "publisher", "--keep 3").exitCode, 0u);
    const std::string settingsOf1 = ReadFileText(package / "options.ini");
    const std::string signatureOf1 = ReadFileText(package / "package.sig");
    ASSERT_EQ(Publish(2, "publisher", "--keep 3").exitCode, 0u);
    const std::string settingsOf2 = ReadFileText(package / "options.ini");
    const std::string signatureOf2 = ReadFileText(package / "package.sig");
    Install(WithKey());
    RunWatchingForTheBox("at 2");
    ASSERT_EQ(InstalledVersionId(), "2");
    ASSERT_EQ(InstalledSetting("sequence"), "2");

    ASSERT_TRUE(WriteFileText(package / "loader-pack.history", "1\r\n2\r\nsequence=0\r\n"));
    ASSERT_TRUE(WriteFileText(package / "options.ini", settingsOf1));
    ASSERT_TRUE(WriteFileText(package / "package.sig", signatureOf1));
    ASSERT_TRUE(DeleteFileA((package / "loader-pack.signed\\2.sig").c_str()));
    const PackRun run = Publish(3, "publisher", "--keep 3");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("\nsequence: 3, signed\r\n"), std::string::npos) << run.output;
    RunWatchingForTheBox("at 3");
    ASSERT_EQ(InstalledVersionId(), "3");
    EXPECT_EQ(InstalledSetting("sequence"), "3");

    ASSERT_TRUE(WriteFileText(package / "options.ini", settingsOf2));
    ASSERT_TRUE(WriteFileText(package / "package.sig", signatureOf2));
    RunWatchingForTheBox("replayed");
    EXPECT_EQ(InstalledVersionId(), "3");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll 3");
    EXPECT_EQ(Status()["outcome"], "refused");
    EXPECT_EQ(Status()["reason"], "older than a package already applied");
}

} // namespace
