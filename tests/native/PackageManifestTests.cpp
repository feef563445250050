/*
 * Checks that a package manifest survives the way through its signature file. FormatManifest
 * writes the text to be signed, FormatSignatureFile adds the signature, and ParseSignatureFile
 * takes both apart again into manifest, signed text and signature. The tests cover the exact text,
 * the optional settings stored as file lines, and the malformed files the parser has to refuse.
 */
#include "update/package/PackageManifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

PackageManifest Sample() {
    PackageManifest manifest;
    manifest.versionId = "2.0";
    manifest.files = "2.0\\*";
    manifest.dirs = "";
    manifest.Add("2.0\\App.dll", {"", 12, std::string(64, 'a').c_str()});
    manifest.Add("2.0\\help\\index.txt", {"", 0, std::string(64, 'b').c_str()});
    return manifest;
}

TEST(PackageManifest, TheSignedTextReadsBackAsItWasWritten) {
    const CString text = FormatManifest(Sample());
    EXPECT_STREQ(text, ("loader package manifest 1\r\nverid=2.0\r\nfiles=2.0\\*\r\ndirs=\r\n"
                        "file=12 " +
                        std::string(64, 'a') +
                        " 2.0\\App.dll\r\n"
                        "file=0 " +
                        std::string(64, 'b') + " 2.0\\help\\index.txt\r\n")
                           .c_str());
    PackageManifest read;
    CString signedText;
    CString signature;
    // The signed text has to come back byte for byte, without the signature line, because a
    // signature only holds for exactly the bytes it was made over.
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile(text, "c2ln"), read, signedText, signature));
    EXPECT_STREQ(signedText, text);
    EXPECT_STREQ(signature, "c2ln");
    EXPECT_STREQ(read.versionId, "2.0");
    EXPECT_STREQ(read.files, "2.0\\*");
    EXPECT_STREQ(read.dirs, "");
    // Asserted rather than expected: the next line dereferences a result of the same lookup, and a
    // null there would crash the test program.
    ASSERT_NE(read.Find("2.0\\APP.DLL"), nullptr) << "names compare as the file system does";
    EXPECT_EQ(read.Find("2.0\\app.dll")->size, 12u);
    EXPECT_EQ(read.Find("2.0\\missing.dll"), nullptr);
}

// Settings beyond the lists are file lines no file can be named by: a
// launcher that predates one reads the manifest all the same.
TEST(PackageManifest, SignedSettingsReadBackAndUnknownOnesPassOver) {
    PackageManifest manifest = Sample();
    manifest.skipUnchanged = true;
    manifest.product = "Ledger Pro";
    manifest.hasRings = true;
    manifest.rings = "pilot; IT";
    manifest.hasRollout = true;
    manifest.rollout = "25";
    manifest.required = true;
    // 18 digits are the most a sequence may have; the refusal cases below include one of 19.
    manifest.sequence = 123456789012345678ULL;
    const std::string zeros(64, '0');
    const std::string text = FormatManifest(manifest).GetString();
    // Each piece starts with the CR LF that ends the line before it, so the single search below
    // also proves that the settings follow dirs directly, in this order, with nothing between them
    // and the first real file. Windows allows no "|" in a file name, which keeps these lines apart
    // from files.
    const std::string line = "\r\nfile=0 " + zeros + " |";
    EXPECT_NE(text.find("dirs=" + line + "skipunchanged=1" + line + "product=Ledger Pro" + line +
                        "rings=pilot; IT" + line + "rollout=25" + line + "required=1" + line +
                        "sequence=123456789012345678\r\nfile=12 "),
              std::string::npos)
        << text;

    // The unknown setting stands behind the real files, so settings have to be recognised by their
    // "|" and not by their place. Of the nine file lines in this text, seven are settings and two
    // become entries.
    const std::string later = text + "file=0 " + zeros + " |channel=beta\r\n";
    PackageManifest read;
    CString signedText;
    CString signature;
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile(later.c_str(), "c2ln"), read, signedText,
                                   signature));
    EXPECT_TRUE(read.skipUnchanged);
    EXPECT_STREQ(read.product, "Ledger Pro");
    EXPECT_TRUE(read.hasRings);
    EXPECT_STREQ(read.rings, "pilot; IT");
    EXPECT_TRUE(read.hasRollout);
    EXPECT_STREQ(read.rollout, "25");
    EXPECT_TRUE(read.required);
    EXPECT_EQ(read.sequence, 123456789012345678ULL);
    EXPECT_EQ(read.entries.size(), 2u) << "settings are no files";

    // An empty list of rings is still one the package was signed with.
    manifest = Sample();
    // hasRings tells an empty list from no list at all; the text in rings is "" in both cases.
    manifest.hasRings = true;
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile(FormatManifest(manifest), "c2ln"), read,
                                   signedText, signature));
    EXPECT_TRUE(read.hasRings);
    EXPECT_STREQ(read.rings, "");

    // The same manifest object is parsed into once more and still has hasRings set from the parse
    // before, so these checks also need the parser to reset what the new text does not mention.
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile(FormatManifest(Sample()), "c2ln"), read,
                                   signedText, signature));
    EXPECT_FALSE(read.skipUnchanged);
    EXPECT_STREQ(read.product, "");
    EXPECT_FALSE(read.hasRings);
    EXPECT_FALSE(read.hasRollout);
    EXPECT_FALSE(read.required);
    EXPECT_EQ(read.sequence, 0u);
}

TEST(PackageManifest, AFileThatIsNotASignatureFileIsRefused) {
    const std::string text = FormatManifest(Sample()).GetString();
    const std::string hash(64, 'c');
    // The text from Sample has no signature line, so each case adds its own where one is wanted.
    // "loader package manifest 1" is 25 characters long: substr(25) drops just that and keeps the
    // CR LF behind it, which leaves the number as the only difference.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"no signature", text},
        {"another first line", "loader package manifest 2" + text.substr(25) + "signature=x\r\n"},
        {"lines out of order",
         "loader package manifest 1\r\nfiles=a\r\nverid=1\r\ndirs=\r\nsignature=x\r\n"},
        {"a line after the signature", text + "signature=x\r\nfile=1 " + hash + " late\r\n"},
        {"a size that is no number", text + "file=1x " + hash + " a\r\nsignature=x\r\n"},
        {"a hash too short", text + "file=1 abc a\r\nsignature=x\r\n"},
        {"no name", text + "file=1 " + hash + "\r\nsignature=x\r\n"},
        {"an unknown line", text + "extra=1\r\nsignature=x\r\n"},
        {"a setting without a value", text + "file=0 " + hash + " |product\r\nsignature=x\r\n"},
        // Read as 0, it would pass for the oldest package of all.
        {"a sequence that is no number",
         text + "file=0 " + hash + " |sequence=7x\r\nsignature=x\r\n"},
        {"a sequence beyond 18 digits",
         text + "file=0 " + hash + " |sequence=1234567890123456789\r\nsignature=x\r\n"},
    };
    for (const auto& c : cases) {
        PackageManifest manifest;
        CString signedText;
        CString signature;
        EXPECT_FALSE(ParseSignatureFile(c.content.c_str(), manifest, signedText, signature))
            << c.name;
    }
}

} // namespace
