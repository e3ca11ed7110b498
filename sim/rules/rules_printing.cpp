/*
 * Lays out a RulesTable for reading, and prints it as aligned text or as an HTML page. Layout goes
 * through the table's rows. It merges the Nod and GDI lines into one when every cell displays
 * alike, and folds a kind's count columns into one spanning cell when all its played counts agree.
 * Along the way it gives letters to page texts and gathers pages, silent removals, pages that
 * depend on the owner's id, and notes, each once and in first-seen order. Each printer builds its
 * own Layout, then adds the legend, count lines, pages, notes and plugin problems. The HTML form
 * also lists every effective setting with where it came from.
 */
#include "sim/rules/rules_printing.h"

#include "sim/match/judgement.h"
#include "sim/text/names.h"
#include "sim/text/system_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sim {

namespace {

// Marks a removal without a page. It is also the second half of marks such as "A/-".
constexpr char Page_Off_Mark[] = "-";

} // namespace

// Gives an empty label for a Carrier value not listed.
std::string Row_Label(const TableRow& row) {
    switch (row.What) {
    case Carrier::Nothing:
        return "nothing";
    case Carrier::Object:
        return "object";
    case Carrier::Building:
        return "building";
    case Carrier::Protected_Target:
        return "protected target";
    case Carrier::Harvester:
        return "harvester";
    case Carrier::Driven_Vehicle:
        return "vehicle with driver";
    case Carrier::First_Seat_Empty:
        return "vehicle, passenger only";
    case Carrier::Empty_Vehicle:
        return "empty vehicle";
    case Carrier::Charge:
        return "charge";
    }
    return "";
}

namespace {

const char* Group_Label(bool opposing) {
    return opposing ? "opposing team's" : "own team's";
}

} // namespace

// CountLevel::Any, and any value not listed, read "no limit".
const char* Level_Label(CountLevel level) {
    switch (level) {
    case CountLevel::Below:
        return "below";
    case CountLevel::At:
        return "at";
    case CountLevel::Beyond:
        return "beyond";
    case CountLevel::Any:
        break;
    }
    return "no limit";
}

namespace {

// A negative owner stands for a line where both teams are merged. 0 is Nod and any other value
// GDI.
const char* Owner_Label(int owner) {
    return owner < 0 ? "both" : owner == 0 ? "Nod" : "GDI";
}

} // namespace

// A cell's place in notes. For an opposing harvester row and owner 1 it reads "on the opposing
// team's harvester, owner GDI"; with owner -1 the owner part is left out.
std::string Row_Place(const TableRow& row, int owner) {
    return (row.What == Carrier::Nothing
                ? std::string("on nothing")
                : std::string("on the ") + Group_Label(row.Opposing) + " " + Row_Label(row)) +
           (owner < 0 ? "" : std::string(", owner ") + Owner_Label(owner));
}

namespace {

// The heading over a kind's columns, with the limits its counts stand against.
std::string Kind_Heading(const RulesTable& table, C4Kind kind) {
    // The kind's limit key comes from the empty-vehicle row and its stacked key from the charge
    // row. A kind with no limit key gets just its name as heading; otherwise the heading reads
    // like "remote: limit 2, stacked 1".
    const char* limit = Limit_Key(Carrier::Empty_Vehicle, kind);
    if (!limit)
        return Kind_Name(kind);
    return std::string(Kind_Name(kind)) + ": limit " + table.Report.Value(limit).Text +
           ", stacked " + table.Report.Value(Limit_Key(Carrier::Charge, kind)).Text;
}

// Stricter than Same_Outcome, because model disagreement and the model's rule change the "*" mark
// and the note.
bool Same_Display(const TableCell& a, const TableCell& b) {
    return Same_Outcome(a, b) && a.Model_Disagrees == b.Model_Disagrees &&
           a.Model_Rule == b.Model_Rule;
}

// Only these two states come from a judged charge; n/a, "?" and "!" do not.
bool Played(const TableCell& cell) {
    return cell.State == CellState::Stays || cell.State == CellState::Removed;
}

// A cell as shown: its text, and what it stands for in full.
struct Shown {
    std::string Text;
    CellState State = CellState::Stays;
    size_t Column = 0; // the first table column it covers
    size_t Span = 1;   // how many it covers
    // The full description, used as the HTML cell's title.
    std::string Detail;
};

struct ShownLine {
    std::string Label;
    bool Group = false;    // a heading over the rows of one team
    bool In_Group = false; // a row under such a heading
    // "both", "Nod" or "GDI", from Owner_Label.
    std::string Owner;
    // In column order; the spans cover each table column exactly once.
    std::vector<Shown> Cells;
};

// The table as both forms show it: the lines, the letters of the pages and the notes.
class Layout {
  public:
    explicit Layout(const RulesTable& table) : table_(table) {
        const std::vector<TableRow>& rows = Table_Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            // A team heading goes before a row that follows the "nothing" row or changes team
            // side, never before the first row. The "nothing" row thus stands outside all groups.
            if (r > 0 && (rows[r - 1].What == Carrier::Nothing ||
                          rows[r - 1].Opposing != rows[r].Opposing)) {
                Lines.emplace_back();
                Lines.back().Label = Group_Label(rows[r].Opposing);
                Lines.back().Group = true;
            }
            // Indexed [owner][column]: 0 is Nod, 1 is GDI.
            const auto& cells = table.Cells[r];
            bool alike = true;
            for (size_t c = 0; c < cells[0].size(); ++c)
                alike = alike && Same_Display(cells[0][c], cells[1][c]);
            // When every column of both owners displays alike, one line with owner -1 shows Nod's
            // cells; otherwise there are two lines, Nod then GDI.
            for (int owner : alike ? std::vector<int>{-1} : std::vector<int>{0, 1})
                Add_Line(rows[r], cells[owner < 0 ? 0 : owner], owner);
        }
    }

    // In display order: group headings between the row lines.
    std::vector<ShownLine> Lines;
    std::vector<std::pair<std::string, std::string>> Pages; // letter, text
    std::vector<std::string> Silences;                      // why removals came without a page
    // Pages sent to owners of some ids and not others: the cells' mark ("A/-"), and which
    // ids miss it, as `check` tells it.
    std::vector<std::pair<std::string, std::string>> Id_Pages;
    std::vector<std::string> Notes; // the cells marked *, ! and ?

  private:
    void Add_Line(const TableRow& row, const std::vector<TableCell>& cells, int owner) {
        ShownLine line;
        line.Label = Row_Label(row);
        // Only the "nothing" row is outside a group. It is not indented in text and gets no "item"
        // class in HTML.
        line.In_Group = row.What != Carrier::Nothing;
        line.Owner = Owner_Label(owner);
        const std::vector<TableColumn>& columns = Table_Columns();
        const std::string where = Row_Place(row, owner);
        for (size_t c = 0; c < columns.size();) {
            // The counts of a kind that came out alike are one cell.
            size_t span = 1;
            // Grows the span over adjacent columns of the same kind; columns of one kind must be
            // next to each other to be grouped.
            while (c + span < columns.size() && columns[c + span].Kind == columns[c].Kind)
                ++span;
            // `alike` starts true only for spans over one column, so a single column is never
            // shown as "any count". n/a cells are skipped: they neither break `alike` nor become
            // `first`. A span whose cells are all n/a keeps `alike` true with `played` false, so
            // it is not merged.
            bool alike = span > 1, played = false;
            const TableCell* first = nullptr;
            for (size_t k = c; k < c + span; ++k) {
                if (cells[k].State == CellState::No_Such_Count)
                    continue;
                played = played || Played(cells[k]);
                alike = alike && Played(cells[k]) && (!first || Same_Display(*first, cells[k]));
                first = first ? first : &cells[k];
            }
            // For example, with remote below n/a, at "removed A" and beyond "removed A", the span
            // becomes one cell "removed A, any count" over all three columns.
            if (alike && played) {
                Shown shown = Shown_Of(*first, where + ", " + Kind_Name(columns[c].Kind));
                shown.Text += ", any count";
                shown.Column = c;
                shown.Span = span;
                line.Cells.push_back(shown);
                c += span;
                continue;
            }
            // Otherwise each column gets its own cell, n/a included, and its note place names the
            // level.
            for (size_t k = c; k < c + span; ++k) {
                line.Cells.push_back(Shown_Of(cells[k], where + ", " + Kind_Name(columns[k].Kind) +
                                                            " " + Level_Label(columns[k].Level)));
                line.Cells.back().Column = k;
            }
            c += span;
        }
        Lines.push_back(line);
    }

    // Shown_Of also records page letters, silences, id pages and notes, so the first page met in
    // row and column order gets "A".
    Shown Shown_Of(const TableCell& cell, const std::string& where) {
        Shown shown;
        shown.State = cell.State;
        switch (cell.State) {
        case CellState::Stays:
            shown.Text = "stays";
            break;
        case CellState::Removed:
            // A removal paged only to owners with short enough ids shows as "removed A/-". Each
            // pair of mark and reach is listed once.
            if (cell.Paged_To_Short_Ids && !cell.Paged) {
                const std::string mark = Letter_Of(cell.Short_Id_Page) + "/" + Page_Off_Mark;
                const std::string reach =
                    Page_Reach(Message_Key(cell.Model_Rule),
                               table_.Report.Value(Message_Key(cell.Model_Rule)).Text);
                shown.Text = "removed " + mark;
                shown.Detail = "page, to owners whose id is short enough: " + cell.Short_Id_Page +
                               "; " + reach;
                if (std::find(Id_Pages.begin(), Id_Pages.end(), std::make_pair(mark, reach)) ==
                    Id_Pages.end())
                    Id_Pages.push_back({mark, reach});
                break;
            }
            // A paged removal shows its page's letter; an unpaged one shows "-" and records why.
            shown.Text = "removed " + (cell.Paged ? Letter_Of(cell.Page) : Page_Off_Mark);
            shown.Detail = cell.Paged ? "page: " + cell.Page : "no page: " + Silence_Of(cell);
            break;
        case CellState::No_Such_Count:
            shown.Text = "n/a";
            shown.Detail = "no such count under this limit";
            break;
        case CellState::Not_Played:
            shown.Text = "?";
            shown.Detail = cell.Note;
            Note("? " + cell.Note);
            break;
        case CellState::Unsettled:
            shown.Text = "!";
            shown.Detail = cell.Note;
            Note("! " + cell.Note);
            break;
        }
        // The "*" goes after any state's text. The note says what the simulator's model would do,
        // while the cell keeps what the plugin did.
        if (cell.Model_Disagrees) {
            shown.Text += "*";
            const std::string model =
                cell.Model_Rule == Rule::None
                    ? std::string("keep it")
                    : std::string("remove it (") + Rule_Name(cell.Model_Rule) + ")";
            Note("* " + where + ": the simulator's own reading of the rules would " + model +
                 "; the table shows what the plugin did");
        }
        return shown;
    }

    // The same text always gets the same letter. The first 26 distinct texts get A to Z; after
    // that the labels run "P27", "P28" and on. For example, the 27th page (n = 26) gets "P27".
    std::string Letter_Of(const std::string& page) {
        for (const auto& p : Pages)
            if (p.second == page)
                return p.first;
        const size_t n = Pages.size();
        Pages.push_back(
            {n < 26 ? std::string(1, static_cast<char>('A' + n)) : "P" + std::to_string(n + 1),
             page});
        return Pages.back().first;
    }

    // Why a removal came without a page, as the settings tell it.
    std::string Silence_Of(const TableCell& cell) {
        std::string why = "no page was sent";
        if (const char* key =
                cell.Model_Rule == Rule::None ? nullptr : Message_Key(cell.Model_Rule)) {
            const std::string& text = table_.Report.Value(key).Text;
            if (text == Page_Off)
                why = std::string(key) + " is -1: its page is switched off";
            else if (Page_Line(cell.Owner, text).size() > Page_Line_Limit)
                why = Page_Reach(key, text);
        }
        if (std::find(Silences.begin(), Silences.end(), why) == Silences.end())
            Silences.push_back(why);
        return why;
    }

    // Keeps notes unique, in the order first seen.
    void Note(const std::string& note) {
        if (std::find(Notes.begin(), Notes.end(), note) == Notes.end())
            Notes.push_back(note);
    }

    // Held by reference: a Layout must not outlive its table.
    const RulesTable& table_;
};

// Never cuts: a text at least as wide as `width` comes back whole, which pushes the columns after
// it to the right.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Trimmed_Right(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The counts each level stands for under the limits of a kind, e.g.
// "RemoteC4Limit 2: 1, 2, 3; RemoteC4Stacked 1: n/a, 1, 2".
std::vector<std::string> Count_Lines(const RulesTable& table) {
    // Only remote and timed charges have count lines. Each line puts the empty-vehicle limit and
    // the stacked limit side by side. A count of 0 from Count_At_Level reads "n/a".
    std::vector<std::string> lines;
    for (C4Kind kind : {C4_Remote, C4_Timed}) {
        std::string line;
        for (Carrier what : {Carrier::Empty_Vehicle, Carrier::Charge}) {
            const char* key = Limit_Key(what, kind);
            const int32_t limit = table.Report.Value(key).Number;
            line +=
                (line.empty() ? "" : "; ") + std::string(key) + " " + std::to_string(limit) + ":";
            for (CountLevel level : {CountLevel::Below, CountLevel::At, CountLevel::Beyond}) {
                const int64_t count = Count_At_Level(level, limit);
                line += std::string(level == CountLevel::Below ? " " : ", ") +
                        (count ? std::to_string(count) : "n/a");
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Keys whose text is this page's.
std::string Keys_Of(const RulesTable& table, const std::string& page) {
    std::string keys;
    for (const EffectiveSetting& v : table.Report.Values)
        if (v.Key->Kind == KeyKind::Text && v.Text == page)
            keys += (keys.empty() ? "" : ", ") + std::string(v.Key->Name);
    return keys;
}

// What the cells come from; `break_at` between its two halves.
std::string Source_Line(const RulesTable& table, const char* break_at) {
    // `break_at` is "\n" in text and " " in HTML, where the paragraph wraps by itself.
    return "Every cell is what this plugin did with one charge, in " +
           std::to_string(table.Matches) + " matches played on it for this table" + break_at + "(" +
           std::to_string(table.Charges) +
           " charges judged); the simulator's own reading of the rules decides no cell.";
}

// What a cell marked "removed A/-" means.
std::string Id_Page_Text(const std::string& mark) {
    // Takes the letter before '/': "A/-" gives "A".
    return "removed; paged " + mark.substr(0, mark.find('/')) +
           " only where the owner's id is short enough, else without a page";
}

// Escapes the five characters that matter in HTML text and quoted attributes, so it also serves
// for title values.
std::string Html_Escaped(const std::string& text) {
    // The page is UTF-8: paths and texts that are not are converted from the system's form.
    std::string out;
    // The replaced characters are ASCII, and bytes of multi-byte UTF-8 sequences are never ASCII,
    // so escaping byte by byte keeps the letters whole.
    for (char c : Utf8_Text(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Not_Played and Unsettled share the "unsure" style, matching the legend's "? !".
const char* Css_Class(CellState state) {
    switch (state) {
    case CellState::Stays:
        return "stays";
    case CellState::Removed:
        return "removed";
    case CellState::No_Such_Count:
        return "none";
    case CellState::Not_Played:
    case CellState::Unsettled:
        break;
    }
    return "unsure";
}

// The class names match Css_Class and the label, item and group cells.
constexpr char Html_Style[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222;max-width:70em}\n"
    "table{border-collapse:collapse;margin:.5em 0}\n"
    "th,td{border:1px solid #bbb;padding:.25em .6em}\n"
    "table.rules td{text-align:center;white-space:nowrap}\n"
    "table.rules td.label{text-align:left}\n"
    "table.rules td.item{padding-left:1.6em}\n"
    "table.rules td.group{text-align:left;font-weight:bold;background:#f2f2f2}\n"
    "td.stays,span.stays{background:#d8f0d8;color:#1b5e20}\n"
    "td.removed,span.removed{background:#f6d5d5;color:#8b1a1a;font-weight:bold}\n"
    "td.none,span.none{background:#ececec;color:#777}\n"
    "td.unsure,span.unsure{background:#fff1b8}\n"
    "span.stays,span.removed,span.none,span.unsure{padding:.1em .5em;border:1px solid #bbb}\n"
    "pre,code{background:#f6f6f6}\n";

} // namespace

void Print_Rules_Text(std::ostream& out, const RulesTable& table) {
    const Layout layout(table);
    const std::vector<TableColumn>& columns = Table_Columns();
    out << "Tarnwick rules: what the plugin does with a charge, by what the charge sticks to\n"
        << "plugin: " << table.Plugin << "\n";
    // Prints the settings line through the same event printer that `play` uses.
    Print_Text(out, {"settings", -1, table.Settings});
    out << Source_Line(table, "\n") << "\n\n";

    // Every column as wide as the widest single cell, then room for the cells that span a
    // kind and for the kinds' headings.
    auto label = [](const ShownLine& line) { return (line.In_Group ? "  " : "") + line.Label; };
    // The widest label, indent included, plus one space.
    size_t label_width = 0;
    for (const ShownLine& line : layout.Lines)
        label_width = std::max(label_width, label(line).size() + 1);
    // Wide enough for "both", the longest owner label, with one separator added when used.
    const size_t owner_width = 4;
    // All columns start at one width: the widest level label or single-column cell text.
    size_t cell_width = 0;
    for (const TableColumn& column : columns)
        cell_width = std::max(cell_width, std::string(Level_Label(column.Level)).size());
    for (const ShownLine& line : layout.Lines)
        for (const Shown& s : line.Cells)
            if (s.Span == 1)
                cell_width = std::max(cell_width, s.Text.size());
    std::vector<size_t> width(columns.size(), cell_width);
    // The covered columns' widths plus span - 1 separators, since each column is followed by one
    // space. Three columns of 10 give 32.
    auto span_width = [&](size_t first, size_t span) {
        size_t w = span - 1;
        for (size_t k = first; k < first + span; ++k)
            w += width[k];
        return w;
    };
    // A spanning text wider than its columns widens only the last of them. A 40-character cell
    // over 32 adds 8 to that column.
    for (const ShownLine& line : layout.Lines)
        for (const Shown& s : line.Cells)
            if (s.Span > 1 && span_width(s.Column, s.Span) < s.Text.size())
                width[s.Column + s.Span - 1] += s.Text.size() - span_width(s.Column, s.Span);
    // Kind headings grow the last column of their span the same way. Widths only grow, so text
    // already fitted still fits.
    for (size_t c = 0; c < columns.size();) {
        size_t span = 1;
        while (c + span < columns.size() && columns[c + span].Kind == columns[c].Kind)
            ++span;
        const std::string heading = Kind_Heading(table, columns[c].Kind);
        if (span_width(c, span) < heading.size())
            width[c + span - 1] += heading.size() - span_width(c, span);
        c += span;
    }

    // Starts past the label and team columns, at the offset the levels line reaches by padding
    // them.
    std::string kinds = std::string(label_width + owner_width + 1, ' ');
    for (size_t c = 0; c < columns.size(); ++c)
        if (c == 0 || columns[c - 1].Kind != columns[c].Kind) {
            size_t span = 1;
            while (c + span < columns.size() && columns[c + span].Kind == columns[c].Kind)
                ++span;
            kinds += Padded(Kind_Heading(table, columns[c].Kind), span_width(c, span) + 1);
        }
    // Trailing padding is cut from every printed line.
    out << Trimmed_Right(kinds) << "\n";
    std::string levels = Padded("stuck to", label_width) + Padded("team", owner_width + 1);
    for (size_t c = 0; c < columns.size(); ++c)
        levels += Padded(Level_Label(columns[c].Level), width[c] + 1);
    out << Trimmed_Right(levels) << "\n";
    for (const ShownLine& line : layout.Lines) {
        std::string text = Padded(label(line), label_width) + Padded(line.Owner, owner_width + 1);
        // Each cell is padded to its span's width plus one separator, so merged cells line up
        // under their kind's heading.
        for (const Shown& s : line.Cells)
            text += Padded(s.Text, span_width(s.Column, s.Span) + 1);
        out << Trimmed_Right(text) << "\n";
    }

    out << "\nteam: the team of the charge's owner, Nod (team 0) or GDI (team 1); both where the "
           "plugin\n  treated them alike. A harvester is known by its preset; a vehicle with "
           "driver has one of\n  its team in the first seat, a vehicle with a passenger only "
           "one in the second.\n"
        << "counts: the owner's charges of the kind, this one included, against the limit on "
           "empty\n  vehicles not of the opposing team (stacked: on the own team's charges, for "
           "the charge rows);\n  below, at and beyond it:\n";
    for (const std::string& line : Count_Lines(table))
        out << "  " << line << "\n";
    out << "  n/a: no such count under that limit.\n";
    // The heading appears only when at least one of the three lists below has entries.
    if (!layout.Pages.empty() || !layout.Silences.empty() || !layout.Id_Pages.empty())
        out << "pages (removed X: removed, and its owner paged with text X, exactly as below):\n";
    for (const auto& page : layout.Pages) {
        const std::string keys = Keys_Of(table, page.second);
        out << "  " << page.first << "  " << (keys.empty() ? "the text of no key" : keys) << "\n"
            << "     \"" << page.second << "\"\n";
    }
    for (const auto& mark : layout.Id_Pages)
        out << "  " << mark.first << "  " << Id_Page_Text(mark.first) << ":\n     " << mark.second
            << "\n";
    for (const std::string& why : layout.Silences)
        out << "  " << Page_Off_Mark << "  page off: removed without a page (" << why << ")\n";
    for (const std::string& note : layout.Notes)
        out << note << "\n";
    // Problems come from the table itself, not from the layout, and are printed last.
    for (const std::string& problem : table.Problems)
        out << "plugin: " << problem << "\n";
}

// The HTML form needs no widths: spans become colspan attributes.
void Print_Rules_Html(std::ostream& out, const RulesTable& table) {
    const Layout layout(table);
    const std::vector<TableColumn>& columns = Table_Columns();
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        << "<title>Tarnwick rules</title>\n<style>\n"
        << Html_Style << "</style>\n</head>\n<body>\n"
        << "<h1>Tarnwick rules: what the plugin does with a charge</h1>\n"
        << "<p>Plugin: " << Html_Escaped(table.Plugin) << "</p>\n"
        << "<p>" << Html_Escaped(Source_Line(table, " ")) << "</p>\n";

    // "stuck to" and "team" span both header rows; the first row holds the kinds, the second the
    // levels.
    out << "<table class=\"rules\">\n<thead>\n<tr><th rowspan=\"2\">stuck to</th>"
        << "<th rowspan=\"2\">team</th>";
    for (size_t c = 0; c < columns.size(); ++c)
        if (c == 0 || columns[c - 1].Kind != columns[c].Kind) {
            size_t span = 1;
            while (c + span < columns.size() && columns[c + span].Kind == columns[c].Kind)
                ++span;
            out << "<th" << (span > 1 ? " colspan=\"" + std::to_string(span) + "\"" : "") << ">"
                << Html_Escaped(Kind_Heading(table, columns[c].Kind)) << "</th>";
        }
    out << "</tr>\n<tr>";
    for (const TableColumn& column : columns)
        out << "<th>" << Level_Label(column.Level) << "</th>";
    out << "</tr>\n</thead>\n<tbody>\n";
    for (const ShownLine& line : layout.Lines) {
        // A group heading is one cell across every count column plus the label and team columns.
        if (line.Group) {
            out << "<tr><td class=\"group\" colspan=\"" << columns.size() + 2 << "\">"
                << Html_Escaped(line.Label) << "</td></tr>\n";
            continue;
        }
        // The owner label is written without escaping; it is one of the three fixed labels.
        out << "<tr><td class=\"" << (line.In_Group ? "label item" : "label") << "\">"
            << Html_Escaped(line.Label) << "</td><td>" << line.Owner << "</td>";
        for (const Shown& s : line.Cells) {
            out << "<td class=\"" << Css_Class(s.State) << "\"";
            if (s.Span > 1)
                out << " colspan=\"" << s.Span << "\"";
            // The title, shown as a tooltip, is written only when there is a detail; "stays" cells
            // have none.
            if (!s.Detail.empty())
                out << " title=\"" << Html_Escaped(s.Detail) << "\"";
            out << ">" << Html_Escaped(s.Text) << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";

    out << "<h2>Legend</h2>\n<p><span class=\"stays\">stays</span> the charge stays &#160; "
        << "<span class=\"removed\">removed X</span> the plugin removed it and paged its owner "
           "with page X (below) &#160; <span class=\"removed\">removed -</span> removed "
           "without a page &#160; <span class=\"none\">n/a</span> no such count under that "
           "limit &#160; <span class=\"unsure\">? !</span> not played, or not as set up "
           "(notes below)</p>\n"
        << "<p>team: the team of the charge's owner, Nod (team 0) or GDI (team 1); both where "
           "the plugin treated them alike. A harvester is known by its preset; a vehicle with "
           "driver has one of its team in the first seat, a vehicle with a passenger only one "
           "in the second.</p>\n"
        << "<p>counts: the owner's charges of the kind, this one included, against the limit "
           "on empty vehicles not of the opposing team (stacked: on the own team's charges, "
           "for the charge rows); below, at and beyond:</p>\n<ul>\n";
    for (const std::string& line : Count_Lines(table))
        out << "<li>" << Html_Escaped(line) << "</li>\n";
    out << "</ul>\n<h2>Pages</h2>\n<table>\n";
    for (const auto& page : layout.Pages)
        out << "<tr><td>" << page.first << "</td><td><code>" << Html_Escaped(page.second)
            << "</code></td><td>" << Html_Escaped(Keys_Of(table, page.second)) << "</td></tr>\n";
    for (const auto& mark : layout.Id_Pages)
        out << "<tr><td>" << mark.first << "</td><td>" << Html_Escaped(Id_Page_Text(mark.first))
            << "</td><td>" << Html_Escaped(mark.second) << "</td></tr>\n";
    for (const std::string& why : layout.Silences)
        out << "<tr><td>" << Page_Off_Mark << "</td><td>page off: removed without a page</td><td>"
            << Html_Escaped(why) << "</td></tr>\n";
    out << "</table>\n";
    // The Notes section appears only when there is a note or a plugin problem.
    if (!layout.Notes.empty() || !table.Problems.empty()) {
        out << "<h2>Notes</h2>\n<ul>\n";
        for (const std::string& note : layout.Notes)
            out << "<li>" << Html_Escaped(note) << "</li>\n";
        for (const std::string& problem : table.Problems)
            out << "<li>plugin: " << Html_Escaped(problem) << "</li>\n";
        out << "</ul>\n";
    }

    out << "<h2>Settings</h2>\n<pre>" << Html_Escaped(table.Settings) << "</pre>\n"
        << "<table>\n<tr><th>key</th><th>value</th><th>from</th></tr>\n";
    // Each effective value with its source: "default", "[General]", or the report's section,
    // followed by the line it was read from.
    for (const EffectiveSetting& v : table.Report.Values)
        out << "<tr><td>" << v.Key->Name << "</td><td><code>" << Html_Escaped(v.Text)
            << "</code></td><td>"
            << (v.Source == ValueSource::Default
                    ? std::string("default")
                    : Html_Escaped("[" +
                                   (v.Source == ValueSource::General ? std::string("General")
                                                                     : table.Report.Section) +
                                   "], line " + std::to_string(v.Line)))
            << "</td></tr>\n";
    out << "</table>\n</body>\n</html>\n";
}

} // namespace sim
