/*
 * Checks the record of delivered files and the choice of what an update removes by it. The first
 * tests take records through FormatDeliveredRecord and ParseDeliveredRecord and show that both
 * refuse unusable content; the last ones give ChoosePrunes an old record next to the new package's
 * files. The two parts belong together, since a wrongly read or written path could become a
 * deletion.
 */
#include "settings/DeliveredRecord.h"
#include "update/prune/PrunePlan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHash(64, 'a');
const std::string kOther(64, 'b');

// Builds one record entry; the default hash is 64 lower-case letters, a form the parser accepts,
// so a test only states what it varies.
DeliveredFile File(const char* path, unsigned long long size = 1, const std::string& hash = kHash) {
    return {path, size, hash.c_str()};
}

TEST(DeliveredRecord, ReadsBackWhatWasWritten) {
    DeliveredRecord record;
    record.versionId = "2.1 beta";
    // The second size is the largest 64-bit value, and both parts of its path contain blanks, so a
    // path has to run to the end of its line.
    record.files = {File("app.dll", 12), File("sub folder\\data file.bin", 18446744073709551615ULL,
                                              std::string(64, '0'))};
    record.folders = {"sub folder", "plugins\\old"};
    record.left = {File("held.dll", 3, kOther)};
    const CString text = FormatDeliveredRecord(record);
    ASSERT_FALSE(text.IsEmpty());
    DeliveredRecord read;
    ASSERT_TRUE(ParseDeliveredRecord(text, read));
    EXPECT_STREQ(read.versionId, "2.1 beta");
    ASSERT_EQ(read.files.size(), 2u);
    EXPECT_STREQ(read.files[1].path, "sub folder\\data file.bin");
    EXPECT_EQ(read.files[1].size, 18446744073709551615ULL);
    EXPECT_STREQ(read.files[1].sha256, std::string(64, '0').c_str());
    ASSERT_EQ(read.folders.size(), 2u);
    EXPECT_STREQ(read.folders[1], "plugins\\old");
    ASSERT_EQ(read.left.size(), 1u);
    EXPECT_STREQ(read.left[0].path, "held.dll");
    EXPECT_EQ(read.left[0].size, 3u);
}

// One line that is not whole and well formed makes the whole record unusable:
// a removal by a record that misread one line could take what it should not.
TEST(DeliveredRecord, AnyMalformedLineMakesTheRecordUnusable) {
    const std::string start = "[delivered]\r\nverid=2\r\n";
    const std::string good = "file=1 " + kHash + " app.dll\r\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no section", "verid=2\r\n" + good},
        {"no id", "[delivered]\r\n" + good},
        {"an empty id", "[delivered]\r\nverid=\r\n" + good},
        {"the last line cut short", start + good + "file=1 " + kHash + " app"},
        {"a hash too short", start + "file=12 aaaa app.dll\r\n"},
        {"an upper-case hash", start + "file=1 " + std::string(64, 'A') + " app.dll\r\n"},
        {"a size past 64 bits", start + "file=18446744073709551616 " + kHash + " a.dll\r\n"},
        {"no path", start + "file=1 " + kHash + " \r\n"},
        {"an absolute path", start + "file=1 " + kHash + " C:\\Windows\\a.dll\r\n"},
        {"a rooted path", start + "file=1 " + kHash + " \\a.dll\r\n"},
        {"a UNC path", start + "left=1 " + kHash + " \\\\server\\share\\a.dll\r\n"},
        {"a parent step", start + "file=1 " + kHash + " sub\\..\\..\\a.dll\r\n"},
        {"a forward slash", start + "file=1 " + kHash + " sub/../a.dll\r\n"},
        {"a dot step", start + "folder=.\r\n"},
        {"an empty folder", start + "folder=\r\n"},
        {"a trailing backslash", start + "folder=sub\\\r\n"},
        {"a control character", start + "file=1 " + kHash + " a\x01.dll\r\n"},
        {"an unknown key", start + good + "files=1 " + kHash + " a.dll\r\n"},
        {"a blank line", start + good + "\r\n"},
        {"a second section", start + good + "[delivered]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveredRecord record;
        EXPECT_FALSE(ParseDeliveredRecord(c.text.c_str(), record));
    }
    // The same start and good line parse when nothing is wrong with them, so the refusals above
    // come from the altered part of each row.
    DeliveredRecord record;
    EXPECT_TRUE(ParseDeliveredRecord((start + good).c_str(), record));
}

TEST(DeliveredRecord, WritesNothingItCouldNotReadBack) {
    DeliveredRecord record;
    record.versionId = "2";
    record.files = {File("app.dll")};
    EXPECT_FALSE(FormatDeliveredRecord(record).IsEmpty());
    // A line break inside the id would start a second verid line when read back; the other rows
    // carry an empty id, a hash of the wrong form, or a path that is rooted or climbs out of the
    // folder. An empty text is the sign of refusal.
    const DeliveredRecord bad[] = {
        {"", {File("a.dll")}, {}, {}},      {"2\r\nverid=3", {File("a.dll")}, {}, {}},
        {"2", {File("..\\a.dll")}, {}, {}}, {"2", {File("a.dll", 1, "xyz")}, {}, {}},
        {"2", {}, {"C:\\x"}, {}},           {"2", {}, {}, {File("\\a.dll")}},
    };
    for (const DeliveredRecord& one : bad)
        EXPECT_TRUE(FormatDeliveredRecord(one).IsEmpty()) << one.versionId.GetString();
}

// Turns entries into plain strings, so that content and order can be compared with one EXPECT_EQ.
std::vector<std::string> Paths(const std::vector<DeliveredFile>& files) {
    std::vector<std::string> paths;
    for (const DeliveredFile& file : files)
        paths.push_back(file.path.GetString());
    return paths;
}

std::vector<std::string> Paths(const std::vector<CString>& folders) {
    std::vector<std::string> paths;
    for (const CString& folder : folders)
        paths.push_back(folder.GetString());
    return paths;
}

TEST(PrunePlan, ChoosesWhatTheRecordNamesAndTheNewPackageDoesNotDeliver) {
    PruneInputs inputs;
    inputs.before.versionId = "1";
    // Only old.dll and plugins\gone.dll pass: app.exe and Plugins\A.DLL are delivered again,
    // options.ini, MyApp.exe and log\run.log are kept, and the ~ldr names are the launcher's own.
    // The second old.dll must not be chosen twice.
    inputs.before.files = {File("app.exe"),           File("old.dll"),
                           File("Plugins\\A.DLL"),    File("plugins\\gone.dll"),
                           File("options.ini"),       File("MyApp.exe"),
                           File("~ldr.stage\\x.dll"), File("~LDR1234.tmp"),
                           File("log\\run.log"),      File("old.dll")};
    // Entries under left are candidates too: held.dll is chosen, app.exe is not because it is
    // delivered again.
    inputs.before.left = {File("held.dll"), File("app.exe")};
    inputs.before.folders = {"plugins", "old", "old\\deep", "~ldr.stage", "data"};
    // Compared without regard to case, as the file system compares names.
    inputs.delivered = {File("APP.EXE"), File("plugins\\a.dll")};
    // These stay because the new package has them, which leaves old and old\deep to remove.
    inputs.folders = {"Plugins", "data"};
    inputs.kept = {"OPTIONS.INI", "myapp.exe", "log\\run.log"};
    const PruneChoice choice = ChoosePrunes(inputs);
    EXPECT_EQ(Paths(choice.files),
              (std::vector<std::string>{"old.dll", "plugins\\gone.dll", "held.dll"}));
    // Deepest first, so a folder is emptied before its parent is tried.
    EXPECT_EQ(Paths(choice.folders), (std::vector<std::string>{"old\\deep", "old"}));
}

// Without a record nothing is chosen, whatever the package delivers: removal rests on recorded
// names alone.
TEST(PrunePlan, AnEmptyRecordChoosesNothing) {
    PruneInputs inputs;
    inputs.delivered = {File("app.exe")};
    const PruneChoice choice = ChoosePrunes(inputs);
    EXPECT_TRUE(choice.files.empty());
    EXPECT_TRUE(choice.folders.empty());
}

} // namespace
