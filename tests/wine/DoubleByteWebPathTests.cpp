// Package paths become request paths in code page 932, where the second byte
// of many characters is 0x5C, the backslash: a name is converted whole, so no
// such byte splits it.
#include "web/PackageWebPath.h"

#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(DoubleByteWebPath, ANameIsConvertedWholeBeforeItsSegmentsAreEncoded) {
    ASSERT_EQ(GetACP(), 932u)
        << "this test needs Wine in code page 932: LOCPATH=<build>/locale LC_ALL=ja_JP.UTF-8";
    WebAddress address;
    std::string reason;
    ASSERT_TRUE(ParseWebAddress("https://host/app/", address, reason));
    const struct {
        std::wstring name;
        const char* path; // nullptr: refused
    } cases[] = {
        {L"ソ\\表.txt", "/app/%E3%82%BD/%E8%A1%A8.txt"},
        {L"表", "/app/%E8%A1%A8"},
        {L"データソ\\予定表 1.dat", "/app/%E3%83%87%E3%83%BC%E3%82%BF%E3%82%BD/"
                                    "%E4%BA%88%E5%AE%9A%E8%A1%A8%201.dat"},
        {L"表\\..\\x", nullptr},
    };
    for (const auto& c : cases) {
        const std::string ansi = Ansi(c.name);
        ASSERT_NE(ansi, "");
        std::string path;
        EXPECT_EQ(PackageWebPath(address, ansi.c_str(), path, reason), c.path != nullptr) << reason;
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path);
        }
    }
    std::string path;
    EXPECT_FALSE(PackageWebPath(address, "ok\\\x83", path, reason)) << "a lead byte at the end";
    EXPECT_FALSE(reason.empty());
}

} // namespace
