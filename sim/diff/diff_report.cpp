/*
 * Prints a SettingsDiff, the comparison of an old and a new settings file, either as readable text
 * or as one JSON document carrying the same facts. Both printers walk the diff in the same order:
 * the files and the override section, the keys of the named section whose values change, the
 * changes the other sections make for their maps, the rules table cells that change, and the
 * plugin's problems. Shared helpers turn a value, a cell and a charge's place into text, so both
 * forms describe each change in the same words. Text output passes names and values through
 * Printable, and JSON output quotes them through Json_Quoted.
 */
#include "sim/diff/diff_report.h"

#include "sim/check/check_report.h"
#include "sim/rules/rules_printing.h"
#include "sim/text/names.h"
#include "sim/text/text_encoding.h"
#include "sim/text/timeline.h"

#include <algorithm>
#include <string>

namespace sim {

namespace {

// A value as `check` gives it: the number, or the text in quotes, and where it comes from
// (`section`: the override section's name).
std::string Value_Text(const std::string& section, const EffectiveSetting& v) {
    // Integer values print bare and text values in quotes, so a number and a text made of digits
    // can be told apart.
    const std::string value = v.Key->Kind == KeyKind::Integer ? v.Text : "\"" + v.Text + "\"";
    if (v.Source == ValueSource::Default)
        return value + ", from its default";
    // A value from the override section is labelled with `section`, the name passed in, so each
    // other section's changes name that section.
    return value + ", from [" + (v.Source == ValueSource::General ? "General" : section) +
           "], line " + std::to_string(v.Line);
}

// Each key takes two lines: the name padded to 25 columns followed by its old value, then its new
// value on the next line at indent+25. A name of 25 characters or more gets a single space instead
// of padding. With indent 2, "old" and "new" both start at column 27.
void Print_Keys_Text(std::ostream& out, const std::string& section,
                     const std::vector<KeyChange>& keys, size_t indent) {
    const std::string margin(indent, ' '), column(indent + 25, ' ');
    for (const KeyChange& key : keys) {
        const std::string name = key.Old.Key->Name;
        out << margin << name << std::string(name.size() < 25 ? 25 - name.size() : 1, ' ') << "old "
            << Printable(Value_Text(section, key.Old)) << "\n"
            << column << "new " << Printable(Value_Text(section, key.New)) << "\n";
        // Seen_By_Players comes from Changed_Keys: it is false only for a text key whose old page
        // and new page both reach nobody.
        if (!key.Seen_By_Players)
            out << column
                << "players see no difference: the page is sent to nobody under either value\n";
    }
}

// Not_Played and Unsettled return at once, so their note is the whole text; only the other states
// take the note as a suffix in parentheses.
std::string Cell_Text(const TableCell& cell) {
    std::string text;
    switch (cell.State) {
    case CellState::Stays:
        text = "stays";
        break;
    case CellState::Removed:
        // A removal names the page every owner gets; failing that, the page sent only to owners
        // with short enough ids; failing that, it says no page was sent.
        text = cell.Paged                ? "removed, page \"" + cell.Page + "\""
               : cell.Paged_To_Short_Ids ? "removed, page \"" + cell.Short_Id_Page +
                                               "\" only to owners whose id is short enough"
                                         : "removed without a page";
        break;
    case CellState::No_Such_Count:
        text = "no such count under its limit";
        break;
    case CellState::Not_Played:
        return cell.Note;
    case CellState::Unsettled:
        return "not as set up: " + cell.Note;
    }
    return cell.Note.empty() ? text : text + " (" + cell.Note + ")";
}

// The short names used in the JSON "state" field; Unsettled falls through to the return after the
// switch.
const char* State_Name(CellState state) {
    switch (state) {
    case CellState::Stays:
        return "stays";
    case CellState::Removed:
        return "removed";
    case CellState::No_Such_Count:
        return "no such count";
    case CellState::Not_Played:
        return "not played";
    case CellState::Unsettled:
        break;
    }
    return "unsettled";
}

// The charge: where it sticks, its kind, and the owner's count against each limit.
std::string Place_Text(const SettingsDiff& diff, const CellChange& change) {
    // Builds, for example, "PLACE, KIND, count 3 (LEVEL KEY 2)": the row's place for the owner,
    // then the kind, or "any charge" when the change covers every kind. No count is added when the
    // kind has no limit key on this row, and "any count" is added when every compared count of the
    // kind changed alike.
    const TableRow& row = Table_Rows()[change.Row];
    const std::string place = Row_Place(row, change.Owner) + ", " +
                              (change.Any_Kind ? "any charge" : Kind_Name(change.Kind));
    const char* key = Limit_Key(row.What, change.Kind);
    if (change.Any_Kind || !key)
        return place;
    if (change.Any_Count)
        return place + ", any count";
    // Each level reads as its label, the limit key and that key's value in one table. When both
    // tables give the same text it is printed once; otherwise both are printed, marked "before"
    // and "now".
    const auto level = [&](CountLevel level, const RulesTable& table) {
        return std::string(Level_Label(level)) + " " + key + " " + table.Report.Value(key).Text;
    };
    const std::string old_level = level(change.Old_Level, diff.Old_Table);
    const std::string new_level = level(change.New_Level, diff.New_Table);
    return place + ", count " + std::to_string(change.Count) + " (" +
           (old_level == new_level ? old_level : old_level + " before, " + new_level + " now") +
           ")";
}

std::string Counts_Text(const RulesTable& table) {
    return Counted(table.Report.Count(Severity::Error), "error", "errors") + ", " +
           Counted(table.Report.Count(Severity::Warning), "warning", "warnings");
}

std::string Value_Json(const EffectiveSetting& v) {
    // Text values are quoted and integer values are written from Number. "source" is "default",
    // "General" or "override", without the section's name, and "line" is 0 for a default.
    return std::string("{\"value\":") +
           (v.Key->Kind == KeyKind::Text ? Json_Quoted(v.Text) : std::to_string(v.Number)) +
           ",\"source\":" +
           (v.Source == ValueSource::Default   ? "\"default\""
            : v.Source == ValueSource::General ? "\"General\""
                                               : "\"override\"") +
           ",\"line\":" + std::to_string(v.Line) + "}";
}

void Print_Keys_Json(std::ostream& out, const std::vector<KeyChange>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyChange& key = keys[i];
        // The first element opens with a newline and each later one with a comma, so the array
        // never has a trailing comma, and an empty list prints as [].
        out << (i ? ",\n  " : "\n  ") << "{\"key\":" << Json_Quoted(key.Old.Key->Name)
            << ",\"kind\":" << (key.Old.Key->Kind == KeyKind::Text ? "\"text\"" : "\"integer\"")
            << ",\"seen_by_players\":" << (key.Seen_By_Players ? "true" : "false")
            << ",\"old\":" << Value_Json(key.Old) << ",\"new\":" << Value_Json(key.New) << "}";
    }
}

std::string Cell_Json(const TableCell& cell) {
    // page and short_id_page are null unless the matching flag is set, so a reader never sees a
    // page text for a cell that sent none.
    return std::string("{\"state\":") + Json_Quoted(State_Name(cell.State)) +
           ",\"page\":" + (cell.Paged ? Json_Quoted(cell.Page) : "null") + ",\"short_id_page\":" +
           (cell.Paged_To_Short_Ids ? Json_Quoted(cell.Short_Id_Page) : "null") +
           ",\"note\":" + Json_Quoted(cell.Note) + "}";
}

std::string File_Json(const std::string& file, const RulesTable& table) {
    return "{\"file\":" + Json_Quoted(file) +
           ",\"errors\":" + std::to_string(table.Report.Count(Severity::Error)) +
           ",\"warnings\":" + std::to_string(table.Report.Count(Severity::Warning)) + "}";
}

// "; did you mean [NAME]?" for a section named that neither file holds, where one of them
// has a section of a near name, with the argument to give (quoted, as a name with '&' must be).
std::string Nearest_Hint(const SettingsDiff& diff) {
    // The new file's near name is preferred; the old file's is used only when the new file offers
    // none.
    for (const RulesTable* table : {&diff.New_Table, &diff.Old_Table}) {
        const std::string& nearest = table->Report.Nearest_Section;
        if (!nearest.empty())
            return "; did you mean [" + Printable(nearest) + "]? --section " +
                   Printable(Quoted_Argument(nearest));
    }
    return "";
}

// "FILE --section NAME" of a command line the report prints, quoted as a shell needs.
std::string File_And_Section(const SettingsDiff& diff, const std::string& file) {
    return Printable(Quoted_Argument(file)) +
           (diff.Has_Section ? " --section " + Printable(Quoted_Argument(diff.Section)) : "");
}

std::vector<std::string> Problems(const SettingsDiff& diff) {
    // A problem both tables report is told once: the old table's problems in their order, then any
    // of the new table's not already among them.
    std::vector<std::string> problems = diff.Old_Table.Problems;
    for (const std::string& p : diff.New_Table.Problems)
        if (std::find(problems.begin(), problems.end(), p) == problems.end())
            problems.push_back(p);
    return problems;
}

} // namespace

void Print_Diff_Text(std::ostream& out, const SettingsDiff& diff) {
    out << "old settings: " << Printable(diff.Old_File) << "\n"
        << "new settings: " << Printable(diff.New_File) << "\n";
    // The section's state combines both reports: nothing extra when both files hold it, which file
    // lacks it when only one does, and a near-name hint only when neither holds it.
    if (diff.Has_Section)
        out << "override section: [" << Printable(diff.Section) << "]"
            << (diff.Old_Table.Report.Section_Found
                    ? (diff.New_Table.Report.Section_Found ? "" : " (not in the new file)")
                    : (diff.New_Table.Report.Section_Found
                           ? " (not in the old file)"
                           : " (in neither file" + Nearest_Hint(diff) + ")"))
            << "\n";
    else
        out << "override section: none given (--section NAME names the one the plugin host "
               "gives, e.g. the map's)\n";
    out << "plugin: " << Printable(diff.New_Table.Plugin) << "\n\n";

    out << "keys whose values change:" << (diff.Keys.empty() ? " none" : "") << "\n";
    Print_Keys_Text(out, diff.Section, diff.Keys, 2);
    // The other sections' changes come from comparing the whole files, so they are listed even
    // when a section is named; the header then says that the rules table covers only the named
    // section.
    if (!diff.Sections.empty()) {
        out << (diff.Has_Section
                    ? "\nvalues the other sections set for their maps (the rules table below "
                      "is of [" +
                          Printable(diff.Section) +
                          "] alone; --section NAME compares "
                          "it on another):\n"
                    : "\nvalues the other sections set for their maps (--section NAME compares "
                      "the rules table on one):\n");
        for (const SectionChange& section : diff.Sections) {
            out << "  [" << Printable(section.Name) << "]\n";
            Print_Keys_Text(out, section.Name, section.Keys, 4);
        }
    }
    out << "\nrules table cells that change:" << (diff.Cells.empty() ? " none" : "") << "\n";
    for (const CellChange& cell : diff.Cells)
        out << "  " << Printable(Place_Text(diff, cell)) << "\n"
            << "      old: " << Printable(Cell_Text(cell.Old)) << "\n"
            << "      new: " << Printable(Cell_Text(cell.New)) << "\n";
    // Charges that either table left unplayed are counted by Changed_Cells and never shown as
    // changes; this line points to the rules command that lists them.
    if (diff.Not_Compared)
        out << "  not compared: " << Counted(diff.Not_Compared, "charge", "charges")
            << " that a table did not play, its limit too high to play in full (tarnwick-sim "
               "rules --ini "
            << File_And_Section(diff, diff.New_File) << " shows which)\n";
    out << "(each table played on the plugin, in " << diff.Old_Table.Matches << " and "
        << diff.New_Table.Matches << " matches)\n";

    const RulesTable* tables[] = {&diff.Old_Table, &diff.New_Table};
    const std::string* files[] = {&diff.Old_File, &diff.New_File};
    // One line per file, printed only when that file has errors or warnings; a file with neither
    // prints nothing here.
    for (size_t i = 0; i < 2; ++i)
        if (tables[i]->Report.Count(Severity::Error) || tables[i]->Report.Count(Severity::Warning))
            out << (i ? "new" : "old") << " settings: " << Counts_Text(*tables[i])
                << " (tarnwick-sim check " << File_And_Section(diff, *files[i]) << " names them)\n";
    for (const std::string& problem : Problems(diff))
        out << "plugin: " << Printable(problem) << "\n";

    // seen_keys counts the keys, in the named section and in the others, whose change reaches
    // players. Seen_By_Players holds exactly when that count or the number of changed cells is
    // nonzero.
    size_t seen_keys = 0;
    for (const KeyChange& key : diff.Keys)
        seen_keys += key.Seen_By_Players;
    for (const SectionChange& section : diff.Sections)
        for (const KeyChange& key : section.Keys)
            seen_keys += key.Seen_By_Players;
    if (diff.Seen_By_Players()) {
        std::vector<std::string> what;
        if (seen_keys)
            what.push_back(Counted(seen_keys, "key", "keys"));
        if (!diff.Cells.empty())
            what.push_back("the rules table in " + Counted(diff.Cells.size(), "place", "places"));
        // Whenever Seen_By_Players holds, at least one of the two parts is present, so
        // what.front() always has an element, for example "2 keys, and the rules table in 3
        // places".
        out << "result: players see a change ("
            << (what.size() == 2 ? what[0] + ", and " + what[1] : what.front()) << ")\n";
    } else
        out << "result: nothing a player could see changes\n";
}

void Print_Diff_Json(std::ostream& out, const SettingsDiff& diff) {
    // The fields follow the order of the text report; "section" is null when none was given.
    out << "{\"old\":" << File_Json(diff.Old_File, diff.Old_Table)
        << ",\"new\":" << File_Json(diff.New_File, diff.New_Table)
        << ",\"section\":" << (diff.Has_Section ? Json_Quoted(diff.Section) : "null")
        << ",\"plugin\":" << Json_Quoted(diff.New_Table.Plugin) << ",\n\"keys\":[";
    Print_Keys_Json(out, diff.Keys);
    {
        out << "],\n\"sections\":[";
        for (size_t i = 0; i < diff.Sections.size(); ++i) {
            out << (i ? ",\n  " : "\n  ") << "{\"section\":" << Json_Quoted(diff.Sections[i].Name)
                << ",\"keys\":[";
            Print_Keys_Json(out, diff.Sections[i].Keys);
            out << "]}";
        }
    }
    out << "],\n\"cells\":[";
    for (size_t i = 0; i < diff.Cells.size(); ++i) {
        const CellChange& cell = diff.Cells[i];
        const TableRow& row = Table_Rows()[cell.Row];
        // owner_team is null for a change that both teams share (Owner -1); otherwise it is 0 or
        // 1.
        out << (i ? ",\n  " : "\n  ") << "{\"place\":" << Json_Quoted(Place_Text(diff, cell))
            << ",\"stuck_to\":" << Json_Quoted(Row_Label(row))
            << ",\"opposing\":" << (row.Opposing ? "true" : "false") << ",\"owner_team\":"
            << (cell.Owner < 0 ? std::string("null") : std::to_string(cell.Owner))
            << ",\"kind\":" << (cell.Any_Kind ? "null" : Json_Quoted(Kind_Name(cell.Kind)));
        // A count, with its level under each limit, where one count changed alone.
        if (cell.Count && !cell.Any_Kind && !cell.Any_Count)
            out << ",\"count\":" << cell.Count
                << ",\"old_level\":" << Json_Quoted(Level_Label(cell.Old_Level))
                << ",\"new_level\":" << Json_Quoted(Level_Label(cell.New_Level));
        else
            out << ",\"count\":null";
        out << ",\"old\":" << Cell_Json(cell.Old) << ",\"new\":" << Cell_Json(cell.New) << "}";
    }
    // "problems" is the same merged list the text report prints, without repeats.
    out << "],\n\"problems\":" << Texts_Field("", Problems(diff)).Json
        << ",\"not_compared\":" << diff.Not_Compared
        << ",\"seen_by_players\":" << (diff.Seen_By_Players() ? "true" : "false") << "}\n";
}

} // namespace sim
