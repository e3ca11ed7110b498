#include "sim/diff/settings_diff.h"

#include "sim/match/match_settings.h"
#include "standin/ini.h"

#include <algorithm>
#include <sstream>

namespace sim {

bool SettingsDiff::Seen_By_Players() const {
    const auto seen = [](const std::vector<KeyChange>& keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [](const KeyChange& key) { return key.Seen_By_Players; });
    };
    return !Cells.empty() || seen(Keys) ||
           std::any_of(Sections.begin(), Sections.end(),
                       [&](const SectionChange& section) { return seen(section.Keys); });
}

std::vector<KeyChange> Changed_Keys(const SettingsReport& old_report,
                                    const SettingsReport& new_report) {
    std::vector<KeyChange> changes;
    for (const EffectiveSetting& old_value : old_report.Values) {
        const EffectiveSetting& new_value = new_report.Value(old_value.Key->Name);
        if (old_value.Text == new_value.Text)
            continue;
        KeyChange change{old_value, new_value};
        change.Seen_By_Players = old_value.Key->Kind == KeyKind::Integer ||
                                 !Paged_To_Nobody(old_value.Text) ||
                                 !Paged_To_Nobody(new_value.Text);
        changes.push_back(change);
    }
    return changes;
}

namespace {

// The charges of a kind on a row that the two tables tell apart: for a limited kind, the
// counts either table played, each standing at a level of either limit (counts at the same
// two levels as one before them tell nothing new); for one without, the one charge.
std::vector<CellChange> Compared(const RulesTable& old_table, const RulesTable& new_table, size_t r,
                                 C4Kind kind) {
    CellChange c;
    c.Row = r;
    c.Kind = kind;
    const char* key = Limit_Key(Table_Rows()[r].What, kind);
    if (!key)
        return {c};
    const int32_t old_limit = old_table.Report.Value(key).Number;
    const int32_t new_limit = new_table.Report.Value(key).Number;
    std::vector<int64_t> counts;
    for (CountLevel level : {CountLevel::Below, CountLevel::At, CountLevel::Beyond})
        for (int32_t limit : {old_limit, new_limit})
            if (const int64_t count = Count_At_Level(level, limit))
                counts.push_back(count);
    std::sort(counts.begin(), counts.end());
    std::vector<CellChange> compared;
    for (int64_t count : counts) {
        c.Count = count;
        c.Old_Level = Level_Of(count, old_limit);
        c.New_Level = Level_Of(count, new_limit);
        if (std::none_of(compared.begin(), compared.end(), [&](const CellChange& e) {
                return e.Old_Level == c.Old_Level && e.New_Level == c.New_Level;
            }))
            compared.push_back(c);
    }
    return compared;
}

bool Same_Change(const CellChange& a, const CellChange& b) {
    return Same_Outcome(a.Old, b.Old) && Same_Outcome(a.New, b.New);
}

// The changes of one row: each compared charge whose cell differs, once for both teams
// where both changed alike; then, for each owner, a change that every charge of the row,
// or every count of a kind, shares is told once.
void Add_Row_Changes(const RulesTable& old_table, const RulesTable& new_table, size_t r,
                     std::vector<CellChange>& changes, size_t& not_compared) {
    const TableRow& row = Table_Rows()[r];
    std::vector<CellChange> found;
    size_t compared_of_kind[3] = {}, compared_of_row = 0;
    const C4Kind kinds[] = {C4_Remote, C4_Timed, C4_Third};
    for (size_t k = 0; k < 3; ++k) {
        for (CellChange& c : Compared(old_table, new_table, r, kinds[k])) {
            ++compared_of_kind[k];
            ++compared_of_row;
            const TableCell* cells[2][2];
            bool changed[2];
            for (int32_t team = 0; team < 2; ++team) {
                cells[team][0] = &old_table.Cell(row, team, {c.Kind, c.Old_Level});
                cells[team][1] = &new_table.Cell(row, team, {c.Kind, c.New_Level});
                // A charge not played on either side (its limit too high to play) is not
                // known to change: it is counted, never told as a change.
                const bool unplayed = cells[team][0]->State == CellState::Not_Played ||
                                      cells[team][1]->State == CellState::Not_Played;
                not_compared += unplayed;
                changed[team] = !unplayed && !Same_Outcome(*cells[team][0], *cells[team][1]);
            }
            const bool alike = changed[0] && changed[1] &&
                               Same_Outcome(*cells[0][0], *cells[1][0]) &&
                               Same_Outcome(*cells[0][1], *cells[1][1]);
            for (int32_t team = 0; team < 2; ++team) {
                if (!changed[team] || (alike && team == 1))
                    continue;
                c.Owner = alike ? -1 : team;
                c.Old = *cells[team][0];
                c.New = *cells[team][1];
                found.push_back(c);
            }
        }
    }
    for (int owner : {-1, 0, 1}) {
        std::vector<CellChange> mine;
        for (const CellChange& c : found)
            if (c.Owner == owner)
                mine.push_back(c);
        const auto all_alike = [](const std::vector<CellChange>& some) {
            return std::all_of(some.begin(), some.end(),
                               [&](const CellChange& c) { return Same_Change(c, some.front()); });
        };
        if (!mine.empty() && mine.size() == compared_of_row && all_alike(mine)) {
            CellChange any = mine.front();
            any.Any_Kind = true;
            changes.push_back(any);
            continue;
        }
        for (size_t k = 0; k < 3; ++k) {
            std::vector<CellChange> of_kind;
            for (const CellChange& c : mine)
                if (c.Kind == kinds[k])
                    of_kind.push_back(c);
            if (of_kind.size() > 1 && of_kind.size() == compared_of_kind[k] && all_alike(of_kind)) {
                CellChange any = of_kind.front();
                any.Any_Count = true;
                changes.push_back(any);
            } else {
                changes.insert(changes.end(), of_kind.begin(), of_kind.end());
            }
        }
    }
}

} // namespace

std::vector<CellChange> Changed_Cells(const RulesTable& old_table, const RulesTable& new_table,
                                      size_t* not_compared) {
    std::vector<CellChange> changes;
    size_t unplayed = 0;
    if (old_table.Cells.size() != Table_Rows().size() ||
        new_table.Cells.size() != Table_Rows().size())
        return changes;
    for (size_t r = 0; r < Table_Rows().size(); ++r)
        Add_Row_Changes(old_table, new_table, r, changes, unplayed);
    if (not_compared)
        *not_compared = unplayed;
    return changes;
}

namespace {

// The values the plugin holds on the map of an override section: the section's own where
// it sets a key, the file's [General] or default elsewhere.
SettingsReport On_Map(const SettingsReport& file, const std::string& name) {
    SettingsReport map;
    map.Values = file.Values;
    for (const OverrideSection& section : file.Overrides)
        if (standin::Ini_Names_Match(section.Name.c_str(), name.c_str()))
            for (const EffectiveSetting& set : section.Values)
                for (EffectiveSetting& value : map.Values)
                    if (value.Key == set.Key)
                        value = set;
    return map;
}

} // namespace

std::vector<SectionChange> Changed_Sections(const std::string& old_bytes,
                                            const std::string& new_bytes) {
    // Each file checked once with no section named: its [General] values, and the values
    // each other section sets, as the checker lists them for every map.
    std::istringstream old_text(old_bytes), new_text(new_bytes);
    const SettingsReport old_file = Check_Settings(standin::Parse_Ini(old_text), "");
    const SettingsReport new_file = Check_Settings(standin::Parse_Ini(new_text), "");
    // Each name once, in the order the two files give them.
    std::vector<std::string> names;
    for (const SettingsReport* file : {&old_file, &new_file})
        for (const OverrideSection& section : file->Overrides)
            if (std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                    return standin::Ini_Names_Match(name.c_str(), section.Name.c_str());
                }))
                names.push_back(section.Name);
    std::vector<SectionChange> changes;
    for (const std::string& name : names) {
        SectionChange change{name, {}};
        for (const KeyChange& key : Changed_Keys(On_Map(old_file, name), On_Map(new_file, name)))
            if (key.Old.Source == ValueSource::Override || key.New.Source == ValueSource::Override)
                change.Keys.push_back(key);
        if (!change.Keys.empty())
            changes.push_back(change);
    }
    return changes;
}

bool Diff_Settings(harness::PluginSource& plugin, const std::string& old_file,
                   const std::string& new_file, bool has_section, const std::string& section,
                   SettingsDiff& diff, std::string& error) {
    diff = SettingsDiff{};
    diff.Old_File = old_file;
    diff.New_File = new_file;
    diff.Has_Section = has_section;
    diff.Section = section;
    // Both files are read before any match is played: a missing one is named at once.
    std::string bytes[2];
    for (int i = 0; i < 2; ++i)
        if (!Read_Settings_Bytes(i ? new_file : old_file, bytes[i], error))
            return false;
    MatchOptions options;
    options.Has_Section = has_section;
    options.Section = section;
    options.Settings_File = old_file;
    if (!Build_Rules_Table(plugin, options, diff.Old_Table, error))
        return false;
    options.Settings_File = new_file;
    if (!Build_Rules_Table(plugin, options, diff.New_Table, error))
        return false;
    diff.Keys = Changed_Keys(diff.Old_Table.Report, diff.New_Table.Report);
    diff.Cells = Changed_Cells(diff.Old_Table, diff.New_Table, &diff.Not_Compared);
    // The whole file is deployed: a map other than the one named is played with it too.
    for (SectionChange& change : Changed_Sections(bytes[0], bytes[1]))
        if (!has_section || !standin::Ini_Names_Match(change.Name.c_str(), section.c_str()))
            diff.Sections.push_back(std::move(change));
    return true;
}

} // namespace sim
