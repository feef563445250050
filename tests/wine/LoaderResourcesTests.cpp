// The resources compiled into loader.exe: the update box's dialog template
// and the icons.
#include "tests/wine/TestFolders.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Reads the pieces of an extended dialog template in order.
class TemplateReader {
public:
    // Keeps only the pointer, so the data must stay in place for as long as the reader is used.
    TemplateReader(const void* data, DWORD size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}

    unsigned Word() { return Take(2); }
    unsigned Dword() { return Take(4); }
    unsigned Byte() { return Take(1); }
    // Goes through a 16-bit signed type, so that 0xFFFF reads as -1 and not as 65535.
    int Short() { return static_cast<short>(Take(2)); }
    // A name or ordinal: "#n" for an ordinal, the text otherwise.
    std::string NameOrOrdinal() {
        // The length is tested before Peek, which reads two bytes without a check of its own. The
        // marker 0xFFFF is followed by the number, so the words 0xFFFF and 130 give "#130".
        if (m_offset + 2 <= m_size && Peek() == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        std::string text;
        // The text is stored in 16-bit units up to a zero, and the cast suits plain ASCII only.
        // Past the end Word gives 0 as well, so a text without its closing zero still ends the
        // loop.
        while (unsigned ch = Word())
            text += static_cast<char>(ch);
        return text;
    }
    // Rounds up to a multiple of four, counted from the start of the data: 50 becomes 52, and 52
    // stays.
    void AlignDword() { m_offset = (m_offset + 3) & ~3u; }
    bool Overrun() const { return m_overrun; }

private:
    unsigned Peek() const {
        return static_cast<unsigned>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    }
    // Puts the bytes together lowest first, so 0x81 0x00 gives 129. A read that would pass the end
    // returns 0, leaves the offset alone and sets a flag that is never cleared, so a test can read
    // on and ask once at the end.
    unsigned Take(unsigned bytes) {
        if (m_offset + bytes > m_size) {
            m_overrun = true;
            return 0;
        }
        unsigned value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value |= static_cast<unsigned>(m_data[m_offset + i]) << (8 * i);
        m_offset += bytes;
        return value;
    }

    const unsigned char* m_data;
    DWORD m_size;
    DWORD m_offset = 0;
    bool m_overrun = false;
};

class LoaderResources : public ::testing::Test {
protected:
    // Loaded as a data file, the loader's resources can be read without running any of its code.
    void SetUp() override {
        module = LoadLibraryExA((BuildFolder() + "loader.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no module
        // to free.
        if (module != nullptr)
            FreeLibrary(module);
    }
    // Takes the type before the name, the other way round from FindResourceA. The data belongs to
    // the module: it is not freed by the caller and must not be used after TearDown. On failure
    // the pointer is null and the result false.
    bool Load(LPCSTR type, LPCSTR name, const void*& data, DWORD& size) const {
        HRSRC found = FindResourceA(module, name, type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        data = loaded ? LockResource(loaded) : nullptr;
        size = found ? SizeofResource(module, found) : 0;
        return data != nullptr;
    }
    HMODULE module = nullptr;
};

TEST_F(LoaderResources, DialogTemplate129IsTheUpdateBox) {
    const void* data;
    DWORD size;
    ASSERT_TRUE(Load(RT_DIALOG, MAKEINTRESOURCEA(129), data, size));
    // Every read moves the reader on, so the checks below must keep the order of the template's
    // fields; leaving one out would shift all that follow.
    TemplateReader dialog(data, size);
    EXPECT_EQ(dialog.Word(), 1u) << "not an extended template";
    EXPECT_EQ(dialog.Word(), 0xFFFFu);
    EXPECT_EQ(dialog.Dword(), 0u) << "help id";
    EXPECT_EQ(dialog.Dword(), 0x00000080u) << "extended style";
    EXPECT_EQ(dialog.Dword(), 0x80C000C0u) << "style";
    EXPECT_EQ(dialog.Word(), 2u) << "controls";
    EXPECT_EQ(dialog.Short(), 0);
    EXPECT_EQ(dialog.Short(), 0);
    EXPECT_EQ(dialog.Short(), 93);
    EXPECT_EQ(dialog.Short(), 33);
    EXPECT_EQ(dialog.NameOrOrdinal(), "") << "menu";
    EXPECT_EQ(dialog.NameOrOrdinal(), "") << "window class";
    EXPECT_EQ(dialog.NameOrOrdinal(), "Automated update");
    EXPECT_EQ(dialog.Word(), 8u) << "point size";
    EXPECT_EQ(dialog.Word(), 0u) << "weight";
    EXPECT_EQ(dialog.Byte(), 0u) << "italic";
    EXPECT_EQ(dialog.Byte(), 1u) << "character set";
    EXPECT_EQ(dialog.NameOrOrdinal(), "MS Sans Serif");

    // The first control carries a resource number in place of a text, which NameOrOrdinal returns
    // as "#255".
    const struct {
        unsigned style;
        int x, y, cx, cy;
        std::string text;
    } controls[] = {
        {0x50000003, 7, 7, 20, 20, "#255"},
        {0x50020000, 36, 13, 44, 8, "Wait please..."},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text);
        // Each control starts on a four-byte boundary, but the text before it can end anywhere, so
        // the gap has to be skipped first.
        dialog.AlignDword();
        EXPECT_EQ(dialog.Dword(), 0u) << "help id";
        EXPECT_EQ(dialog.Dword(), 0u) << "extended style";
        EXPECT_EQ(dialog.Dword(), c.style);
        EXPECT_EQ(dialog.Short(), c.x);
        EXPECT_EQ(dialog.Short(), c.y);
        EXPECT_EQ(dialog.Short(), c.cx);
        EXPECT_EQ(dialog.Short(), c.cy);
        EXPECT_EQ(static_cast<int>(dialog.Dword()), -1) << "id";
        EXPECT_EQ(dialog.NameOrOrdinal(), "#130") << "the Static class";
        EXPECT_EQ(dialog.NameOrOrdinal(), c.text);
        EXPECT_EQ(dialog.Word(), 0u) << "creation data";
    }
    // Many expected values are 0, which is also what a read past the end returns, so only this
    // check tells a cut-off template from a complete one.
    EXPECT_FALSE(dialog.Overrun());
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
    // A numeric name is the number itself stored in the pointer and must not be read as text. Real
    // text names are left out, and returning TRUE keeps the enumeration going.
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(names)->push_back(
            static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

TEST_F(LoaderResources, IconGroupsStartWith210AndIcon255IsOne32PixelImageIn16Colours) {
    std::vector<int> groups;
    EnumResourceNamesA(module, RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
    // Vectors are compared place by place, so the order of the groups is checked along with their
    // numbers.
    EXPECT_EQ(groups, (std::vector<int>{210, 255, 281, 288, 588, 607, 610, 611, 613}));

    const void* data;
    DWORD size;
    ASSERT_TRUE(Load(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_UPDATE), data, size));
    // The icon group also consists of little-endian fields in a row, so the same reader serves for
    // it.
    TemplateReader group(data, size);
    EXPECT_EQ(group.Word(), 0u);
    EXPECT_EQ(group.Word(), 1u) << "icon";
    // Stops the test if the number differs, because the code below reads exactly one entry.
    ASSERT_EQ(group.Word(), 1u) << "images";
    EXPECT_EQ(group.Byte(), 32u) << "width";
    EXPECT_EQ(group.Byte(), 32u) << "height";
    EXPECT_EQ(group.Byte(), 16u) << "colours";
    // Reads without a check only step over fields that the test leaves open, here and before the
    // image number.
    group.Byte();
    group.Word();
    EXPECT_EQ(group.Word(), 4u) << "bits per pixel";
    group.Dword();
    // The group only describes the image; the pixels are in a separate RT_ICON resource found by
    // this number.
    const unsigned imageId = group.Word();
    ASSERT_TRUE(Load(RT_ICON, MAKEINTRESOURCEA(imageId), data, size));
    const BITMAPINFOHEADER* image = static_cast<const BITMAPINFOHEADER*>(data);
    EXPECT_EQ(image->biWidth, 32);
    EXPECT_EQ(image->biHeight, 64) << "image and mask";
    EXPECT_EQ(image->biBitCount, 4);
}

} // namespace
