#pragma once
// How the values of the rollout settings read, in one place for the launcher,
// its signature file and the publishers' tool: sequences, rollout percents
// and ring lists. Text in, values out; nothing here reads a file.

#include "framework/CString.h"
#include "framework/CStringArray.h"

#include <vector>

// A sequence: decimal digits alone, at most 18 of them; false otherwise.
bool ParseSequence(const CString& text, unsigned long long& sequence);
CString FormatSequence(unsigned long long sequence);

// A prefetch interval: whole seconds from kPrefetchMinSeconds to
// kPrefetchMaxSeconds in decimal digits alone; false otherwise, which
// leaves prefetching off.
constexpr unsigned long kPrefetchMinSeconds = 10;
constexpr unsigned long kPrefetchMaxSeconds = 86400;
bool ParsePrefetchSeconds(const CString& text, unsigned long& seconds);

// How long a web source may take to answer each request for the package's
// settings, signature and index: whole seconds from kWebTimeoutMinSeconds to
// kWebTimeoutMaxSeconds in decimal digits alone; false otherwise, and the
// default holds.
constexpr unsigned long kWebTimeoutMinSeconds = 1;
constexpr unsigned long kWebTimeoutMaxSeconds = 60;
constexpr unsigned long kWebTimeoutDefaultSeconds = 3;
bool ParseWebTimeoutSeconds(const CString& text, unsigned long& seconds);

// One update source of "updatepath": a folder (possibly relative, as
// written) or the address of an update folder on a web server.
struct UpdateSourceText {
    bool web = false;
    CString text;
};
// Whether a source begins as a web address does: "http://" or "https://",
// in any case. The address itself is judged where it is asked for.
bool IsWebSourceText(const CString& text);
// The sources "updatepath" names, in order: split at "|" (which no Windows
// path holds), blanks around each trimmed, empty ones dropped. A value
// without "|" is one source as written, blanks and all, as it always was.
std::vector<UpdateSourceText> SplitUpdateSources(const CString& value);

// A rollout: an integer from 0 to 100 in decimal digits alone; false otherwise.
bool ParseRolloutPercent(const CString& text, int& percent);

// The rings a list names, split at ";" and ",", blanks around each trimmed,
// empty ones dropped.
CStringArray SplitRings(const CString& rings);
// Whether the list names ring, compared without regard to ASCII case; an
// empty ring is named by no list.
bool RingsName(const CString& rings, const CString& ring);
