// The pure parts of updates from a web server: the sources "updatepath"
// names, "webtimeout", wildcards and order over an index's names, the index
// listing the walk asks, and the index's text.
#include "framework/CodePage.h"
#include "settings/SettingValues.h"
#include "update/copy/IndexListing.h"
#include "update/copy/NameMatch.h"
#include "update/package/PackageManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens the list into one string, each source as its kind, its text and a semicolon, so that
// one comparison covers count, order, kind and exact text. An empty list gives an empty string.
std::string Joined(const std::vector<UpdateSourceText>& sources) {
    std::string text;
    for (const UpdateSourceText& source : sources)
        text += std::string(source.web ? "web:" : "dir:") + source.text.GetString() + ";";
    return text;
}

TEST(UpdateSources, SplitAtBarsTrimmedInOrder) {
    const struct {
        const char* value;
        const char* sources;
    } cases[] = {
        {"", ""},
        {"\\\\srv\\app", "dir:\\\\srv\\app;"},
        // One source is taken as written, as it always was.
        {" update ", "dir: update ;"},
        {"https://updates.example.com/app/", "web:https://updates.example.com/app/;"},
        {"HTTP://h/", "web:HTTP://h/;"},
        {"\\\\srv\\app|https://h/app/", "dir:\\\\srv\\app;web:https://h/app/;"},
        {" http://h/ | update |", "web:http://h/;dir:update;"},
        {"||", ""},
        {"ftp://h/|httpx://h/", "dir:ftp://h/;dir:httpx://h/;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(SplitUpdateSources(c.value)), c.sources) << c.value;
}

// In code page 932, 0x7C ("|") is also the second byte of characters such
// as 0x83 0x7C: only a whole "|" separates.
TEST(UpdateSources, ABarThatIsASecondByteDoesNotSplit) {
    const unsigned char japanese[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    SetMultibyteCodePage(japanese);
    // The first bar belongs to the character begun by 0x83, so the first source runs on to the bar
    // before z: two sources, not three.
    EXPECT_EQ(Joined(SplitUpdateSources("x\x83|y|z")), "dir:x\x83|y;dir:z;");
    // At the very end such a byte must not pass for a trailing separator, or the path would lose
    // half of its last character.
    EXPECT_EQ(Joined(SplitUpdateSources("\\\\srv\\\x83|")), "dir:\\\\srv\\\x83|;");
    SetMultibyteCodePage(nullptr);
}

// Leading zeros are allowed, so 060 is 60, but a blank, sign, unit or fraction refuses the whole
// text. 99999999999 does not fit a 32-bit unsigned long and must be refused too.
TEST(WebTimeout, WholeSecondsFromOneToSixty) {
    const struct {
        const char* text;
        bool valid;
        unsigned long seconds;
    } cases[] = {
        {"1", true, 1},   {"3", true, 3},   {"60", true, 60},  {"060", true, 60},
        {"0", false, 0},  {"61", false, 0}, {"", false, 0},    {" 5", false, 0},
        {"5s", false, 0}, {"-1", false, 0}, {"2.5", false, 0}, {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        // 77 lies outside the accepted range, so finding it afterwards proves that a refused text
        // leaves the caller's value alone.
        unsigned long seconds = 77;
        EXPECT_EQ(ParseWebTimeoutSeconds(c.text, seconds), c.valid) << c.text;
        EXPECT_EQ(seconds, c.valid ? c.seconds : 77ul) << c.text;
    }
}

// The pattern has to cover the whole name, so *.dll refuses App.dll.bak. Two rules differ from
// plain globbing: *.* takes README, which has no dot, and readme.* takes readme but not readmes. A
// question mark needs a character to stand for, so a?p.dll refuses ap.dll.
TEST(NameMatch, WildcardsAsTheFolderSearchMatchesLongNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "App.dll", true},
        {"*.*", "README", true},
        {"*.dll", "App.DLL", true},
        {"*.dll", "App.dll.bak", false},
        {"app.dll", "APP.DLL", true},
        {"a?p.dll", "app.dll", true},
        {"a?p.dll", "ap.dll", false},
        {"*p*.d?l", "help.dll", true},
        {"readme.*", "readme", true},
        {"readme.*", "readme.txt", true},
        {"readme.*", "readmes", false},
        {"*.txt", "notes.txt.old", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "x", false},
        {"x", "", false},
        {"**", "anything", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesSearchPattern(c.pattern, c.name), c.matches)
            << c.pattern << " / " << c.name;
}

TEST(NameMatch, OrderIsCaseInsensitiveOrdinal) {
    EXPECT_TRUE(ListedBefore("a.txt", "B.txt"));
    EXPECT_TRUE(ListedBefore("App", "app.dll")) << "a name before a longer one it begins";
    EXPECT_FALSE(ListedBefore("B", "a"));
    // Names that differ only in case come neither before nor after each other, as a strict order
    // for sorting requires.
    EXPECT_FALSE(ListedBefore("abc", "ABC"));
    // Z is 0x5A, the underscore 0x5F and z 0x7A, so this holds only if letters are folded to upper
    // case; folding to lower case would turn the order round.
    EXPECT_TRUE(ListedBefore("Z", "_")) << "upper case letters sort before the underscore";
}

// Writes the folder, the files and the folders of one listing with bars between them. Nothing is
// sorted here, so the text shows the order List gave.
std::string Listed(const IndexListing& listing, const char* pattern, int* count = nullptr) {
    CString folder;
    CStringArray files;
    CStringArray folders;
    unsigned long error = 0;
    const int found = listing.List(pattern, folder, files, folders, error, nullptr);
    if (count != nullptr)
        *count = found;
    std::string text = std::string(folder.GetString()) + "|";
    for (int i = 0; i < files.GetSize(); ++i)
        text += std::string(files[i].GetString()) + ",";
    text += "|";
    for (int i = 0; i < folders.GetSize(); ++i)
        text += std::string(folders[i].GetString()) + ",";
    return text;
}

// Folders follow from the paths of the added files, so res and img are listed without being added.
// The last part of the pattern filters files and folders alike: *.dll leaves out res as well as
// A.exe.
TEST(IndexListing, ListsAFolderAsTheSearchWould) {
    IndexListing listing("C:\\w\\");
    for (const char* file : {"2.0\\b.dll", "2.0\\A.exe", "2.0\\res\\img\\x.png", "2.0\\C.txt"})
        listing.AddFile(file);
    // No file path implies this folder, so it has to be added by itself.
    listing.AddFolder("2.0\\empty");
    const struct {
        const char* pattern;
        const char* listed;
    } cases[] = {
        {"C:\\w\\2.0\\*", "C:\\w\\2.0\\|A.exe,b.dll,C.txt,|empty,res,"},
        {"C:\\w\\2.0\\*.dll", "C:\\w\\2.0\\|b.dll,|"},
        {"C:\\W\\2.0\\RES\\*.*", "C:\\W\\2.0\\RES\\||img,"},
        {"C:\\w\\2.0\\res\\img\\*", "C:\\w\\2.0\\res\\img\\|x.png,|"},
        {"C:\\w\\2.0\\empty\\*", "C:\\w\\2.0\\empty\\||"},
        {"C:\\w\\2.0", "C:\\w\\||2.0,"},
        {"C:\\w\\missing\\*", "||"},
        {"C:\\w\\2.0\\..\\2.0\\*", "||"},
        {"C:\\other\\2.0\\*", "||"},
        {"C:\\w\\*\\b.dll", "||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listed(listing, c.pattern), c.listed) << c.pattern;
    EXPECT_TRUE(listing.IsFolder("C:\\w\\2.0\\res\\"));
    EXPECT_TRUE(listing.IsFolder("C:\\w\\2.0\\empty"));
    EXPECT_FALSE(listing.IsFolder("C:\\w\\2.0\\b.dll"));
    EXPECT_FALSE(listing.IsLink("C:\\w\\2.0\\res"));
}

TEST(PackageIndex, ReadsBackWithFolderLinesAndNoSignature) {
    PackageManifest index;
    index.versionId = "2.0";
    index.files = "2.0\\*";
    index.dirs = "";
    index.sequence = 4;
    index.folders.push_back("2.0\\empty");
    index.Add("2.0\\App.dll", {"", 12, std::string(64, 'a').c_str()});
    const CString text = FormatManifest(index);
    // The marker starts with a bar, which Windows allows in no file name, so a folder entry cannot
    // be taken for a file.
    EXPECT_NE(std::string(text.GetString()).find("|folder=2.0\\empty\r\n"), std::string::npos);
    PackageManifest read;
    ASSERT_TRUE(ParseIndexFile(text, read));
    EXPECT_STREQ(read.versionId, "2.0");
    EXPECT_EQ(read.sequence, 4u);
    ASSERT_EQ(read.folders.size(), 1u);
    EXPECT_STREQ(read.folders[0], "2.0\\empty");
    // Added as App.dll and looked up as app.dll: Find ignores case.
    ASSERT_NE(read.Find("2.0\\app.dll"), nullptr);

    // Each refused text breaks one rule: a signature line, no dirs line, another number in the
    // header, a malformed file line, a folder without a name, or no text at all. An empty dirs
    // value is accepted, a missing line is not.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {std::string(text.GetString()), true},
        {"loader package manifest 1\r\nverid=1\r\nfiles=1\\*\r\ndirs=\r\n", true},
        {std::string(text.GetString()) + "signature=c2ln\r\n", false},
        {"loader package manifest 1\r\nverid=1\r\nfiles=1\\*\r\n", false},
        {"loader package manifest 2\r\nverid=1\r\nfiles=1\\*\r\ndirs=\r\n", false},
        {"loader package manifest 1\r\nverid=1\r\nfiles=1\\*\r\ndirs=\r\nfile=1 xyz a\r\n", false},
        {"loader package manifest 1\r\nverid=1\r\nfiles=1\\*\r\ndirs=\r\nfile=0 " +
             std::string(64, '0') + " |folder=\r\n",
         false},
        {"", false},
    };
    for (const auto& c : cases) {
        // A new manifest for each text, so that nothing read from one case carries over into the
        // next.
        PackageManifest parsed;
        EXPECT_EQ(ParseIndexFile(c.text.c_str(), parsed), c.valid) << c.text;
    }
    // A signed manifest with a folder line reads as before for the signature.
    CString signedText;
    CString signature;
    PackageManifest fromSignature;
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile(text, "c2ln"), fromSignature, signedText,
                                   signature));
    EXPECT_EQ(fromSignature.folders.size(), 1u);
}

} // namespace
