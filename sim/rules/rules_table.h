// The rules as the plugin applies them under a set of settings, as a table: for each thing
// a charge can stick to, each kind of charge and each count against the limits, for owners
// of either team, whether the charge stays or is removed, and with which page. Every cell
// is a charge the plugin itself judged in a small match played for the table, one match per
// row (more where the charges a row needs are more than one match holds), on the engine that
// plays scenarios (sim/match/match.h), with the world built here in code. The owner's charges
// that the cell's count needs are in place before the match, unseen by the plugin's hook, so
// only the cell's own charge is judged and a table costs in proportion to its limits.
// The simulator's own reading of the rules (sim/match/judgement.h) decides no cell: it only marks
// those where it would have said otherwise.
#pragma once

#include "harness/plugin_source.h"
#include "host/server_object.h"
#include "sim/check/settings_check.h"
#include "sim/match/match_settings.h"
#include "sim/scenario/scenario.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What a charge sticks to.
enum class Carrier {
    Nothing,
    Object,           // an object that is no building, e.g. a crate
    Building,         // a building the server does not count as a protected target
    Protected_Target, // a building the server counts as a protected target
    Harvester,        // the team's harvester (its preset), empty
    Driven_Vehicle,   // a vehicle with one of its team in the first seat
    First_Seat_Empty, // a vehicle with one of its team in the second seat only
    Empty_Vehicle,
    Charge, // a charge, itself stuck to nothing
};

struct TableRow {
    Carrier What;
    bool Opposing; // of the owner's opposing team; false: of the owner's own (and Nothing)
};
bool operator==(const TableRow& a, const TableRow& b);

// Where the owner's count of charges stands against the limit that covers the cell.
enum class CountLevel {
    Below,  // the charge is the owner's first, and the limit allows more
    At,     // the charge makes as many as the limit
    Beyond, // the charge makes one more than the limit
    Any,    // the kind has no limit (proximity charges)
};

struct TableColumn {
    C4Kind Kind;
    CountLevel Level;
};

// The rows and columns in the order the table shows them.
const std::vector<TableRow>& Table_Rows();
const std::vector<TableColumn>& Table_Columns();

// The limit a cell's count stands against: for a charge on a charge the stacking limit of
// its kind, for any other the limit on empty vehicles; null for proximity charges. The
// count is the owner's charges of the kind that this limit counts, the judged one included
// where it counts itself.
const char* Limit_Key(Carrier what, C4Kind kind);
// The level of a count against a limit.
CountLevel Level_Of(int64_t count, int32_t limit);
// The count a level stands for under a limit: 1 below it, the limit at it, one more beyond
// it; 0 when the limit allows no such count (below a limit of 1, at a limit of 0 or less).
int64_t Count_At_Level(CountLevel level, int32_t limit);

enum class CellState {
    Stays,
    Removed,
    No_Such_Count, // the limit allows no such count
    Not_Played,    // the limit is too high for the charges a match places
    Unsettled,     // the match did not come out as set up (see the note)
};

struct TableCell {
    CellState State = CellState::Not_Played;
    bool Paged = false;
    std::string Page;   // removed and paged: the text, as the page line carried it
    std::string Note;   // why a cell was not played, or did not come out as set up
    PlayerId Owner = 0; // who owned the charge in the cell's match: an id of four digits
    // A page line holds only so many bytes, so whether a removal is paged may depend on the
    // length of the owner's id. Where the cell's owner got no page but an owner of a shorter
    // id would, the cell is played once more with an owner of a one-digit id: whether that
    // owner was paged, and with what.
    bool Paged_To_Short_Ids = false;
    std::string Short_Id_Page;
    // The simulator's own reading of the rules for the same world: the rule by which it
    // would remove the charge (none: it would keep it), and whether that disagrees with
    // what the plugin did.
    Rule Model_Rule = Rule::None;
    bool Model_Disagrees = false;
};

// Two cells in which the plugin did the same: outcome, page (to every owner or to short ids
// only) and note alike.
bool Same_Outcome(const TableCell& a, const TableCell& b);

struct RulesTable {
    std::string Plugin;   // the plugin's title and version, and where it was loaded from
    std::string Settings; // the settings as `play` tells them: source, section, numbers, findings
    SettingsReport Report;
    // Cells[row][owner's team][column], rows and columns as Table_Rows and Table_Columns.
    std::vector<std::array<std::vector<TableCell>, 2>> Cells;
    size_t Matches = 0, Charges = 0;
    // What the plugin did besides judging: blocks not given back, removals or pages
    // outside a charge's judgement.
    std::vector<std::string> Problems;

    const TableCell& Cell(const TableRow& row, int32_t owner_team, const TableColumn& column) const;
};

// The stand-in lays out each charge byte for byte as the server does, about 7 KB of this
// 32-bit program's memory each: a match of 100,000 charges peaks at about 700 MB, on Linux
// and under wine alike, well inside the 2 GB a 32-bit Windows program may use.
struct TableBounds {
    // The most charges of one owner in place before the judged one; at a higher limit the
    // counts at and beyond it are not played.
    int64_t Most_Charges_Before = 100000;
    // The most charges in place in one match: a row whose cells need more is played in
    // several matches.
    int64_t Charges_Per_Match = 100000;
};

// Plays the table's matches on the plugin with these settings. False, with the reason, when
// they cannot be played (the settings file cannot be read, the plugin cannot be loaded or
// started).
bool Build_Rules_Table(harness::PluginSource& plugin, const MatchOptions& options,
                       RulesTable& table, std::string& error);
// The same within other bounds.
bool Build_Rules_Table(harness::PluginSource& plugin, const MatchOptions& options,
                       const TableBounds& bounds, RulesTable& table, std::string& error);

} // namespace sim
