/*
 * Keeps a table with one flag per byte value, rebuilt from range pairs, so that testing for a lead
 * byte is a single lookup.
 */
#include "framework/CodePage.h"

namespace {

constexpr int kMaxLeadByteBytes = 12;

bool g_isLeadByte[256] = {};

} // namespace

void SetMultibyteCodePage(const unsigned char* leadByteRanges) {
    for (bool& lead : g_isLeadByte)
        lead = false;
    if (leadByteRanges == nullptr)
        return;
    for (int i = 0; i + 1 < kMaxLeadByteBytes; i += 2) {
        const unsigned char first = leadByteRanges[i];
        const unsigned char last = leadByteRanges[i + 1];
        if (first == 0 && last == 0)
            break;
        // The counter is an int because an unsigned char would wrap at a last of 255 and never end
        // the loop.
        for (int byte = first; byte <= last; ++byte)
            g_isLeadByte[byte] = true;
    }
}

bool IsLeadByte(unsigned char byte) {
    return g_isLeadByte[byte];
}
