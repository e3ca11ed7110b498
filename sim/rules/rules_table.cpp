#include "sim/rules/rules_table.h"

#include "sim/match/judgement.h"
#include "sim/match/match.h"

#include <algorithm>
#include <map>

namespace sim {

namespace {

constexpr int32_t Teams = 2;

int32_t Opposing(int32_t team) {
    return team == 0 ? 1 : 0;
}

bool Is_Limit(Rule rule) {
    return rule == Rule::Remote_Limit || rule == Rule::Timed_Limit ||
           rule == Rule::Remote_Stacked || rule == Rule::Timed_Stacked;
}

const Field* Field_Named(const Event& e, const char* name) {
    for (const Field& f : e.Fields)
        if (f.Name == name)
            return &f;
    return nullptr;
}

// What the plugin did to one charge.
struct Judgement {
    bool Removed = false;
    std::vector<std::string> Pages;
};

// A cell to be played: where it stands, who owns its charge, and how many of the owner's
// charges are in place before it.
struct PlannedCell {
    size_t Row = 0, Column = 0;
    int32_t Team = 0;
    TableCell* Cell = nullptr; // where what the plugin did goes
    int64_t In_Place = 0;
    PlayerId Owner = 0;
};

// The names of one cell's owner and charges in its match.
struct CellCharges {
    std::string Owner, Counted, Judged;
};

// The world of one match, built in code: for each team the things a charge can stick to
// (with the players sitting in the vehicles, and a charge at the bottom of a stack), and for
// each cell an owner of their own, so that no owner's counts touch another's. The charges
// the cell's count needs are in place from the start, on an empty vehicle of the owner's
// team (the limit on vehicles) or on their team's charge (the stacking limit); once the
// activation wait has passed, each cell's charge is placed on the thing of its row, and only
// these are handed to the plugin's hook and judged.
class CellsMatch {
  public:
    CellsMatch(const std::vector<PlannedCell>& cells, const SettingsReport& settings)
        : cells_(cells), settings_(settings) {
        scenario_.File = "the rules table";
        for (int32_t team = 0; team < Teams; ++team)
            Add_Things_Of(team);
        for (const PlannedCell& cell : cells_)
            charges_.push_back(Add_Owner(cell));
        const int32_t wait = settings.Value("ActivationWaitTime").Number;
        Step until{StepKind::Until, {}};
        until.Time = std::max(wait, 0) + 1.0;
        scenario_.Steps.push_back(until);
        for (size_t i = 0; i < cells_.size(); ++i)
            Add_Charge(charges_[i].Judged, charges_[i].Owner,
                       Table_Columns()[cells_[i].Column].Kind,
                       Carrier_Of(Table_Rows()[cells_[i].Row], cells_[i].Team));
    }

    const Scenario& Played() const { return scenario_; }

    // The cells from what the plugin did, with the simulator's reading of the same world.
    void Fill(const std::map<std::string, Judgement>& judged,
              std::vector<std::string>& problems) const {
        MatchWorld account = Account(judged);
        for (size_t i = 0; i < cells_.size(); ++i)
            Fill_Cell(judged, account, charges_[i], *cells_[i].Cell, problems);
    }

  private:
    static std::string Team_Name(int32_t team) { return "t" + std::to_string(team) + "_"; }

    Thing& Add(ThingKind kind, const std::string& name, int32_t team) {
        Thing thing;
        thing.Kind = kind;
        thing.Name = name;
        thing.Team = team;
        scenario_.Steps.push_back({StepKind::Create, {}, name});
        scenario_.Things.push_back(thing);
        return scenario_.Things.back();
    }

    void Add_Player(const std::string& name, int32_t team, PlayerId id) {
        Add(ThingKind::Player, name, team).Id = id;
    }

    void Add_Vehicle(const std::string& name, int32_t team, int32_t seats, bool harvester = false) {
        Thing& vehicle = Add(ThingKind::Vehicle, name, team);
        vehicle.Seats = seats;
        vehicle.Harvester = harvester;
        if (harvester)
            vehicle.Preset = team == 0 ? "CnC_Nod_Harvester" : "CnC_GDI_Harvester";
    }

    void Add_Object(const std::string& name, int32_t team, const std::string& preset,
                    bool protected_target) {
        Thing& object = Add(ThingKind::Object, name, team);
        object.Preset = preset;
        object.Protected = protected_target;
    }

    Thing& Add_Charge(const std::string& name, const std::string& owner, C4Kind kind,
                      const std::string& target) {
        Thing& charge = Add(ThingKind::Charge, name, scenario_.Find(owner)->Team);
        charge.Owner = owner;
        charge.Kind_Of_Charge = kind;
        charge.Target = target;
        return charge;
    }

    void Board(const std::string& player, const std::string& vehicle, int32_t seat) {
        scenario_.Steps.push_back({StepKind::Board, {}, player, vehicle, seat});
    }

    // The players who are no cell's owner have ids of their own, apart from the owners'.
    void Add_Things_Of(int32_t team) {
        const std::string t = Team_Name(team);
        const PlayerId first = 9001 + 3 * team;
        Add_Player(t + "driver", team, first);
        Add_Player(t + "passenger", team, first + 1);
        Add_Player(t + "builder", team, first + 2);
        Add_Object(t + "object", team, "", false);
        Add_Object(t + "building", team, team == 0 ? "Hand_of_Nod" : "GDI_Barracks", false);
        Add_Object(t + "protected", team, team == 0 ? "Nod_Airstrip" : "GDI_Weapons_Factory", true);
        Add_Vehicle(t + "harvester", team, 1, true);
        Add_Vehicle(t + "driven", team, 2);
        Add_Vehicle(t + "first_seat_empty", team, 2);
        Add_Vehicle(t + "empty", team, 2);
        // The bottom of the team's stack is in place too: only the cells' charges are judged.
        Add_Charge(t + "charge", t + "builder", C4_Remote, "").In_Place = 1;
        Board(t + "driver", t + "driven", 0);
        Board(t + "passenger", t + "first_seat_empty", 1);
    }

    // The name of what the row's charge sticks to, for an owner of `team`; empty for nothing.
    static std::string Carrier_Of(const TableRow& row, int32_t team) {
        const std::string t = Team_Name(row.Opposing ? Opposing(team) : team);
        switch (row.What) {
        case Carrier::Nothing:
            break;
        case Carrier::Object:
            return t + "object";
        case Carrier::Building:
            return t + "building";
        case Carrier::Protected_Target:
            return t + "protected";
        case Carrier::Harvester:
            return t + "harvester";
        case Carrier::Driven_Vehicle:
            return t + "driven";
        case Carrier::First_Seat_Empty:
            return t + "first_seat_empty";
        case Carrier::Empty_Vehicle:
            return t + "empty";
        case Carrier::Charge:
            return t + "charge";
        }
        return "";
    }

    CellCharges Add_Owner(const PlannedCell& cell) {
        CellCharges charges;
        charges.Owner = Team_Name(cell.Team) + "owner_" + std::to_string(cell.Owner);
        charges.Judged = charges.Owner + "_judged";
        Add_Player(charges.Owner, cell.Team, cell.Owner);
        if (cell.In_Place > 0) {
            const C4Kind kind = Table_Columns()[cell.Column].Kind;
            const char* key = Limit_Key(Table_Rows()[cell.Row].What, kind);
            const bool stacked = std::string(key).find("Stacked") != std::string::npos;
            charges.Counted = charges.Owner + "_counted";
            Add_Charge(charges.Counted, charges.Owner, kind,
                       Team_Name(cell.Team) + (stacked ? "charge" : "empty"))
                .In_Place = static_cast<int32_t>(cell.In_Place);
        }
        return charges;
    }

    // The world as the simulator keeps track of it, after the match: every thing live but
    // the charges the plugin removed, the seats as boarded.
    MatchWorld Account(const std::map<std::string, Judgement>& judged) const {
        MatchWorld account;
        for (const Thing& thing : scenario_.Things) {
            ThingState& state = account.Things[thing.Name];
            state.Definition = &thing;
            auto j = judged.find(thing.Name);
            state.Live = j == judged.end() || !j->second.Removed;
            state.Seats.assign(
                thing.Kind == ThingKind::Vehicle ? static_cast<size_t>(thing.Seats) : 0, "");
        }
        for (const Step& step : scenario_.Steps)
            if (step.Kind == StepKind::Board)
                account.Things[step.Vehicle].Seats[static_cast<size_t>(step.Seat)] = step.Name;
        return account;
    }

    void Fill_Cell(const std::map<std::string, Judgement>& judged, MatchWorld& account,
                   const CellCharges& charges, TableCell& cell,
                   std::vector<std::string>& problems) const {
        auto j = judged.find(charges.Judged);
        if (j == judged.end()) {
            cell.State = CellState::Unsettled;
            cell.Note = "the plugin did not judge the charge";
            return;
        }
        const Judgement& judgement = j->second;
        cell.State = judgement.Removed ? CellState::Removed : CellState::Stays;
        if (!judgement.Pages.empty()) {
            const std::string prefix = Page_Line(cell.Owner, "");
            const std::string& line = judgement.Pages.front();
            cell.Paged = true;
            cell.Page =
                line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
            if (judgement.Pages.size() > 1 || cell.Page == line || !judgement.Removed)
                problems.push_back("judging a charge, the plugin sent the console: " + line +
                                   (judgement.Pages.size() > 1 ? " (and more)" : ""));
        }

        ThingState& state = account.Things[charges.Judged];
        const bool live = state.Live;
        state.Live = true;
        const Situation situation = Situation_Of(account, *state.Definition, settings_);
        state.Live = live;
        const bool model_removes =
            situation.Applies != Rule::None &&
            (!Is_Limit(situation.Applies) || situation.Count > situation.Limit);
        cell.Model_Rule = model_removes ? situation.Applies : Rule::None;
        cell.Model_Disagrees = model_removes != judgement.Removed;
    }

    const std::vector<PlannedCell>& cells_;
    const SettingsReport& settings_;
    Scenario scenario_;
    std::vector<CellCharges> charges_;
};

// Plays matches for the table and keeps what they tell.
class TablePlayer {
  public:
    TablePlayer(harness::PluginSource& plugin, const MatchOptions& options, RulesTable& table)
        : plugin_(plugin), options_(options), table_(table) {}

    // Plays the cells in as few matches as the bounds allow, the owners numbered from
    // `first_owner` in each match, at most `owners` of them in one.
    bool Play(std::vector<PlannedCell> cells, const TableBounds& bounds, PlayerId first_owner,
              size_t owners, std::string& error) {
        std::vector<PlannedCell> batch;
        int64_t in_place = 0;
        for (size_t i = 0; i <= cells.size(); ++i) {
            if (!batch.empty() && (i == cells.size() || batch.size() == owners ||
                                   in_place + cells[i].In_Place > bounds.Charges_Per_Match)) {
                if (!Play_Match_Of(batch, error))
                    return false;
                batch.clear();
                in_place = 0;
            }
            if (i == cells.size())
                break;
            cells[i].Owner = first_owner + static_cast<PlayerId>(batch.size());
            in_place += cells[i].In_Place;
            batch.push_back(cells[i]);
        }
        return true;
    }

  private:
    bool Play_Match_Of(const std::vector<PlannedCell>& cells, std::string& error) {
        for (const PlannedCell& cell : cells)
            cell.Cell->Owner = cell.Owner;
        const CellsMatch match(cells, table_.Report);
        std::map<std::string, Judgement> judged;
        const MatchResult result =
            Play_Match(match.Played(), plugin_, options_, [&](const Event& e) {
                if (e.Type == "plugin")
                    table_.Plugin = e.Text;
                else if (e.Type == "settings")
                    table_.Settings = e.Text;
                else if (e.Type == "judged") {
                    Judgement& j = judged[Field_Texts(*Field_Named(e, "charge")).front()];
                    j.Removed = Field_Named(e, "removed")->Json == "true";
                    j.Pages = Field_Texts(*Field_Named(e, "pages"));
                } else if (e.Type == "anomaly" || e.Type == "console" || e.Type == "message_box" ||
                           (e.Type == "health" && Field_Named(e, "ok")->Json != "true"))
                    table_.Problems.push_back(e.Text);
            });
        if (!result.Played) {
            error = result.Error;
            return false;
        }
        ++table_.Matches;
        table_.Charges += judged.size();
        match.Fill(judged, table_.Problems);
        return true;
    }

    harness::PluginSource& plugin_;
    const MatchOptions& options_;
    RulesTable& table_;
};

// Owners of the table's cells have ids of four digits, the longest a server gives; those
// of the cells played again for short ids have one digit.
constexpr PlayerId First_Owner = 1001;
constexpr PlayerId First_Short_Owner = 1;
constexpr size_t Short_Owners = 9;

// The owner's count a cell stands for under the settings, the judged charge included.
int64_t Count_Of_Cell(const TableRow& row, const TableColumn& column,
                      const SettingsReport& settings) {
    const char* key = Limit_Key(row.What, column.Kind);
    return key ? Count_At_Level(column.Level, settings.Value(key).Number) : 1;
}

// A removal without a page whose text an owner of a shorter id would have been paged with.
bool Shorter_Ids_May_Be_Paged(const TableCell& cell, const SettingsReport& settings) {
    const char* key =
        cell.State == CellState::Removed && !cell.Paged ? Message_Key(cell.Model_Rule) : nullptr;
    if (!key)
        return false;
    const std::string& text = settings.Value(key).Text;
    return !Paged_To_Nobody(text) && Page_Line(cell.Owner, text).size() > Page_Line_Limit;
}

} // namespace

bool Same_Outcome(const TableCell& a, const TableCell& b) {
    return a.State == b.State && a.Paged == b.Paged && a.Page == b.Page && a.Note == b.Note &&
           a.Paged_To_Short_Ids == b.Paged_To_Short_Ids && a.Short_Id_Page == b.Short_Id_Page;
}

bool operator==(const TableRow& a, const TableRow& b) {
    return a.What == b.What && a.Opposing == b.Opposing;
}

const std::vector<TableRow>& Table_Rows() {
    static const std::vector<TableRow> rows = [] {
        std::vector<TableRow> r{{Carrier::Nothing, false}};
        for (bool opposing : {false, true})
            for (Carrier what :
                 {Carrier::Object, Carrier::Building, Carrier::Protected_Target, Carrier::Harvester,
                  Carrier::Driven_Vehicle, Carrier::First_Seat_Empty, Carrier::Empty_Vehicle,
                  Carrier::Charge})
                r.push_back({what, opposing});
        return r;
    }();
    return rows;
}

const std::vector<TableColumn>& Table_Columns() {
    static const std::vector<TableColumn> columns = {
        {C4_Remote, CountLevel::Below},  {C4_Remote, CountLevel::At},
        {C4_Remote, CountLevel::Beyond}, {C4_Timed, CountLevel::Below},
        {C4_Timed, CountLevel::At},      {C4_Timed, CountLevel::Beyond},
        {C4_Third, CountLevel::Any},
    };
    return columns;
}

const char* Limit_Key(Carrier what, C4Kind kind) {
    const bool stacked = what == Carrier::Charge;
    if (kind == C4_Remote)
        return stacked ? "RemoteC4Stacked" : "RemoteC4Limit";
    if (kind == C4_Timed)
        return stacked ? "TimedC4Stacked" : "TimedC4Limit";
    return nullptr;
}

CountLevel Level_Of(int64_t count, int32_t limit) {
    return count < limit ? CountLevel::Below : count == limit ? CountLevel::At : CountLevel::Beyond;
}

int64_t Count_At_Level(CountLevel level, int32_t limit) {
    switch (level) {
    case CountLevel::Below:
        return limit >= 2 ? 1 : 0;
    case CountLevel::At:
        return limit >= 1 ? limit : 0;
    case CountLevel::Beyond:
        return int64_t{std::max(limit, 0)} + 1;
    case CountLevel::Any:
        break;
    }
    return 1;
}

const TableCell& RulesTable::Cell(const TableRow& row, int32_t owner_team,
                                  const TableColumn& column) const {
    const std::vector<TableRow>& rows = Table_Rows();
    const std::vector<TableColumn>& columns = Table_Columns();
    const size_t r = static_cast<size_t>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    size_t c = 0;
    while (c + 1 < columns.size() &&
           (columns[c].Kind != column.Kind ||
            (column.Kind != C4_Third && columns[c].Level != column.Level)))
        ++c;
    return Cells.at(r)[owner_team == 1 ? 1 : 0].at(c);
}

bool Build_Rules_Table(harness::PluginSource& plugin, const MatchOptions& options,
                       RulesTable& table, std::string& error) {
    return Build_Rules_Table(plugin, options, TableBounds{}, table, error);
}

bool Build_Rules_Table(harness::PluginSource& plugin, const MatchOptions& options,
                       const TableBounds& bounds, RulesTable& table, std::string& error) {
    MatchSettings settings;
    if (!settings.Prepare(Scenario{}, options, error))
        return false;
    table = RulesTable{};
    table.Report = settings.Report();
    const std::vector<TableRow>& rows = Table_Rows();
    const std::vector<TableColumn>& columns = Table_Columns();
    table.Cells.resize(rows.size());
    for (auto& row_cells : table.Cells)
        for (std::vector<TableCell>& team_cells : row_cells)
            team_cells.resize(columns.size());

    TablePlayer player(plugin, options, table);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<PlannedCell> planned;
        for (int32_t team = 0; team < Teams; ++team)
            for (size_t c = 0; c < columns.size(); ++c) {
                TableCell& cell = table.Cells[r][static_cast<size_t>(team)][c];
                const int64_t count = Count_Of_Cell(rows[r], columns[c], table.Report);
                if (count == 0) {
                    cell.State = CellState::No_Such_Count;
                } else if (count - 1 > bounds.Most_Charges_Before) {
                    const char* key = Limit_Key(rows[r].What, columns[c].Kind);
                    cell.Note = "not played: " + std::string(key) + " " +
                                std::to_string(table.Report.Value(key).Number) +
                                " is too high to play in full (a match holds at most " +
                                std::to_string(bounds.Most_Charges_Before) +
                                " charges of one owner before the judged one, each laid out as "
                                "the server keeps it: about 7 KB of this 32-bit program's memory)";
                } else {
                    planned.push_back({r, static_cast<size_t>(c), team, &cell, count - 1, 0});
                }
            }
        if (!player.Play(planned, bounds, First_Owner, planned.size(), error))
            return false;
    }

    // The removals whose page depends on the length of the owner's id, played again with
    // an owner of a one-digit id.
    std::vector<PlannedCell> again;
    std::vector<TableCell> short_id(rows.size() * Teams * columns.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (int32_t team = 0; team < Teams; ++team)
            for (size_t c = 0; c < columns.size(); ++c)
                if (Shorter_Ids_May_Be_Paged(table.Cells[r][static_cast<size_t>(team)][c],
                                             table.Report)) {
                    TableCell& replay =
                        short_id[(r * Teams + static_cast<size_t>(team)) * columns.size() + c];
                    again.push_back({r, c, team, &replay,
                                     Count_Of_Cell(rows[r], columns[c], table.Report) - 1, 0});
                }
    if (!player.Play(again, bounds, First_Short_Owner, Short_Owners, error))
        return false;
    for (const PlannedCell& cell : again) {
        TableCell& shown = table.Cells[cell.Row][static_cast<size_t>(cell.Team)][cell.Column];
        shown.Paged_To_Short_Ids = cell.Cell->State == CellState::Removed && cell.Cell->Paged;
        shown.Short_Id_Page = cell.Cell->Page;
    }

    // A problem seen in every match is told once.
    std::vector<std::string> told;
    for (const std::string& p : table.Problems)
        if (std::find(told.begin(), told.end(), p) == told.end())
            told.push_back(p);
    table.Problems = told;
    return true;
}

} // namespace sim
