// What a change of settings does to the players: two settings files read as the plugin
// reads them (with the same override section), the keys whose values change, and the
// rules table of each, played on the same plugin, compared cell by cell. What an operator
// runs before deploying an edited tarnwick.ini.
#pragma once

#include "harness/plugin_source.h"
#include "sim/check/settings_check.h"
#include "sim/rules/rules_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct KeyChange {
    EffectiveSetting Old, New; // the same key; a value from the file carries its line
    // False for a text that is paged to nobody under either value (switched off, or too
    // long for every player id): players cannot tell the two apart.
    bool Seen_By_Players = true;
};

// A charge whose outcome, page or note differs between the two tables: on a row's thing,
// of one kind, and for a limited kind at one count of the owner's. Where the limit moved,
// the same count stands at another level of it (the 2nd charge is "at" a limit of 2 and
// "beyond" a limit of 1), so the cells are compared count by count, not column by column.
struct CellChange {
    size_t Row = 0; // in Table_Rows
    C4Kind Kind = C4_Remote;
    int64_t Count = 0; // the owner's count, this charge included; 0 for a kind without limit
    CountLevel Old_Level = CountLevel::Any, New_Level = CountLevel::Any;
    int Owner = -1; // the owner's team; -1 where both teams' cells change alike
    // The same change for every count of the kind, or for every charge on the row's thing
    // (Kind and Count are then those of the first).
    bool Any_Count = false, Any_Kind = false;
    TableCell Old, New;
};

// An override section of either file (a map's) whose own values change.
struct SectionChange {
    std::string Name;
    std::vector<KeyChange> Keys; // those the section sets in either file
};

struct SettingsDiff {
    std::string Old_File, New_File;
    bool Has_Section = false;
    std::string Section;
    RulesTable Old_Table, New_Table; // each with the checker's report of its file
    std::vector<KeyChange> Keys;
    std::vector<CellChange> Cells;
    size_t Not_Compared = 0; // charges of the owners of either team that a table did not play
    // The plugin host names a section on every map, and the file serves every map: each
    // section of either file other than the one named is compared as one, by its values.
    std::vector<SectionChange> Sections;

    // Whether anything changes that a player could see: a value players meet, or a cell.
    bool Seen_By_Players() const;
};

// The keys whose values differ, in the order the plugin reads them.
std::vector<KeyChange> Changed_Keys(const SettingsReport& old_report,
                                    const SettingsReport& new_report);
// The charges whose outcome differs, by row, kind and count; where both teams' owners see
// the same change, once, and where every count of a kind or every charge on a thing
// changes alike, once.
// Charges that either table could not play (a limit too high) are not compared, only
// counted in `not_compared`.
std::vector<CellChange> Changed_Cells(const RulesTable& old_table, const RulesTable& new_table,
                                      size_t* not_compared = nullptr);

// The override sections of two files' bytes (as the plugin reads them) whose values change.
std::vector<SectionChange> Changed_Sections(const std::string& old_bytes,
                                            const std::string& new_bytes);

// Both tables played on the plugin and compared. False, with the reason, when either file
// cannot be read or the plugin cannot be loaded or started.
bool Diff_Settings(harness::PluginSource& plugin, const std::string& old_file,
                   const std::string& new_file, bool has_section, const std::string& section,
                   SettingsDiff& diff, std::string& error);

} // namespace sim
