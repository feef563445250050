/*
 * Turns the outcome of a removal into text for the update log. FormatPruneLines walks the events
 * in the order they came, takes the verb for each from Word and adds a reason where a file stayed,
 * then sums the same events up by kind. An outcome that did not run gives empty text, so a caller
 * can append the result without a check.
 */
#include "update/prune/PruneLines.h"

#include <string>

namespace {

const char* Word(PruneStep step) {
    switch (step) {
    case PruneStep::Removed:
        return "removed";
    case PruneStep::Missing:
        return "gone already";
    case PruneStep::Edited:
        return "kept, edited";
    case PruneStep::NotOwn:
        return "kept, not own";
    case PruneStep::Left:
        return "left";
    case PruneStep::FolderRemoved:
        return "removed folder";
    }
    return "?";
}

CString Number(int value) {
    return std::to_string(value).c_str();
}

} // namespace

CString FormatPruneLines(const PruneOutcome& outcome, CString (*errorText)(unsigned long error)) {
    if (!outcome.ran)
        return CString();
    CString text = outcome.result.events.empty() ? CString() : CString("removals\r\n");
    for (const PruneEvent& event : outcome.result.events) {
        // The longest word, "removed folder", has 14 characters, so padding to 16 leaves at least
        // two spaces before the path. A word of 16 or more would run into it.
        CString word = Word(event.step);
        while (word.GetLength() < 16)
            word += ' ';
        CString line = "  " + word + event.path;
        if (event.step == PruneStep::Edited)
            line += ": changed since its package placed it";
        else if (event.step == PruneStep::NotOwn)
            line += ": a link, or not the file its package placed";
        else if (event.step == PruneStep::Left)
            line += ": " + errorText(event.error) + " (error " +
                    Number(static_cast<int>(event.error)) + "); removed at the next start";
        text += line + "\r\n";
    }
    const PruneResult& result = outcome.result;
    CString counts;
    // The order here is the order in the log: two files removed and one left give "2 removed, 1
    // left for the next start". Missing has no entry, so a file already gone gets a line above but
    // no count.
    const struct {
        PruneStep step;
        const char* word;
    } kinds[] = {{PruneStep::Removed, "removed"},
                 {PruneStep::FolderRemoved, "folders removed"},
                 {PruneStep::Edited, "kept (edited)"},
                 {PruneStep::NotOwn, "kept (not own)"},
                 {PruneStep::Left, "left for the next start"}};
    for (const auto& kind : kinds) {
        const int count = result.Count(kind.step);
        if (count == 0)
            continue;
        if (!counts.IsEmpty())
            counts += ", ";
        counts += Number(count) + " " + kind.word;
    }
    // PruneAfterRun sets a note only where it removes nothing, so no counts are lost here.
    if (!outcome.note.IsEmpty())
        counts = outcome.note;
    else if (counts.IsEmpty())
        counts = "nothing to remove";
    if (outcome.unrecorded)
        counts += "; the record of what was delivered could not be written";
    text += "removed:     " + counts + "\r\n";
    return text;
}
