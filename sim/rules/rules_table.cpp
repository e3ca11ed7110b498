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

// The texts of the JSON string literals in a field's JSON form (one string, or an array
// of them), as sim/text/timeline.cpp writes them.
std::vector<std::string> Json_Texts(const std::string& json) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '"')
            continue;
        std::string text;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\' || i + 1 == json.size()) {
                text += json[i];
                continue;
            }
            const char c = json[++i];
            if (c == 'n')
                text += '\n';
            else if (c == 'r')
                text += '\r';
            else if (c == 't')
                text += '\t';
            else if (c == 'u' && i + 4 < json.size()) {
                text += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else
                text += c;
        }
        texts.push_back(text);
    }
    return texts;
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

// One owner's charge in a cell: the charges of the kind placed before it, and the judged one.
struct CellCharges {
    std::string Owner;
    std::string Judged; // empty when the cell is not played
    std::vector<std::string> Before;
};

// The world of one row's match, built in code: for each team the things a charge can stick
// to (with the players sitting in the vehicles, and a charge at the bottom of a stack), and
// for each team and column an owner of their own, so that no owner's counts touch another's.
// The owner first places the charges the cell's count needs, on an empty vehicle of their
// team (the limit on vehicles) or on their team's charge (the stacking limit), which are
// judged and stay; then, once those are judged, the charge of the cell on the row's thing.
class RowMatch {
  public:
    RowMatch(const TableRow& row, const SettingsReport& settings,
             std::array<std::vector<TableCell>, Teams>& cells)
        : row_(row), settings_(settings) {
        scenario_.File = "the rules table";
        for (int32_t team = 0; team < Teams; ++team)
            Add_Things_Of(team);
        for (int32_t team = 0; team < Teams; ++team)
            for (size_t c = 0; c < Table_Columns().size(); ++c)
                Add_Owner(team, Table_Columns()[c], cells[team][c], charges_[team].emplace_back());
        const int32_t wait = settings.Value("ActivationWaitTime").Number;
        Step until{StepKind::Until, {}};
        until.Time = std::max(wait, 0) + 1.0;
        scenario_.Steps.push_back(until);
        for (int32_t team = 0; team < Teams; ++team)
            for (size_t c = 0; c < Table_Columns().size(); ++c)
                Place_Judged(team, Table_Columns()[c], charges_[team][c]);
    }

    const Scenario& Played() const { return scenario_; }

    // The cells from what the plugin did, with the simulator's reading of the same world.
    void Fill(const std::map<std::string, Judgement>& judged,
              std::array<std::vector<TableCell>, Teams>& cells,
              std::vector<std::string>& problems) const {
        MatchWorld account = Account(judged);
        for (int32_t team = 0; team < Teams; ++team)
            for (size_t c = 0; c < cells[team].size(); ++c)
                Fill_Cell(judged, account, charges_[team][c], cells[team][c], problems);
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

    void Add_Player(const std::string& name, int32_t team) {
        Add(ThingKind::Player, name, team).Id = next_id_++;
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

    void Add_Charge(const std::string& name, const std::string& owner, C4Kind kind,
                    const std::string& target) {
        Thing& charge = Add(ThingKind::Charge, name, scenario_.Find(owner)->Team);
        charge.Owner = owner;
        charge.Kind_Of_Charge = kind;
        charge.Target = target;
    }

    void Board(const std::string& player, const std::string& vehicle, int32_t seat) {
        scenario_.Steps.push_back({StepKind::Board, {}, player, vehicle, seat});
    }

    void Add_Things_Of(int32_t team) {
        const std::string t = Team_Name(team);
        Add_Player(t + "driver", team);
        Add_Player(t + "passenger", team);
        Add_Player(t + "builder", team);
        Add_Object(t + "object", team, "", false);
        Add_Object(t + "building", team, team == 0 ? "Hand_of_Nod" : "GDI_Barracks", false);
        Add_Object(t + "protected", team, team == 0 ? "Nod_Airstrip" : "GDI_Weapons_Factory", true);
        Add_Vehicle(t + "harvester", team, 1, true);
        Add_Vehicle(t + "driven", team, 2);
        Add_Vehicle(t + "first_seat_empty", team, 2);
        Add_Vehicle(t + "empty", team, 2);
        Add_Charge(t + "charge", t + "builder", C4_Remote, "");
        Board(t + "driver", t + "driven", 0);
        Board(t + "passenger", t + "first_seat_empty", 1);
    }

    // The name of what the row's charge sticks to, for an owner of `team`; empty for nothing.
    std::string Carrier_Of(int32_t team) const {
        const std::string t = Team_Name(row_.Opposing ? Opposing(team) : team);
        switch (row_.What) {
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

    void Add_Owner(int32_t team, const TableColumn& column, TableCell& cell, CellCharges& charges) {
        const char* key = Limit_Key(row_.What, column.Kind);
        const int32_t limit = key ? settings_.Value(key).Number : 0;
        const int64_t count = key ? Count_At_Level(column.Level, limit) : 1;
        if (count == 0) {
            cell.State = CellState::No_Such_Count;
            return;
        }
        if (count - 1 > Most_Charges_Before) {
            cell.State = CellState::Not_Played;
            cell.Note = "not played: " + std::string(key) + " " + std::to_string(limit) +
                        " is too high to play in full (a match places at most " +
                        std::to_string(Most_Charges_Before) +
                        " charges of one owner before the judged one)";
            return;
        }
        const std::string owner = Team_Name(team) + "owner_" + std::to_string(next_id_);
        cell.Owner = next_id_;
        Add_Player(owner, team);
        charges.Owner = owner;
        charges.Judged = owner + "_judged";
        const bool stacked = key && std::string(key).find("Stacked") != std::string::npos;
        const std::string base = Team_Name(team) + (stacked ? "charge" : "empty");
        for (int64_t i = 1; i < count; ++i) {
            charges.Before.push_back(owner + "_before_" + std::to_string(i));
            Add_Charge(charges.Before.back(), owner, column.Kind, base);
        }
    }

    void Place_Judged(int32_t team, const TableColumn& column, const CellCharges& charges) {
        if (!charges.Judged.empty())
            Add_Charge(charges.Judged, charges.Owner, column.Kind, Carrier_Of(team));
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
        if (charges.Judged.empty())
            return;
        size_t removed_before = 0;
        for (const std::string& before : charges.Before) {
            auto j = judged.find(before);
            removed_before += j == judged.end() || j->second.Removed;
        }
        auto j = judged.find(charges.Judged);
        if (j == judged.end()) {
            cell.State = CellState::Unsettled;
            cell.Note = "the plugin did not judge the charge";
            return;
        }
        if (removed_before) {
            cell.State = CellState::Unsettled;
            cell.Note = "the plugin removed " + std::to_string(removed_before) + " of the " +
                        std::to_string(charges.Before.size()) +
                        " charges its owner placed before it, so its count is not the column's";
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

    const TableRow& row_;
    const SettingsReport& settings_;
    Scenario scenario_;
    PlayerId next_id_ = 101;
    std::array<std::vector<CellCharges>, Teams> charges_;
};

} // namespace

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
    MatchSettings settings;
    if (!settings.Prepare(Scenario{}, options, error))
        return false;
    table = RulesTable{};
    table.Report = settings.Report();
    for (const TableRow& row : Table_Rows()) {
        std::array<std::vector<TableCell>, Teams> cells;
        for (std::vector<TableCell>& team_cells : cells)
            team_cells.resize(Table_Columns().size());
        const RowMatch match(row, table.Report, cells);

        std::map<std::string, Judgement> judged;
        const MatchResult result = Play_Match(match.Played(), plugin, options, [&](const Event& e) {
            if (e.Type == "plugin")
                table.Plugin = e.Text;
            else if (e.Type == "settings")
                table.Settings = e.Text;
            else if (e.Type == "judged") {
                Judgement& j = judged[Json_Texts(Field_Named(e, "charge")->Json).front()];
                j.Removed = Field_Named(e, "removed")->Json == "true";
                j.Pages = Json_Texts(Field_Named(e, "pages")->Json);
            } else if (e.Type == "anomaly" || e.Type == "console" || e.Type == "message_box" ||
                       (e.Type == "health" && Field_Named(e, "ok")->Json != "true"))
                table.Problems.push_back(e.Text);
        });
        if (!result.Played) {
            error = result.Error;
            return false;
        }
        ++table.Matches;
        table.Charges += judged.size();
        match.Fill(judged, cells, table.Problems);
        table.Cells.push_back(std::move(cells));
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
