#pragma once
// How the values of the rollout settings read, in one place for the launcher,
// its signature file and the publishers' tool: sequences, rollout percents
// and ring lists. Text in, values out; nothing here reads a file.

#include "framework/CString.h"
#include "framework/CStringArray.h"

// A sequence: decimal digits alone, at most 18 of them; false otherwise.
bool ParseSequence(const CString& text, unsigned long long& sequence);
CString FormatSequence(unsigned long long sequence);

// A prefetch interval: whole seconds from kPrefetchMinSeconds to
// kPrefetchMaxSeconds in decimal digits alone; false otherwise, which
// leaves prefetching off.
constexpr unsigned long kPrefetchMinSeconds = 10;
constexpr unsigned long kPrefetchMaxSeconds = 86400;
bool ParsePrefetchSeconds(const CString& text, unsigned long& seconds);

// A rollout: an integer from 0 to 100 in decimal digits alone; false otherwise.
bool ParseRolloutPercent(const CString& text, int& percent);

// The rings a list names, split at ";" and ",", blanks around each trimmed,
// empty ones dropped.
CStringArray SplitRings(const CString& rings);
// Whether the list names ring, compared without regard to ASCII case; an
// empty ring is named by no list.
bool RingsName(const CString& rings, const CString& ring);
