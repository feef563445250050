#pragma once
// The multibyte code page that character-aware string operations follow. The program entry sets
// it once at start-up, before any other thread exists, so it is not synchronised.

// leadByteRanges uses the CPINFO::LeadByte layout: inclusive (first, last) pairs ending at a 0,0
// pair, at most 12 bytes. nullptr or an empty list makes every byte a single-byte character.
void SetMultibyteCodePage(const unsigned char* leadByteRanges);

bool IsLeadByte(unsigned char byte);

// Bytes of the character that starts at position of text (length bytes): 2 for a lead byte
// with a byte after it, else 1. A lead byte at the very end stands alone.
inline int CharacterLengthAt(const char* text, int length, int position) {
    return position + 1 < length && IsLeadByte(static_cast<unsigned char>(text[position])) ? 2 : 1;
}
