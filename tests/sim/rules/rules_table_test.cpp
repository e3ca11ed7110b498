// The rules table: its cells against what the example scenarios' matches did, a few cells
// checked outright, its text and HTML forms, and the command's answers to bad input. The
// tables are made on the plugin's own code and, where the win32 build is there, on the
// real Tarnwick.dll.
#include "sim/match/match.h"
#include "sim/program/commands.h"
#include "sim/program/rules_command.h"
#include "sim/rules/rules_printing.h"
#include "sim/rules/rules_table.h"

#include "harness/plugin_source.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The examples folder comes from a compile-time macro, and the example settings and scenarios are
// read from under it.
const std::string Examples = TARNWICK_EXAMPLES;
const std::string Example_Settings = Examples + "/tarnwick.ini";
constexpr char Field[] = "C&C_Field.mix";
constexpr char General_Page[] =
    "Your C4 was removed: keep it off your own team's harvester, vehicles and buildings.";

// An empty section name means no override section, so Has_Section is set only when a name is
// given.
sim::MatchOptions Options(const std::string& ini, const std::string& section = "") {
    sim::MatchOptions options;
    options.Settings_File = ini;
    options.Has_Section = !section.empty();
    options.Section = section;
    return options;
}

// Strips one pair of surrounding quotes from a JSON string value. Values that don't start with a
// quote come back unchanged: "\"c1\"" gives c1, while 5 and true stay as they are.
std::string Unquoted(const std::string& json) {
    return json.size() >= 2 && json.front() == '"' ? json.substr(1, json.size() - 2) : json;
}

// Returns the raw JSON text of the first field with this name, or an empty string when the event
// has none, which no comparison against "true" or a name will match.
std::string Field_Of(const sim::Event& e, const std::string& name) {
    for (const sim::Field& f : e.Fields)
        if (f.Name == name)
            return f.Json;
    return "";
}

// The source the tables of a test are made on.
enum class Source { Own_Code, Dll };

// Gives each instantiated test a readable suffix for its source, so failures say which plugin the
// tables were built on.
std::string Source_Name(const testing::TestParamInfo<Source>& info) {
    return info.param == Source::Own_Code ? "on_the_plugins_own_code" : "on_the_dll";
}

// Runs every test on one plugin source and caches the tables built during a test. Scenarios that
// share settings and a section therefore build their table only once.
class RulesTableTest : public testing::TestWithParam<Source> {
  protected:
    void SetUp() override {
        // The plugin's own code is always there. The DLL source is used only when the win32 build
        // produced the file; otherwise the test is skipped.
        if (GetParam() == Source::Own_Code) {
            plugin_ = harness::In_Process_Source();
            return;
        }
        if (!std::filesystem::exists(harness::Default_Dll_Path()))
            GTEST_SKIP() << harness::Default_Dll_Path() << " is not built (build win32 first)";
        plugin_ = harness::Dll_Source(harness::Default_Dll_Path());
    }

    const sim::RulesTable& Table(const sim::MatchOptions& options) {
        // Tables are keyed by settings file and section, with a newline between the two parts.
        const std::string key = options.Settings_File + "\n" + options.Section;
        auto it = tables_.find(key);
        if (it == tables_.end()) {
            sim::RulesTable table;
            std::string error;
            // A failed build records a test failure, but its table is still cached and returned,
            // so later lookups with the same key do not try again.
            EXPECT_TRUE(sim::Build_Rules_Table(*plugin_, options, table, error)) << error;
            it = tables_.emplace(key, table).first;
        }
        // The reference points into the std::map, which keeps references valid when more tables
        // are inserted later.
        return it->second;
    }

    std::unique_ptr<harness::PluginSource> plugin_;
    std::map<std::string, sim::RulesTable> tables_;
};

// A scenario's match replayed from its events, so that each judged charge can be put in the
// table's terms: the row of what it sticks to, its owner's team, and where the owner's count
// stands against the limit of its cell. Charges the table does not cover (no owner, a carrier
// of a third team or gone, a soldier, a vehicle whose seats hold both teams) are left out.
class ScenarioReplay {
  public:
    ScenarioReplay(const sim::Scenario& scenario, const sim::SettingsReport& settings)
        : scenario_(scenario), settings_(settings) {}

    // One judged charge in the table's terms, looked up later with Cell(row, owner team, column)
    // and compared with what the match did.
    struct Covered {
        std::string Charge;
        sim::TableRow Rows[2]; // an unprotected object is both an object and a building
        // Set to 2 only for an unprotected object, so that both the object row and the building
        // row are checked.
        size_t Row_Count = 1;
        int32_t Owner_Team = 0;
        // Level stays Any when no limit applies to this row and kind of charge.
        sim::TableColumn Column{};
        PlayerId Owner_Id = 0;
        bool Removed = false;
        // The pages the match sent for this charge, in the order they appear in the event text.
        std::vector<std::string> Pages;
    };
    // Charges the table covers, in the order they were judged.
    std::vector<Covered> Judged;
    // Counts judged charges that Classify left out.
    size_t Not_Covered = 0;

    // Must see every event of the match in order, because it tracks which things are live and who
    // sits in each seat. A judged charge is classified against that state as it stands at that
    // event.
    void On(const sim::Event& e) {
        if (e.Type == "created" || e.Type == "placed") {
            // A created event names its thing in "name" and a placed event names its charge in
            // "charge"; both mark the thing live.
            live_[Unquoted(Field_Of(e, e.Type == "placed" ? "charge" : "name"))] = true;
        } else if (e.Type == "boarded") {
            auto& seats = seats_[Unquoted(Field_Of(e, "vehicle"))];
            // Seat numbers in events start at 1, so seat 2 goes to index 1. The vector grows to
            // fit, and any seats it skips stay empty strings.
            const size_t seat = std::stoul(Field_Of(e, "seat")) - 1;
            seats.resize(std::max(seats.size(), seat + 1));
            seats[seat] = Unquoted(Field_Of(e, "player"));
        } else if (e.Type == "left") {
            // Clears every seat the player held in that vehicle. For a vehicle not yet seen,
            // operator[] creates an empty entry, so nothing is cleared.
            for (std::string& seat : seats_[Unquoted(Field_Of(e, "vehicle"))])
                if (seat == Unquoted(Field_Of(e, "player")))
                    seat.clear();
        } else if (e.Type == "judged") {
            const std::string name = Unquoted(Field_Of(e, "charge"));
            Covered c;
            // The judged charge is looked up by name among the scenario's things, and its pointer
            // is used directly.
            if (Classify(*scenario_.Find(name), c)) {
                c.Removed = Field_Of(e, "removed") == "true";
                // Each page sits on its own line after "\npage: ", whose 7 characters are skipped.
                // A page runs to the next newline, or to the end of the text on the last line,
                // where find returns npos and substr stops at the end. For example, "\npage: No
                // C4!\n" gives "No C4!".
                for (size_t at = e.Text.find("\npage: "); at != std::string::npos;
                     at = e.Text.find("\npage: ", at + 1))
                    c.Pages.push_back(e.Text.substr(at + 7, e.Text.find('\n', at + 1) - at - 7));
                Judged.push_back(c);
            } else {
                ++Not_Covered;
            }
            // This runs after classification, so a removed charge still counts for its own
            // judging. From then on it no longer counts as live, as a carrier, or among an owner's
            // counted charges.
            if (Field_Of(e, "removed") == "true")
                live_[name] = false;
        }
    }

  private:
    // Gives the scenario's thing only while the replay holds it live. Things never created or
    // placed, and removed charges, give null.
    const sim::Thing* Live(const std::string& name) const {
        auto it = live_.find(name);
        return it != live_.end() && it->second ? scenario_.Find(name) : nullptr;
    }

    // Who holds each seat, padded or cut to the vehicle's seat count. A free seat is an empty
    // string, and so is every seat of a vehicle nobody has boarded.
    std::vector<std::string> Seats(const std::string& vehicle) const {
        auto it = seats_.find(vehicle);
        std::vector<std::string> seats =
            it == seats_.end() ? std::vector<std::string>{} : it->second;
        seats.resize(static_cast<size_t>(scenario_.Find(vehicle)->Seats));
        return seats;
    }

    bool Empty(const std::string& vehicle) const {
        for (const std::string& s : Seats(vehicle))
            if (!s.empty())
                return false;
        return true;
    }

    // Returns false for charges the table doesn't cover: no owner, an owner outside teams 0 and 1,
    // a target that isn't live, or a carrier no row takes. On success it fills everything in c
    // except Removed and Pages.
    bool Classify(const sim::Thing& charge, Covered& c) const {
        if (charge.Owner.empty())
            return false;
        const sim::Thing& owner = *scenario_.Find(charge.Owner);
        if (owner.Team != 0 && owner.Team != 1)
            return false;
        c.Charge = charge.Name;
        c.Owner_Team = owner.Team;
        c.Owner_Id = owner.Id;
        // A charge with no target counts as stuck to nothing, and that row is never opposing.
        if (charge.Target.empty()) {
            c.Rows[0] = {sim::Carrier::Nothing, false};
        } else {
            const sim::Thing* carrier = Live(charge.Target);
            if (!carrier || !Carrier_Row(*carrier, owner.Team, c))
                return false;
        }
        c.Column.Kind = charge.Kind_Of_Charge;
        c.Column.Level = sim::CountLevel::Any;
        // Limit_Key is null where no limit covers this row and kind, and then the level stays Any.
        // Otherwise the judged charge is counted with the owner's others: with one other counted
        // charge in place, the count is 2, and Level_Of places 2 against the limit read from the
        // settings.
        if (const char* key = sim::Limit_Key(c.Rows[0].What, charge.Kind_Of_Charge))
            c.Column.Level =
                sim::Level_Of(Others_Counted(charge, owner, key) + 1, settings_.Value(key).Number);
        return true;
    }

    // What the charge sticks to, in the table's rows; false when no row covers it.
    bool Carrier_Row(const sim::Thing& carrier, int32_t team, Covered& c) const {
        // Carriers outside teams 0 and 1 are not covered.
        if (carrier.Team != 0 && carrier.Team != 1)
            return false;
        // A carrier's side is judged against the owner's team: team 0's charge on a team 1
        // building goes on the opposing building row.
        const bool opposing = carrier.Team != team;
        switch (carrier.Kind) {
        case sim::ThingKind::Player:
            return false;
        case sim::ThingKind::Charge:
            c.Rows[0] = {sim::Carrier::Charge, opposing};
            return true;
        case sim::ThingKind::Object:
            // Protected objects have a row of their own. An unprotected object is recorded on both
            // the object row and the building row.
            if (carrier.Protected) {
                c.Rows[0] = {sim::Carrier::Protected_Target, opposing};
            } else {
                c.Rows[0] = {sim::Carrier::Object, opposing};
                c.Rows[1] = {sim::Carrier::Building, opposing};
                c.Row_Count = 2;
            }
            return true;
        case sim::ThingKind::Vehicle:
            break;
        }
        // Picks the harvester preset that belongs to the carrier's own team.
        const std::string harvester = carrier.Team == 0 ? "CnC_Nod_Harvester" : "CnC_GDI_Harvester";
        // Left out: protected vehicles, and any harvester that is not its team's own preset or has
        // anyone aboard.
        if (carrier.Protected || (carrier.Preset.find("Harvester") != std::string::npos &&
                                  (carrier.Preset != harvester || !Empty(carrier.Name))))
            return false;
        const std::vector<std::string> seats = Seats(carrier.Name);
        // A vehicle holding a player of another team than its own is left out.
        for (const std::string& s : seats)
            if (!s.empty() && scenario_.Find(s)->Team != carrier.Team)
                return false;
        // The order of checks matters. A harvester stays a harvester; otherwise someone in seat 1
        // makes the vehicle driven; otherwise someone in a later seat makes it first-seat-empty;
        // otherwise it is empty.
        sim::Carrier what = sim::Carrier::Empty_Vehicle;
        if (carrier.Preset == harvester)
            what = sim::Carrier::Harvester;
        else if (!seats.empty() && !seats[0].empty())
            what = sim::Carrier::Driven_Vehicle;
        else if (!Empty(carrier.Name))
            what = sim::Carrier::First_Seat_Empty;
        c.Rows[0] = {what, opposing};
        return true;
    }

    // The owner's other live charges of the kind that the limit counts.
    int64_t Others_Counted(const sim::Thing& charge, const sim::Thing& owner,
                           const std::string& key) const {
        // The key decides what is counted. A stacked limit counts charges on a charge of the
        // owner's team. Any other limit counts charges on an empty vehicle that is not of the
        // opposing team.
        const bool stacked = key.find("Stacked") != std::string::npos;
        int64_t n = 0;
        // Only the owner's other live charges of the same kind that have a target are counted, and
        // only while their carrier is live.
        for (const sim::Thing& other : scenario_.Things) {
            if (other.Kind != sim::ThingKind::Charge || other.Name == charge.Name ||
                other.Owner != owner.Name || other.Kind_Of_Charge != charge.Kind_Of_Charge ||
                !Live(other.Name) || other.Target.empty())
                continue;
            const sim::Thing* carrier = Live(other.Target);
            if (!carrier)
                continue;
            if (stacked ? carrier->Kind == sim::ThingKind::Charge && carrier->Team == owner.Team
                        : carrier->Kind == sim::ThingKind::Vehicle &&
                              carrier->Team != (owner.Team == 0 ? 1 : 0) && Empty(carrier->Name))
                ++n;
        }
        return n;
    }

    const sim::Scenario& scenario_;
    const sim::SettingsReport& settings_;
    std::map<std::string, bool> live_;
    std::map<std::string, std::vector<std::string>> seats_;
};

// Gives the count level as a word for test traces, with Any as the fallback.
std::string Level_Name(sim::CountLevel level) {
    switch (level) {
    case sim::CountLevel::Below:
        return "below";
    case sim::CountLevel::At:
        return "at";
    case sim::CountLevel::Beyond:
        return "beyond";
    case sim::CountLevel::Any:
        break;
    }
    return "any";
}

} // namespace

// For each example scenario, builds the table for that scenario's settings, replays its match, and
// checks every covered charge against its cell.
TEST_P(RulesTableTest, every_charge_of_the_example_scenarios_came_out_as_its_cell_says) {
    size_t covered = 0;
    // The directory order doesn't matter: each scenario is read, played and checked on its own,
    // and only the table cache is shared.
    for (const auto& entry : std::filesystem::directory_iterator(Examples + "/scenarios")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        sim::Scenario scenario;
        // Read_Scenario returns the scenario's errors, so an empty result means it was read
        // cleanly.
        ASSERT_TRUE(sim::Read_Scenario(path, scenario).empty());
        // The table of the scenario's own settings: the example settings with or without
        // the override section, or the lines written in the scenario.
        std::string ini = scenario.Settings_File.empty()
                              ? ""
                              : (entry.path().parent_path() / scenario.Settings_File).string();
        // Settings written inside the scenario go to a temporary file named after it, so the table
        // is built on the same settings the match uses. Binary mode keeps the line endings as
        // "\n".
        if (scenario.Inline_Settings) {
            ini = testing::TempDir() + entry.path().stem().string() + ".ini";
            std::ofstream file(ini, std::ios::binary);
            for (const std::string& line : scenario.Ini_Lines)
                file << line << "\n";
        }
        const sim::RulesTable& table = Table(Options(ini, scenario.Section));
        // The table holds one row of cells for each row Table_Rows lists.
        ASSERT_EQ(table.Cells.size(), sim::Table_Rows().size());

        // Limits for the count levels come from the table's own settings report, so the replay and
        // the table read the same values.
        ScenarioReplay replay(scenario, table.Report);
        const sim::MatchResult result =
            sim::Play_Match(scenario, *plugin_, {}, [&](const sim::Event& e) { replay.On(e); });
        ASSERT_TRUE(result.Played) << result.Error;
        EXPECT_FALSE(replay.Judged.empty());
        for (const ScenarioReplay::Covered& c : replay.Judged)
            for (size_t r = 0; r < c.Row_Count; ++r) {
                SCOPED_TRACE(c.Charge + ", owner team " + std::to_string(c.Owner_Team) + ", " +
                             Level_Name(c.Column.Level));
                const sim::TableCell& cell = table.Cell(c.Rows[r], c.Owner_Team, c.Column);
                // A covered charge must land on a played cell. Any other state means the table
                // gave no verdict where the match did.
                ASSERT_TRUE(cell.State == sim::CellState::Removed ||
                            cell.State == sim::CellState::Stays);
                EXPECT_EQ(cell.State == sim::CellState::Removed, c.Removed);
                EXPECT_EQ(cell.Paged, !c.Pages.empty());
                if (cell.Paged && !c.Pages.empty()) {
                    // The first page the match sent must equal the cell's page as Page_Line forms
                    // it for this owner's id.
                    EXPECT_EQ(sim::Page_Line(c.Owner_Id, cell.Page), c.Pages.front());
                }
                ++covered;
            }
    }
    // Nearly every charge of the examples is one the table covers.
    EXPECT_GE(covered, 35u);
}

TEST_P(RulesTableTest, cells_of_the_example_settings) {
    const sim::RulesTable& general = Table(Options(Example_Settings));
    // The same file is read with the Field override section, giving a second, separately cached
    // table.
    const sim::RulesTable& field = Table(Options(Example_Settings, Field));
    using sim::Carrier;
    using sim::CellState;
    using sim::CountLevel;
    struct Row {
        const sim::RulesTable& Table;
        sim::TableRow Row;
        int32_t Team;
        sim::TableColumn Column;
        CellState State;
        // Compared with the cell's page text only when it is set.
        const char* Page; // null: no page
    };
    const std::string field_page =
        "Your remote C4 was removed: on Field you may keep 2 on empty vehicles.";
    // Under [General], C4 on the own harvester is removed with the general page for both teams, at
    // and beyond the limit. A timed charge on a first-seat-empty vehicle is removed for a team 0
    // owner but stays for a team 1 owner. The remote Below cell of an empty vehicle has no count
    // there. Under Field, remote C4 on an own empty vehicle stays below and at the limit and is
    // removed beyond it with the Field page; on an opposing vehicle it stays.
    for (const Row& row : {
             Row{general,
                 {Carrier::Harvester, false},
                 0,
                 {C4_Remote, CountLevel::At},
                 CellState::Removed,
                 General_Page},
             Row{general,
                 {Carrier::Harvester, false},
                 1,
                 {C4_Remote, CountLevel::Beyond},
                 CellState::Removed,
                 General_Page},
             Row{general,
                 {Carrier::Building, true},
                 0,
                 {C4_Timed, CountLevel::Beyond},
                 CellState::Stays,
                 nullptr},
             Row{general,
                 {Carrier::Harvester, true},
                 1,
                 {C4_Third, CountLevel::Any},
                 CellState::Stays,
                 nullptr},
             Row{general,
                 {Carrier::Nothing, false},
                 1,
                 {C4_Timed, CountLevel::Beyond},
                 CellState::Stays,
                 nullptr},
             Row{general,
                 {Carrier::First_Seat_Empty, false},
                 0,
                 {C4_Timed, CountLevel::At},
                 CellState::Removed,
                 General_Page},
             Row{general,
                 {Carrier::First_Seat_Empty, false},
                 1,
                 {C4_Timed, CountLevel::At},
                 CellState::Stays,
                 nullptr},
             Row{general,
                 {Carrier::Empty_Vehicle, false},
                 1,
                 {C4_Remote, CountLevel::Below},
                 CellState::No_Such_Count,
                 nullptr},
             Row{general,
                 {Carrier::Empty_Vehicle, false},
                 1,
                 {C4_Third, CountLevel::Any},
                 CellState::Removed,
                 General_Page},
             Row{general,
                 {Carrier::Charge, false},
                 0,
                 {C4_Third, CountLevel::Any},
                 CellState::Stays,
                 nullptr},
             Row{general,
                 {Carrier::Charge, false},
                 0,
                 {C4_Timed, CountLevel::Beyond},
                 CellState::Removed,
                 "Your timed C4 was removed: too many stacked on your team's C4."},
             Row{general,
                 {Carrier::Charge, true},
                 0,
                 {C4_Timed, CountLevel::Beyond},
                 CellState::Stays,
                 nullptr},
             Row{field,
                 {Carrier::Empty_Vehicle, false},
                 0,
                 {C4_Remote, CountLevel::Below},
                 CellState::Stays,
                 nullptr},
             Row{field,
                 {Carrier::Empty_Vehicle, false},
                 0,
                 {C4_Remote, CountLevel::At},
                 CellState::Stays,
                 nullptr},
             Row{field,
                 {Carrier::Empty_Vehicle, false},
                 0,
                 {C4_Remote, CountLevel::Beyond},
                 CellState::Removed,
                 field_page.c_str()},
             Row{field,
                 {Carrier::Empty_Vehicle, true},
                 0,
                 {C4_Remote, CountLevel::Beyond},
                 CellState::Stays,
                 nullptr},
         }) {
        // The carrier enum is printed as a number, and "own" or "opposing" tells the two sides of
        // a row apart.
        SCOPED_TRACE(std::string(&row.Table == &field ? "field " : "general ") + "row " +
                     std::to_string(static_cast<int>(row.Row.What)) +
                     (row.Row.Opposing ? " opposing" : " own") + ", owner team " +
                     std::to_string(row.Team) + ", kind " + std::to_string(row.Column.Kind) + " " +
                     Level_Name(row.Column.Level));
        // A cell is found by carrier row, owner team and column (kind of charge and count level).
        const sim::TableCell& cell = row.Table.Cell(row.Row, row.Team, row.Column);
        EXPECT_EQ(cell.State, row.State);
        EXPECT_EQ(cell.Paged, row.Page != nullptr);
        if (row.Page) {
            EXPECT_EQ(cell.Page, row.Page);
        }
    }
    // The simulator's own reading agrees with the plugin everywhere, and the plugin did
    // nothing besides judging.
    for (const sim::RulesTable* table : {&general, &field}) {
        EXPECT_THAT(table->Problems, testing::IsEmpty());
        for (const auto& row : table->Cells)
            for (const auto& team : row)
                for (const sim::TableCell& cell : team)
                    EXPECT_FALSE(cell.Model_Disagrees);
    }
}

TEST_P(RulesTableTest, a_page_switched_off_a_limit_of_0_and_a_limit_too_high_to_play) {
    const std::string ini = testing::TempDir() + "rules-limits.ini";
    // The timed limit is 0 with its page switched off by -1, and the remote limit is the largest
    // 32-bit value.
    std::ofstream(ini) << "[General]\nTimedC4Limit=0\nTimedC4Limit_Message=-1\n"
                          "RemoteC4Limit=2147483647\nRemoteC4Limit_Message=too many\n";
    const sim::RulesTable& table = Table(Options(ini));
    const sim::TableRow empty{sim::Carrier::Empty_Vehicle, false};
    // Every timed charge on an empty vehicle is beyond a limit of 0, and goes unpaged.
    EXPECT_EQ(table.Cell(empty, 0, {C4_Timed, sim::CountLevel::Below}).State,
              sim::CellState::No_Such_Count);
    EXPECT_EQ(table.Cell(empty, 0, {C4_Timed, sim::CountLevel::At}).State,
              sim::CellState::No_Such_Count);
    // A team 1 owner is checked here and a team 0 owner above; with a limit of 0 neither can reach
    // the Below or At counts.
    const sim::TableCell& beyond = table.Cell(empty, 1, {C4_Timed, sim::CountLevel::Beyond});
    EXPECT_EQ(beyond.State, sim::CellState::Removed);
    // A message of -1 removes the charge without a page.
    EXPECT_FALSE(beyond.Paged);
    // The largest limit a file can hold needs more charges in place than a match holds.
    EXPECT_EQ(table.Cell(empty, 0, {C4_Remote, sim::CountLevel::Below}).State,
              sim::CellState::Stays);
    // The At count would need 2147483647 charges of one owner, against at most 100000 in a match.
    // So that cell is not played and its note says why, while the Below cell is still played and
    // stays.
    const sim::TableCell& at = table.Cell(empty, 0, {C4_Remote, sim::CountLevel::At});
    EXPECT_EQ(at.State, sim::CellState::Not_Played);
    EXPECT_THAT(at.Note, HasSubstr("RemoteC4Limit 2147483647 is too high to play in full (a "
                                   "match holds at most 100000 charges of one owner"));

    std::ostringstream text;
    sim::Print_Rules_Text(text, table);
    // In the text row, '?' marks the unplayed remote cells and '-' a removal without a page. The
    // legend lines checked next explain both marks.
    EXPECT_THAT(text.str(),
                HasSubstr("\n  empty vehicle           both stays     ?         ?               "
                          "removed -, any count          removed A\n"));
    EXPECT_THAT(text.str(), HasSubstr("-  page off: removed without a page "
                                      "(TimedC4Limit_Message is -1: its page is switched off)"));
    EXPECT_THAT(text.str(),
                HasSubstr("? not played: RemoteC4Limit 2147483647 is too high to play"));
    std::remove(ini.c_str());
}

namespace {

// What a table's played cells show, in table order, to compare two tables by.
std::vector<std::string> Played_Cells(const sim::RulesTable& table) {
    // Each cell, played or not, is given as its state number and its page, or "-" when unpaged, in
    // row, team and column order. Two tables compare equal only when every cell matches.
    std::vector<std::string> cells;
    for (const auto& row : table.Cells)
        for (const auto& team : row)
            for (const sim::TableCell& cell : team)
                cells.push_back(std::to_string(static_cast<int>(cell.State)) + " " +
                                (cell.Paged ? cell.Page : "-"));
    return cells;
}

} // namespace

TEST_P(RulesTableTest, counted_charges_are_in_place_unjudged_and_the_bounds_only_split_matches) {
    const std::string ini = testing::TempDir() + "rules-high-limits.ini";
    // A timed vehicle limit of 60 and a stacked limit of 30, each with its own page. The stacked
    // remote page is switched off with -1.
    std::ofstream(ini) << "[General]\nTimedC4Limit=60\nTimedC4Limit_Message=timed\n"
                          "TimedC4Stacked=30\nTimedC4Stacked_Message=stacked\nPPAGE_Message=own\n"
                          "RemoteC4Stacked_Message=-1\n";
    // Builds a table with the given bounds. It is not cached by Table, so each call plays its own
    // matches.
    auto build = [&](const sim::TableBounds& bounds) {
        sim::RulesTable table;
        std::string error;
        EXPECT_TRUE(sim::Build_Rules_Table(*plugin_, Options(ini), bounds, table, error)) << error;
        return table;
    };
    // Empty braces give the default bounds.
    const sim::RulesTable table = build({});
    using sim::CountLevel;
    const sim::TableRow empty{sim::Carrier::Empty_Vehicle, false};
    const sim::TableRow stack{sim::Carrier::Charge, false};
    for (int32_t team : {0, 1}) {
        SCOPED_TRACE("owner team " + std::to_string(team));
        // With a limit of 60, the 60th counted charge stays and the 61st is removed with the
        // limit's page, for both owner teams and for both limits.
        EXPECT_EQ(table.Cell(empty, team, {C4_Timed, CountLevel::At}).State, sim::CellState::Stays);
        EXPECT_EQ(table.Cell(empty, team, {C4_Timed, CountLevel::Beyond}).Page, "timed");
        EXPECT_EQ(table.Cell(stack, team, {C4_Timed, CountLevel::At}).State, sim::CellState::Stays);
        EXPECT_EQ(table.Cell(stack, team, {C4_Timed, CountLevel::Beyond}).Page, "stacked");
    }
    // One charge judged for each played cell: the 59 or 60 before it were in place.
    size_t played = 0;
    for (const auto& row : table.Cells)
        for (const auto& team : row)
            for (const sim::TableCell& cell : team) {
                // The bool adds 0 or 1, so only Stays and Removed cells are counted.
                played +=
                    cell.State == sim::CellState::Stays || cell.State == sim::CellState::Removed;
                EXPECT_FALSE(cell.Model_Disagrees);
            }
    EXPECT_EQ(table.Charges, played);
    // With the default bounds, each table row is played in one match.
    EXPECT_EQ(table.Matches, sim::Table_Rows().size());
    EXPECT_THAT(table.Problems, testing::IsEmpty());

    // Fewer charges in a match: the same cells, from more matches.
    const sim::RulesTable split = build({60, 80});
    EXPECT_GT(split.Matches, table.Matches);
    EXPECT_EQ(Played_Cells(split), Played_Cells(table));

    // Fewer charges of one owner: the vehicle limit's counts are not played, the stacked are.
    const sim::RulesTable bounded = build({50, 80});
    const sim::TableCell& at = bounded.Cell(empty, 0, {C4_Timed, CountLevel::At});
    EXPECT_EQ(at.State, sim::CellState::Not_Played);
    EXPECT_THAT(at.Note, HasSubstr("not played: TimedC4Limit 60 is too high to play in full (a "
                                   "match holds at most 50 charges of one owner before the "
                                   "judged one"));
    EXPECT_EQ(bounded.Cell(stack, 0, {C4_Timed, CountLevel::Beyond}).Page, "stacked");
    std::remove(ini.c_str());
}

TEST_P(RulesTableTest, a_page_that_only_short_ids_get_is_told_by_id_as_check_tells_it) {
    // 247 characters: "ppage <id> <text>" fits 255 bytes for an id of one digit only.
    const std::string text = std::string(240, 'x') + " No C4!";
    const std::string ini = testing::TempDir() + "rules-id-page.ini";
    std::ofstream(ini) << "[General]\nPPAGE_Message=" << text << "\n";
    const sim::RulesTable& table = Table(Options(ini));

    // The plugin itself, with a short and a long id on the own harvester.
    sim::Scenario scenario;
    // Two Nod players with ids 5 and 1234 each put a remote charge on their own harvester, which
    // is removed under any count.
    std::istringstream lines("settings " + ini +
                             "\nplayer short id 5 team nod\nplayer long id 1234 team nod\n"
                             "harvester nodh team nod\ncharge c1 short remote on nodh\n"
                             "charge c2 long remote on nodh\n");
    ASSERT_THAT(sim::Parse_Scenario(lines, "ids.scenario", scenario), testing::IsEmpty());
    std::map<std::string, std::string> removed, pages;
    // Records "removed pages" as JSON text for each judged charge, keyed by the charge's unquoted
    // name.
    ASSERT_TRUE(sim::Play_Match(scenario, *plugin_, {}, [&](const sim::Event& e) {
                    if (e.Type == "judged")
                        removed[Unquoted(Field_Of(e, "charge"))] =
                            Field_Of(e, "removed") + " " + Field_Of(e, "pages");
                }).Played);
    // Both charges are removed, but only the owner with the one-digit id gets the page.
    EXPECT_EQ(removed["c1"], "true [\"ppage 5 " + text + "\"]");
    EXPECT_EQ(removed["c2"], "true []");

    // The table holds to both: removed for every owner, paged for the short id only.
    const sim::TableCell& cell =
        table.Cell({sim::Carrier::Harvester, false}, 0, {C4_Remote, sim::CountLevel::At});
    EXPECT_EQ(cell.State, sim::CellState::Removed);
    // Not paged as a whole, because the page reaches only owners with short ids. The text itself
    // is kept in Short_Id_Page.
    EXPECT_FALSE(cell.Paged);
    EXPECT_TRUE(cell.Paged_To_Short_Ids);
    EXPECT_EQ(cell.Short_Id_Page, text);

    // In the words of check's finding, in text and HTML.
    const auto finding = std::find_if(
        table.Report.Findings.begin(), table.Report.Findings.end(), [](const sim::Finding& f) {
            // A match at position 0 means the finding's text starts with this sentence.
            return f.Text.find("PPAGE_Message is not sent to players whose id has more than 1 "
                               "digit") == 0;
        });
    ASSERT_NE(finding, table.Report.Findings.end());
    std::ostringstream out, html;
    sim::Print_Rules_Text(out, table);
    sim::Print_Rules_Html(html, table);
    // "A/-" means paged A for short ids and no page otherwise. The legend then quotes the finding
    // that check reports.
    EXPECT_THAT(out.str(), HasSubstr("\n  harvester               both removed A/-, any count"));
    EXPECT_THAT(out.str(), HasSubstr("\n  A/-  removed; paged A only where the owner's id is short "
                                     "enough, else without a page:\n     " +
                                     finding->Text + "\n"));
    // The page is not switched off, so the "page off" legend must not appear.
    EXPECT_THAT(out.str(), Not(HasSubstr("page off")));
    EXPECT_THAT(html.str(), HasSubstr(">removed A/-, any count</td>"));
    // The HTML legend escapes the apostrophe as &#39;.
    EXPECT_THAT(html.str(),
                HasSubstr("<tr><td>A/-</td><td>removed; paged A only where the "
                          "owner&#39;s id is short enough, else without a page</td><td>" +
                          finding->Text + "</td></tr>"));
    std::remove(ini.c_str());
}

// Every TEST_P runs twice, once on the plugin's own code and once on the DLL, with names taken
// from Source_Name.
INSTANTIATE_TEST_SUITE_P(RulesTable, RulesTableTest, testing::Values(Source::Own_Code, Source::Dll),
                         Source_Name);

namespace {

// The plugin's own code, but the server gets no script from it: no charge is ever judged.
class WithoutScripts : public harness::PluginSource {
  public:
    // Loads the in-process plugin first, then copies its exports and replaces Create_Script with
    // one that returns null. Exports are read only after a successful Load.
    bool Load(std::string& error) override {
        if (!plugin_->Load(error))
            return false;
        exports_ = plugin_->Exports();
        exports_.Create_Script = [](const char*) -> ScriptClass* { return nullptr; };
        return true;
    }
    // Unloading goes straight to the wrapped plugin.
    void Unload() override { plugin_->Unload(); }
    std::string Description() const override { return "a plugin without scripts"; }

  private:
    std::unique_ptr<harness::PluginSource> plugin_ = harness::In_Process_Source();
};

} // namespace

// Every cell that has a count must come out Unsettled with the plugin's note. No_Such_Count cells
// are exempt because no match is played for them.
TEST(RulesTable, a_plugin_that_judges_nothing_gives_no_cell_a_verdict) {
    WithoutScripts plugin;
    sim::RulesTable table;
    std::string error;
    ASSERT_TRUE(sim::Build_Rules_Table(plugin, Options(Example_Settings), table, error)) << error;
    for (const auto& row : table.Cells)
        for (const auto& team : row)
            for (const sim::TableCell& cell : team)
                if (cell.State != sim::CellState::No_Such_Count) {
                    EXPECT_EQ(cell.State, sim::CellState::Unsettled);
                    EXPECT_EQ(cell.Note, "the plugin did not judge the charge");
                }
    std::ostringstream text;
    sim::Print_Rules_Text(text, table);
    // In the text, '!' marks unsettled cells and "n/a" marks cells with no count.
    EXPECT_THAT(text.str(), HasSubstr("\nnothing                   both n/a      !        !        "
                                      "n/a      !        !        !\n"));
    // The legend's last line explains the '!' mark.
    EXPECT_THAT(text.str(), testing::EndsWith("\n! the plugin did not judge the charge\n"));
}

namespace {

// Builds a table on a fresh in-process plugin on every call. A failed build is only recorded, and
// its table is still returned.
sim::RulesTable Example_Table(const std::string& section = "") {
    const auto plugin = harness::In_Process_Source();
    sim::RulesTable table;
    std::string error;
    EXPECT_TRUE(sim::Build_Rules_Table(*plugin, Options(Example_Settings, section), table, error))
        << error;
    return table;
}

// Splits text at newlines. A final line without a newline is kept, and a trailing newline adds no
// empty line.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(RulesText, owners_of_both_teams_share_a_line_where_the_plugin_treated_them_alike) {
    std::ostringstream out;
    sim::Print_Rules_Text(out, Example_Table(Field));
    const std::string text = out.str();
    // The number of matches in this line comes from the table, and the override section's limits
    // are listed after its name.
    EXPECT_THAT(text, HasSubstr("Every cell is what this plugin did with one charge, in 17 "
                                "matches played on it for this table"));
    EXPECT_THAT(text, HasSubstr("override section [C&C_Field.mix]\n  TimedC4Limit 1, "
                                "RemoteC4Limit 2,"));
    // "both" marks rows where owners of both teams got the same verdict. The passenger-only
    // vehicle row differs by team, so it gets one line for Nod and one for GDI.
    EXPECT_THAT(text, HasSubstr("\n  harvester               both removed A, any count"));
    EXPECT_THAT(text, HasSubstr("\n  vehicle, passenger only Nod  removed A, any count"));
    EXPECT_THAT(text, HasSubstr("\n  vehicle, passenger only GDI  stays, any count"));
    EXPECT_THAT(text, HasSubstr("\n  empty vehicle           both stays     stays     removed B "
                                "n/a       stays     removed C removed A\n"));
    EXPECT_THAT(text, HasSubstr("  B  RemoteC4Limit_Message\n     \"Your remote C4 was removed: "
                                "on Field you may keep 2 on empty vehicles.\"\n"));
    // The table itself fits 100 columns.
    const std::vector<std::string> lines = Lines_Of(text);
    // The table runs from the header line starting "stuck to" up to the line starting "team:".
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("stuck to", 0) == 0;
    });
    const auto last = std::find_if(first, lines.end(),
                                   [](const std::string& l) { return l.rfind("team:", 0) == 0; });
    ASSERT_NE(last, lines.end());
    // Checked from the line just above the header up to, but not including, the "team:" line.
    for (auto line = first - 1; line != last; ++line)
        EXPECT_LE(line->size(), 100u) << *line;
}

namespace {

// The elements of an HTML page, opened and closed in good order ("<x/>" closes itself);
// empty when they are, else what went wrong.
std::string Nesting_Fault(const std::string& html) {
    // Keeps a stack of open element names, and each closing tag must match the top. For example,
    // "<td><i></td>" gives "</td> closes <i>".
    std::vector<std::string> open;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const size_t end = html.find('>', at);
        if (end == std::string::npos)
            return "a tag without its '>'";
        const std::string tag = html.substr(at + 1, end - at - 1);
        // The doctype and self-closing tags such as "<br/>" open nothing.
        if (tag.rfind("!DOCTYPE", 0) == 0 || tag.back() == '/')
            continue;
        // The name runs up to the first blank, after any leading slash: "td class=\"x\"" gives td,
        // and "/td" gives td.
        const std::string name =
            tag.substr(tag[0] == '/', tag.find_first_of(" >") - (tag[0] == '/'));
        if (tag[0] != '/') {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? "" : "<" + open.back() + "> is never closed";
}

} // namespace

TEST(RulesHtml, the_page_is_well_formed_self_contained_and_shows_the_same_table_in_colour) {
    const std::string ini = testing::TempDir() + "rules-html.ini";
    // The page text holds every character HTML must escape: angle brackets, both kinds of quote,
    // and an ampersand.
    std::ofstream(ini) << "[General]\nPPAGE_Message=<b>\"Keep\" C4 & 'off'</b>\n";
    const auto plugin = harness::In_Process_Source();
    sim::RulesTable table;
    std::string error;
    ASSERT_TRUE(sim::Build_Rules_Table(*plugin, Options(ini), table, error)) << error;
    std::ostringstream out;
    sim::Print_Rules_Html(out, table);
    const std::string html = out.str();

    EXPECT_EQ(Nesting_Fault(html), "");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // Nothing on the page refers to another file or address, so it can be opened on its own.
    for (const char* outside :
         {"http:", "https:", "src=", "href=", "url(", "@import", "<script", "<link", "<img"})
        EXPECT_THAT(html, Not(HasSubstr(outside)));
    EXPECT_THAT(html, HasSubstr("<style>"));
    EXPECT_THAT(html, HasSubstr("Every cell is what this plugin did with one charge"));
    // The page appears escaped in the cell's title attribute.
    EXPECT_THAT(html, HasSubstr("<td class=\"removed\" colspan=\"3\" title=\"page: &lt;b&gt;"
                                "&quot;Keep&quot; C4 &amp; &#39;off&#39;&lt;/b&gt;\">removed A, "
                                "any count</td>"));
    EXPECT_THAT(html, HasSubstr("<td class=\"stays\" colspan=\"3\">stays, any count</td>"));
    EXPECT_THAT(html, HasSubstr("<td class=\"none\" title=\"no such count under this limit\">"
                                "n/a</td>"));
    EXPECT_THAT(html, HasSubstr("<td class=\"label item\">vehicle, passenger only</td><td>GDI"));
    // The legend, the page texts and the settings it was made from.
    EXPECT_THAT(html, HasSubstr("<span class=\"stays\">stays</span>"));
    // The settings list shows the escaped page text next to its key.
    EXPECT_THAT(html, HasSubstr("<code>&lt;b&gt;&quot;Keep&quot; C4 &amp; &#39;off&#39;&lt;/b&gt;"
                                "</code></td><td>PPAGE_Message</td>"));
    // Keys missing from the file are listed with their value and marked as defaults.
    EXPECT_THAT(html, HasSubstr("<tr><td>ActivationWaitTime</td><td><code>1</code></td>"
                                "<td>default</td></tr>"));
    // The only <b> in the input is inside the message, so its absence shows the message was
    // escaped everywhere it appears.
    EXPECT_THAT(html, Not(HasSubstr("<b>")));
    std::remove(ini.c_str());
}

// For the same bad options, the rules command must give the same error and exit code as play.
TEST(RulesCommand, bad_input_gets_what_play_gives_it) {
    const std::string scenario = testing::TempDir() + "rules-own-harvester.scenario";
    std::ofstream(scenario) << "player rex id 5 team 0\ncharge c rex remote on nothing\n";
    const auto plugin = harness::In_Process_Source();
    const std::string missing = testing::TempDir() + "no-such.ini";

    // A settings file that cannot be read: nothing is played, the same error, exit 2.
    std::ostringstream play_out, play_err, out, err;
    EXPECT_EQ(sim::Play_Command(scenario, *plugin, Options(missing), false, play_out, play_err), 2);
    EXPECT_EQ(sim::Rules_Command(*plugin, Options(missing), "", out, err), 2);
    EXPECT_EQ(err.str(), play_err.str());
    // A file that does not exist cannot be read, so nothing is played and nothing reaches standard
    // output.
    EXPECT_THAT(err.str(), HasSubstr("cannot play: " + missing + ": cannot be read"));
    EXPECT_EQ(out.str(), "");

    // An override section the file does not have: played on [General], with the warning.
    play_out.str("");
    out.str("");
    // A section missing from the file is only a warning, so both commands exit 0 and fall back to
    // [General].
    EXPECT_EQ(sim::Play_Command(scenario, *plugin, Options(Example_Settings, "C&C_Feild.mix"),
                                false, play_out, play_err),
              0);
    EXPECT_EQ(sim::Rules_Command(*plugin, Options(Example_Settings, "C&C_Feild.mix"), "", out, err),
              0);
    const std::vector<std::string> play_lines = Lines_Of(play_out.str());
    const auto settings =
        std::find_if(play_lines.begin(), play_lines.end(),
                     [](const std::string& l) { return l.rfind("settings:", 0) == 0; });
    ASSERT_NE(settings, play_lines.end());
    std::string block;
    // The settings block is the "settings:" line and the indented lines after it, up to the first
    // line that does not start with a blank. The rules output must contain the same block.
    for (auto line = settings; line != play_lines.end() && (line == settings || (*line)[0] == ' ');
         ++line)
        block += *line + "\n";
    EXPECT_THAT(block, HasSubstr("override section [C&C_Feild.mix] (not in the file)"));
    EXPECT_THAT(out.str(), HasSubstr(block));

    // A page that cannot be written: exit 2, with the path, before any match is played.
    err.str("");
    out.str("");
    // The folder does not exist, so the page cannot be created. This is checked before any match,
    // which is why standard output stays empty.
    const std::string no_folder = testing::TempDir() + "no-such-folder/rules.html";
    EXPECT_EQ(sim::Rules_Command(*plugin, Options(Example_Settings), no_folder, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr(no_folder + ": cannot be written"));
    EXPECT_EQ(out.str(), "");
    std::remove(scenario.c_str());
}

TEST(RulesCommand, arguments_it_does_not_take_get_the_usage_and_exit_2) {
    struct Row {
        std::vector<const char*> Args;
        const char* Message;
    };
    // Kept in a named string so that its c_str() stays valid while the rows are used.
    const std::string settings_as_dll = Example_Settings;
    for (const Row& row : {
             // A file argument and --json are refused by rules, --html without a value is refused,
             // and --dll pointing at the settings file fails when the file is read as a PE image.
             Row{{"tarnwick-sim", "rules", "tarnwick.ini"}, "unexpected 'tarnwick.ini' for rules"},
             Row{{"tarnwick-sim", "rules", "--json"}, "unexpected '--json' for rules"},
             Row{{"tarnwick-sim", "rules", "--html"}, "--html needs a value"},
             Row{{"tarnwick-sim", "rules", "--dll", settings_as_dll.c_str()},
                 "cannot play: " TARNWICK_EXAMPLES "/tarnwick.ini: not a PE file"},
         }) {
        SCOPED_TRACE(row.Message);
        std::ostringstream out, err;
        // Every row goes through Main and must exit 2 with its message on standard error.
        EXPECT_EQ(sim::Main(static_cast<int>(row.Args.size()), row.Args.data(), out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr(row.Message));
    }
    // The program's usage names the command.
    const char* help[] = {"tarnwick-sim", "--help"};
    std::ostringstream out, err;
    EXPECT_EQ(sim::Main(2, help, out, err), 0);
    // The usage must list the rules command with each of its options.
    EXPECT_THAT(out.str(), HasSubstr("tarnwick-sim rules [--ini FILE] [--section NAME] [--html "
                                     "FILE] [--dll FILE]"));
}
