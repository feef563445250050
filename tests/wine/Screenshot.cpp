/*
 * Copies the screen into a memory bitmap through GDI, reads it back as 24-bit rows, then builds
 * the whole BMP in memory and writes it in one go, so a failed capture leaves the file at path
 * untouched.
 */
#include "tests/wine/Screenshot.h"

#include <cstdio>
#include <vector>

namespace {

// Appends the lowest byte first and drops those beyond the count: 0x1234 in 2 bytes gives 34 12.
void PutLittleEndian(std::vector<unsigned char>& out, unsigned long long value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

bool SaveScreenshot(const char* path) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into a device context.
    SelectObject(memory, old);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height means bottom-up rows, the order the file's header also declares.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // BMP rows are padded to 4 bytes: a width of 1366 takes 4098 bytes, rounded up to 4100.
    const unsigned long stride = ((static_cast<unsigned long>(width) * 3 + 3) / 4) * 4;
    std::vector<unsigned char> pixels(stride * static_cast<unsigned long>(height));
    const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                                DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Tested only after the cleanup, so a failure releases the GDI objects too.
    if (!copied || lines != height)
        return false;

    std::vector<unsigned char> file;
    file.push_back('B');
    file.push_back('M');
    // The pixels follow 14 bytes of file header and 40 of info header.
    PutLittleEndian(file, 54 + pixels.size(), 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 54, 4);
    PutLittleEndian(file, 40, 4);
    PutLittleEndian(file, static_cast<unsigned long long>(width), 4);
    PutLittleEndian(file, static_cast<unsigned long long>(height), 4);
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, 24, 2);
    PutLittleEndian(file, BI_RGB, 4);
    PutLittleEndian(file, pixels.size(), 4);
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 0, 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closes even after a short write; a failed final flush also counts as failure.
    return std::fclose(out) == 0 && written;
}
