#include "update/package/UpdateList.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& value, int bound,
                               int bufferSize = kUpdateListBufferSize) {
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 1, 'X');
    const CStringArray entries = SplitUpdateList(value.c_str(), bound, buffer.data(), bufferSize);
    std::vector<std::string> result;
    for (int i = 0; i < entries.GetSize(); ++i)
        result.emplace_back(entries[i].GetString(), entries[i].GetLength());
    return result;
}

using Entries = std::vector<std::string>;

TEST(UpdateList, SplitsAtEverySemicolonAndCommaAndSkipsEmptyEntries) {
    const struct {
        const char* value;
        Entries entries;
    } cases[] = {
        {"a.dll;;b.dll,", {"a.dll", "b.dll"}},
        {"a.dll,b.dll;c.dll", {"a.dll", "b.dll", "c.dll"}},
        {";,a.dll", {"a.dll"}},
        {"", {}},
        {";", {}},
        {",;,;;,", {}},
        // Entries are used as written: blanks and quotes stay.
        {"a.dll; b.dll", {"a.dll", " b.dll"}},
        {" a.dll ", {" a.dll "}},
        {"\"a.dll\";x", {"\"a.dll\"", "x"}},
        {"sub\\*.dll;res\\img\\", {"sub\\*.dll", "res\\img\\"}},
        // The default of a missing key is an ordinary entry.
        {"none", {"none"}},
        {"NONE", {"NONE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Split(c.value, kFileListBound), c.entries);
        EXPECT_EQ(Split(c.value, kFolderListBound), c.entries);
    }
}

// A list of exactly length bytes whose last entry is last; the rest is made
// of short names and separators.
std::string ListOfLength(size_t length, const std::string& last) {
    std::string list;
    for (int i = 0; list.size() + 8 + last.size() <= length; ++i)
        list += "f" + std::to_string(1000 + i) + ".x;";
    list += std::string(length - list.size() - last.size(), ';');
    return list + last;
}

TEST(UpdateList, TakesListsUpToTheirBoundWhole) {
    const struct {
        int bound;
        size_t length;
    } cases[] = {{kFileListBound, 1019}, {kFolderListBound, 1021}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string list = ListOfLength(c.length, "last.txt");
        ASSERT_EQ(list.size(), c.length);
        const Entries entries = Split(list, c.bound);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front(), "f1000.x");
        EXPECT_EQ(entries.back(), "last.txt");
    }
}

// The entries of list less its last one, split without a bound.
Entries AllButLast(const std::string& list) {
    Entries entries =
        Split(list, static_cast<int>(list.size()) + 1, static_cast<int>(list.size()) + 1);
    entries.pop_back();
    return entries;
}

TEST(UpdateList, DropsTheEntryThatTheBoundCutsShort) {
    const std::string files1020 = ListOfLength(1020, "last.txt");
    const std::string files1023 = ListOfLength(1023, "last.txt");
    const std::string folders1022 = ListOfLength(1022, "lastdir");
    const std::string filesThenMore = ListOfLength(1019, "last.txt") + ";more";
    const std::string foldersThenMore = ListOfLength(1021, "lastdir") + ",more";
    const struct {
        int bound;
        std::string list;
        Entries expected;
    } cases[] = {
        // One byte too many: "last.txt" would arrive as "last.tx".
        {kFileListBound, files1020, AllButLast(files1020)},
        {kFolderListBound, folders1022, AllButLast(folders1022)},
        // As long as a list can be read.
        {kFileListBound, files1023, AllButLast(files1023)},
        // The cut falls just before a separator: the entry before it is whole.
        {kFileListBound, filesThenMore, AllButLast(filesThenMore)},
        {kFolderListBound, foldersThenMore, AllButLast(foldersThenMore)},
        // One long name and nothing else.
        {kFileListBound, std::string(1500, 'n'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.size());
        EXPECT_EQ(Split(c.list, c.bound), c.expected);
    }
    EXPECT_EQ(AllButLast(filesThenMore).back(), "last.txt");
}

// In code page 932 the lists are still split at every separator byte: a
// lead byte does not take the separator after it as its trail byte, and a
// trail byte that looks like a backslash belongs to its character. A bound
// between the two bytes of a character drops the name whole.
TEST(UpdateList, DoubleByteNamesInCodePage932) {
    const CodePage932Scope codePage;
    const std::string cutInside = std::string(1017, ';') + "a" HYO;
    const std::string cutAfter = std::string(1017, ';') + HYO ";more";
    ASSERT_EQ(cutInside.size(), 1020u);
    const struct {
        const char* name;
        std::string list;
        Entries entries;
    } cases[] = {
        {"backslash trail bytes", "sub\\" SO ".dll;" HYO ",x", {"sub\\" SO ".dll", HYO, "x"}},
        {"lead byte before a semicolon", "a\x95;b.dll", {"a\x95", "b.dll"}},
        {"lead byte before a comma", "\x83,\x95;", {"\x83", "\x95"}},
        {"bound between lead and trail byte", cutInside, {}},
        {"bound on the separator after a character", cutAfter, {HYO}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.list, kFileListBound), c.entries);
    }
}

TEST(UpdateList, OneBufferServesBothListsInTurn) {
    char buffer[kUpdateListBufferSize];
    const CStringArray files = SplitUpdateList(std::string(900, 'x').append(";a").c_str(),
                                               kFileListBound, buffer, sizeof(buffer));
    const CStringArray folders = SplitUpdateList("d1,d2", kFolderListBound, buffer, sizeof(buffer));
    EXPECT_EQ(files.GetSize(), 2);
    ASSERT_EQ(folders.GetSize(), 2);
    EXPECT_STREQ(folders[0], "d1");
    EXPECT_STREQ(folders[1], "d2");
    EXPECT_STREQ(files[1], "a");
}

TEST(UpdateList, BadArgumentsGiveNoEntries) {
    char buffer[8];
    EXPECT_EQ(SplitUpdateList(nullptr, 8, buffer, 8).GetSize(), 0);
    EXPECT_EQ(SplitUpdateList("a;b", 0, buffer, 8).GetSize(), 0);
    EXPECT_EQ(SplitUpdateList("a;b", 8, nullptr, 8).GetSize(), 0);
    EXPECT_EQ(SplitUpdateList("a;b", 8, buffer, 0).GetSize(), 0);
    // A bound beyond the buffer is held to the buffer.
    EXPECT_EQ(Split("abc;defgh", 1024, 8), Entries{"abc"});
}

} // namespace
