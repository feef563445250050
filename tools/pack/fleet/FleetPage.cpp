// The fleet page of loader-pack status --html: one file that any browser
// shows as it is, mailed or opened from a share. Records are written by
// whoever can write the status share, so every value from one is escaped,
// and the page runs no script and loads nothing (its content policy says so
// too). It is made a table row at a time, so that a page larger than all the
// records it shows is never held whole.
#include "tools/pack/fleet/Fleet.h"

#include "tools/pack/base/Output.h"

#include <initializer_list>
#include <string>

namespace {

// The page as it is made: held until a piece is large enough to write.
class Page {
public:
    // The writer is kept by reference, not copied, so it must outlive the Page. WriteFleetPage
    // meets this with a local Page over its own parameter.
    explicit Page(const std::function<bool(const std::string&)>& write) : m_write(write) {}

    Page& operator+=(const std::string& text) {
        m_held += text;
        // The check comes after the append, so text is not split: 65,500 bytes held plus a row of
        // 300 go out as one piece of 65,800. Pieces before the last are therefore at least kPiece
        // long, and may be longer.
        if (m_held.size() >= kPiece)
            Flush();
        return *this;
    }
    // False when any write failed.
    bool Finish() {
        // What is left below kPiece is written only here. Without this call the end of the page,
        // or the whole of a small one, would be missing.
        Flush();
        return m_ok;
    }

private:
    static constexpr size_t kPiece = 64 * 1024;

    // After a failed write m_ok stays false and the writer is not called again, so no later piece
    // can follow a gap.
    void Flush() {
        if (m_ok && !m_held.empty())
            m_ok = m_write(m_held);
        // Cleared after a failure too: the rest of the page is still built by the callers, and
        // would otherwise pile up in memory.
        m_held.clear();
    }

    const std::function<bool(const std::string&)>& m_write;
    std::string m_held;
    bool m_ok = true;
};

// Text for HTML content and quoted attribute values alike.
std::string Html(const std::string& text) {
    std::string escaped;
    // Only a lower bound, since an escape is longer than the character it replaces; the string
    // grows when there are any.
    escaped.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        // One pass over the input, so the ampersands that the escapes bring in are not escaped
        // again: a<b&c becomes a&lt;b&amp;c.
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            // Control characters, tabs and line breaks among them, become spaces. The cast matters
            // where char is signed: the UTF-8 byte 0xC3 would compare as -61, below 0x20, and
            // accented letters would turn into spaces.
            escaped += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
        }
    }
    return escaped;
}

// Converts before escaping, because the page declares its charset as UTF-8.
std::string Html(const CString& text) {
    return Html(Utf8(text));
}

std::string Number(long long value) {
    return std::to_string(value);
}

// Goes into the style element unescaped, so it must stay constant text. The .outcome rules match
// the names OutcomeName returns; a name without a rule of its own keeps the grey of .outcome.
const char kStyle[] = R"(
body{margin:0;font:15px/1.4 "DejaVu Sans",Verdana,sans-serif;color:#1d2430;background:#f3f5f8}
header{background:#1f3a5f;color:#fff;padding:18px 32px}
header h1{margin:0;font-size:24px}
header p{margin:4px 0 0;color:#c9d6e8;overflow-wrap:anywhere}
main{padding:8px 32px 24px}
section{background:#fff;border:1px solid #d9dee6;border-radius:6px;margin:16px 0;padding:12px 18px}
h2{margin:0 0 10px;font-size:18px}
h3{margin:12px 0 6px;font-size:15px;font-weight:normal;overflow-wrap:anywhere}
.tiles{display:flex;gap:12px;flex-wrap:wrap;background:none;border:0;padding:0}
.tile{flex:1;min-width:90px;background:#fff;border:1px solid #d9dee6;border-radius:6px;padding:10px 14px}
.tile b{display:block;font-size:28px}
.tile.bad b{color:#b3261e}.tile.warn b{color:#a15c00}.tile.good b{color:#1e7d45}.tile.info b{color:#1f5fa8}
.bar{display:grid;grid-template-columns:16em 1fr 4em;align-items:center;gap:10px;margin:6px 0}
.bar .id{overflow:hidden;text-overflow:ellipsis;white-space:nowrap;font-family:"DejaVu Sans Mono",monospace}
.bar .count{text-align:right;font-weight:bold}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:4px 8px;border-bottom:1px solid #e6e9ee;vertical-align:top;overflow-wrap:anywhere}
th{font-size:13px;color:#5a6472;font-weight:normal}
.outcome{display:inline-block;padding:0 8px;border-radius:10px;font-size:13px;background:#e6e9ee}
.outcome.pending,.outcome.unreachable{background:#fde7c7;color:#7a4300}
.outcome.refused,.outcome.not-writable,.outcome.blocked{background:#f9d4d0;color:#8c1d18}
.outcome.current,.outcome.updated{background:#d3f0dd;color:#155d33}
.outcome.waiting{background:#dbe7f7;color:#1f4f8a}
.refused{background:#f9d4d0;color:#8c1d18;padding:6px 10px;border-radius:4px;overflow-wrap:anywhere}
.none{color:#5a6472;margin:0}
footer{padding:0 32px 24px;color:#5a6472;font-size:13px}
)";

// The name is both the CSS class and the visible text. It is not escaped because it is chosen by
// the enum value and is not text from a record.
std::string Outcome(StatusOutcome outcome) {
    const std::string name = OutcomeName(outcome);
    return "<span class=\"outcome " + name + "\">" + name + "</span>";
}

// A count of zero drops the kind, so "0 failing" is not shown in red. The label is written as it
// is; callers pass literals.
std::string Tile(const char* kind, size_t count, const char* label) {
    return std::string("<div class=\"tile ") + (count > 0 ? kind : "") + "\"><b>" +
           Number(static_cast<long long>(count)) + "</b>" + label + "</div>\n";
}

// Opens a section that the caller has to close. The title is not escaped here, so a caller that
// puts an id into it passes that through Html first.
std::string Heading(const char* id, const std::string& title, size_t count) {
    return std::string("<section id=\"") + id + "\">\n<h2>" + title + " (" +
           Number(static_cast<long long>(count)) + ")</h2>\n";
}

// One row per PC: its name and what the columns ask of it.
enum class Column {
    Computer,
    User,
    Installed,
    Outcome,
    Failures,
    LastStart,
    IdleDays,
    Launcher,
    Ring,
    Bucket,
    WaitReason
};

std::string Cell(const Fleet& fleet, const FleetPc& pc, Column column) {
    const StatusRecord& record = pc.record;
    switch (column) {
    case Column::Computer:
        // The file name appears as a tooltip: the computer name is only what the record claims,
        // while the file is where the claim was found.
        return "<td title=\"" + Html(pc.file) + "\">" + Html(record.computer) + "</td>";
    case Column::User:
        return "<td>" + Html(record.user) + "</td>";
    case Column::Installed:
        return "<td>" + Html(record.installed) + "</td>";
    case Column::Outcome:
        return "<td>" + Outcome(record.outcome) + "</td>";
    case Column::Failures:
        return "<td>" + Number(record.failures) + "</td>";
    case Column::LastStart:
        return "<td>" + Html(record.lastStart) + "</td>";
    case Column::IdleDays:
        // Whole days, rounded down: 86,399 idle seconds show as 0. A start ahead of the clock also
        // shows 0, since its idle time is set to 0.
        return "<td>" + Number(IdleDays(pc)) + "</td>";
    case Column::Launcher:
        return "<td>" + Html(record.launcher) + "</td>";
    case Column::Ring:
        return "<td>" + Html(record.ring) + "</td>";
    case Column::Bucket:
        // A negative bucket means none was drawn and leaves the cell empty; bucket 0 is a real one
        // and is shown.
        return "<td>" + (pc.bucket < 0 ? std::string() : Number(pc.bucket)) + "</td>";
    case Column::WaitReason:
        return "<td>" + Html(WhyWaiting(fleet, pc)) + "</td>";
    }
    // Reached only by a value outside the enum. An empty cell keeps the later cells of the row
    // under their headings.
    return "<td></td>";
}

const char* Title(Column column) {
    switch (column) {
    case Column::Computer:
        return "Computer";
    case Column::User:
        return "User";
    case Column::Installed:
        return "Installed";
    case Column::Outcome:
        return "Outcome";
    case Column::Failures:
        return "Failed runs";
    case Column::LastStart:
        return "Last start";
    case Column::IdleDays:
        return "Days since";
    case Column::Launcher:
        return "Launcher";
    case Column::Ring:
        return "Ring";
    case Column::Bucket:
        return "Bucket";
    case Column::WaitReason:
        return "Why";
    }
    return "";
}

// Headings and cells are made from the same column list, so they line up in whatever order the
// caller gives. The surrounding section stays open for the caller to close.
void Table(Page& page, const Fleet& fleet, const std::vector<const FleetPc*>& pcs,
           std::initializer_list<Column> columns) {
    if (pcs.empty()) {
        page += "<p class=\"none\">None.</p>\n";
        return;
    }
    std::string head = "<table>\n<tr>";
    for (const Column column : columns)
        head += std::string("<th>") + Title(column) + "</th>";
    page += head + "</tr>\n";
    for (const FleetPc* pc : pcs) {
        std::string row = "<tr>";
        for (const Column column : columns)
            row += Cell(fleet, *pc, column);
        page += row + "</tr>\n";
    }
    page += "</table>\n";
}

// Whom the current package admits, and how far it got among them.
std::string Admission(const Fleet& fleet) {
    // The three counts need not add up: a PC that has the current id installed counts as updated
    // even when the package does not admit it, and an admitted PC may still be behind.
    return "<p id=\"admission\">Admission (" + Html(fleet.target) + "): <b>" +
           Number(fleet.admitted) + "</b> admitted, <b>" + Number(fleet.updated) +
           "</b> updated, <b>" + Number(static_cast<long long>(fleet.waiting.size())) +
           "</b> waiting</p>\n";
}

// The number in the heading is that of distinct installed ids, not of PCs.
void Installed(Page& page, const Fleet& fleet) {
    page += Heading("installed", "Installed versions", fleet.installed.size());
    // The refusal and admission lines appear only with a known id, because both are judgements
    // about that package.
    page += fleet.currentId.IsEmpty()
                ? "<p>No package id is known: no record saw one.</p>\n"
                : "<p>Current package: <b>" + Html(fleet.currentId) + "</b> (" +
                      Html(fleet.currentSource) + ")</p>\n" +
                      (fleet.refusal.IsEmpty()
                           ? std::string()
                           : "<p id=\"refused\" class=\"refused\">Refused by every signed "
                             "install: " +
                                 Html(fleet.refusal) + "</p>\n") +
                      Admission(fleet);
    if (fleet.installed.empty())
        page += "<p class=\"none\">No PCs.</p>\n";
    // Summarize sorts the ids by falling PC count, so the first has the longest bar. The 1 avoids
    // calling front() on an empty list.
    const int widest = fleet.installed.empty() ? 1 : fleet.installed.front().pcs;
    for (const InstalledCount& count : fleet.installed) {
        const bool current = *count.id == fleet.currentId;
        // Length in thousandths of the longest bar, rounded down: 3 PCs against 7 give 3000 / 7 =
        // 428. The LL keeps the product from overflowing an int.
        const std::string length = Number(1000LL * count.pcs / widest);
        // The viewBox is 1000 units wide and its aspect ratio is released, so the length computed
        // above stretches with the column and no script has to measure it.
        page += "<div class=\"bar\"><span class=\"id\" title=\"" + Html(*count.id) + "\">" +
                Html(*count.id) + "</span>" +
                "<svg viewBox=\"0 0 1000 22\" preserveAspectRatio=\"none\" width=\"100%\" "
                "height=\"22\" role=\"img\"><rect width=\"" +
                length + "\" height=\"22\" fill=\"" + (current ? "#2e8b57" : "#d98e04") +
                "\"/></svg><span class=\"count\">" + Number(count.pcs) + "</span></div>\n";
    }
    page += "</section>\n";
}

void Failing(Page& page, const Fleet& fleet) {
    // Counts PCs, not groups: two groups of 3 and 4 PCs give 7.
    page += Heading("failing", "Failing", static_cast<size_t>(fleet.failingPcs));
    if (fleet.failing.empty())
        page += "<p class=\"none\">None.</p>\n";
    // The groups come sorted by Summarize, blocked PCs first, and within one outcome the larger
    // group first.
    for (const FailureGroup& group : fleet.failing) {
        page += "<div class=\"group\"><h3>" + Outcome(group.outcome) + " " +
                (group.Reason().IsEmpty() ? std::string("no reason given") : Html(group.Reason())) +
                " (" + Number(static_cast<long long>(group.pcs.size())) + ")</h3>\n";
        Table(page, fleet, group.pcs,
              {Column::Computer, Column::User, Column::Installed, Column::Failures,
               Column::LastStart});
        page += "</div>\n";
    }
    page += "</section>\n";
}

void Unreadable(Page& page, const Fleet& fleet) {
    page += Heading("unreadable", "Unreadable records", fleet.unreadable.size());
    // This early return closes the section itself, as the code below is skipped.
    if (fleet.unreadable.empty()) {
        page += "<p class=\"none\">None.</p>\n</section>\n";
        return;
    }
    page += "<table>\n<tr><th>File</th><th>Why</th></tr>\n";
    // The reason is a plain char pointer, which could convert to either argument type of Html;
    // naming std::string settles which overload is called.
    for (const UnreadableRecord& record : fleet.unreadable)
        page += "<tr><td>" + Html(record.file) + "</td><td>" + Html(std::string(record.why)) +
                "</td></tr>\n";
    page += "</table>\n</section>\n";
}

} // namespace

// Sections are written strictly in reading order, since a piece handed to write cannot be taken
// back. The lists must be complete beforehand: their sizes go into the tiles at the top.
bool WriteFleetPage(const Fleet& fleet, const std::function<bool(const std::string&)>& write) {
    Page page(write);
    const std::string folder = Html(fleet.folder);
    // The policy stands before the style element it governs. With default-src 'none' alone the
    // browser would ignore the inline styles, hence the one exception for them.
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'\">\n"
            "<title>Fleet status: " +
            folder + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<header><h1>Fleet status</h1><p>" + folder + "</p><p>Made <time id=\"made\">" +
            Html(fleet.made) + "</time></p></header>\n<main>\n";

    const size_t onCurrent = static_cast<size_t>(fleet.updated);
    // Without a known id the "on the current package" and "waiting" tiles are left out: a zero
    // there would look like a finding, though nothing was compared.
    page += "<section id=\"summary\" class=\"tiles\">\n" + Tile("", fleet.pcs.size(), "PCs") +
            (fleet.currentId.IsEmpty() ? std::string()
                                       : Tile("good", onCurrent, "on the current package") +
                                             Tile("info", fleet.waiting.size(), "waiting")) +
            Tile("warn", fleet.behind.size(), "behind") +
            Tile("bad", static_cast<size_t>(fleet.failingPcs), "failing") +
            Tile("warn", fleet.stale.size(), "stale") +
            Tile("warn", fleet.suspect.size(), "suspect") +
            Tile("warn", fleet.unreadable.size(), "unreadable records") + "</section>\n";

    Installed(page, fleet);
    // With no current id there is nothing to be behind or to wait for, so both sections are
    // dropped rather than shown empty.
    if (!fleet.currentId.IsEmpty()) {
        page += Heading("behind", "Behind " + Html(fleet.currentId), fleet.behind.size());
        Table(page, fleet, fleet.behind,
              {Column::Computer, Column::Installed, Column::Outcome, Column::LastStart,
               Column::Launcher});
        // Closes the section for the PCs behind before it opens the one for those waiting; the two
        // lists share no PC.
        page += "</section>\n" +
                Heading("waiting", "Waiting for " + Html(fleet.currentId), fleet.waiting.size()) +
                "<p>Not admitted by the package's rings or rollout: these PCs keep their "
                "version until it admits them.</p>\n";
        Table(page, fleet, fleet.waiting,
              {Column::Computer, Column::Installed, Column::Ring, Column::Bucket,
               Column::WaitReason, Column::LastStart});
        page += "</section>\n";
    }
    // Failures and the sections after it do not depend on a current id, so they are written in
    // either case.
    Failing(page, fleet);
    page += Heading("stale", "Not started for more than " + Number(fleet.staleDays) + " days",
                    fleet.stale.size());
    // Longest idle first. The limit is compared in seconds but shown in whole days: with a limit
    // of 30, a PC idle for 30 days and one second is listed, and its last column reads 30.
    Table(page, fleet, fleet.stale,
          {Column::Computer, Column::User, Column::Installed, Column::Outcome, Column::LastStart,
           Column::IdleDays});
    page += "</section>\n" +
            Heading("suspect", "Suspect: last start more than a day ahead", fleet.suspect.size()) +
            "<p>These records claim a start still to come: a clock far off, or a record not "
            "written by a launcher. None of them chooses the current package.</p>\n";
    // A PC listed here can be in other sections as well, for example among the failing.
    Table(page, fleet, fleet.suspect,
          {Column::Computer, Column::User, Column::Installed, Column::Outcome, Column::LastStart,
           Column::Launcher});
    page += "</section>\n";
    Unreadable(page, fleet);
    // A record file ends up either as a PC or as unreadable, so the sum is the number of files
    // taken up: 40 PCs and 2 unreadable give 42.
    page += "</main>\n<footer>Made by loader-pack status at " + Html(fleet.made) + " from " +
            Number(static_cast<long long>(fleet.pcs.size() + fleet.unreadable.size())) +
            " record files in " + folder + ".</footer>\n</body>\n</html>\n";
    // Has to come last, as it writes the remainder. WritePage commits the file only when this
    // returns true, so a page cut short does not take the final name.
    return page.Finish();
}
