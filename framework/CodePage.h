#pragma once

// The multibyte code page that character-aware string operations follow. The program entry sets
// it once at start-up, before any other thread exists, so it is not synchronised.

// leadByteRanges uses the CPINFO::LeadByte layout: inclusive (first, last) pairs ending at a 0,0
// pair, at most 12 bytes. nullptr or an empty list makes every byte a single-byte character.
void SetMultibyteCodePage(unsigned int codePage, const unsigned char* leadByteRanges);

// 0 until SetMultibyteCodePage is called: single-byte.
unsigned int GetMultibyteCodePage();

bool IsLeadByte(unsigned char byte);
