/*
 * Turns step lines into the scenario's Things and Steps, checking each line against what earlier
 * lines of the same reader built up. Every definition goes through Add, which records a Create
 * step together with the thing. Board and Leave keep seats_ and aboard_ in agreement, so a player
 * sits in at most one seat. Time keeps now_, the clock as the last at or wait line left it. A
 * failing line records its error through the Statement and adds nothing.
 */
#include "sim/scenario/step_statements.h"

#include "sim/text/names.h"

#include <cstdio>

namespace sim {

namespace {

// Prints in the shortest %g form: 30 prints as "30" and 12.5 as "12.5", but at six significant
// digits 1234567 prints as "1.23457e+06".
std::string Format(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

// Stamps the thing with this line, so that errors on later lines, such as a taken player id, can
// name where it was defined.
void StepStatements::Add(Thing thing) {
    thing.Defined = statement_.At();
    scenario_.Steps.push_back({StepKind::Create, statement_.At(), thing.Name});
    scenario_.Things.push_back(std::move(thing));
}

void StepStatements::Player() {
    Thing player;
    player.Kind = ThingKind::Player;
    bool has_id = false, has_team = false,
         ok = statement_.Take(player.Name, "the player's name") &&
              statement_.New_Name(scenario_, player.Name);
    while (ok && statement_.More()) {
        std::string word;
        statement_.Take(word, "");
        // A repeated 'id' or 'team' is accepted and the last one wins. has_id and has_team only
        // record that one was taken successfully.
        if (word == "id")
            ok = has_id = statement_.Take(word, "the player id after 'id'") &&
                          statement_.Integer(word, "a player id", 0, INT32_MAX, player.Id);
        else if (word == "team")
            ok = has_team = statement_.Team(player.Team);
        else
            ok =
                statement_.Error("unexpected " + Quoted(word) + " (a player has an id and a team)");
    }
    if (ok && !has_id)
        ok = statement_.Error("player " + Quoted(player.Name) + " needs an id (id N)");
    if (ok && !has_team)
        ok = statement_.Error("player " + Quoted(player.Name) + " needs a team (team T)");
    // Ids are compared against every player defined so far, whatever their team. A second player
    // with id 3 is refused, and the message names the first player and its line.
    if (ok)
        for (const Thing& other : scenario_.Things)
            if (other.Kind == ThingKind::Player && other.Id == player.Id)
                ok = statement_.Error("player id " + std::to_string(player.Id) + " is taken by " +
                                      Quoted(other.Name) + " (defined at " +
                                      To_String(other.Defined) + ")");
    if (ok)
        Add(player);
}

void StepStatements::Object(const std::string& what) {
    Thing thing;
    // A harvester is a Vehicle with one seat. Because 'seats' is accepted only when what is
    // "vehicle", a harvester keeps 1 seat and an object keeps 0.
    thing.Kind = what == "object" ? ThingKind::Object : ThingKind::Vehicle;
    thing.Harvester = what == "harvester";
    thing.Seats = thing.Harvester ? 1 : 0;
    bool has_team = false, has_seats = false;
    bool ok = statement_.Take(thing.Name, "the " + what + "'s name") &&
              statement_.New_Name(scenario_, thing.Name);
    while (ok && statement_.More()) {
        std::string word;
        statement_.Take(word, "");
        if (word == "team") {
            ok = has_team = statement_.Team(thing.Team);
        } else if (word == "preset") {
            ok = statement_.Take(thing.Preset, "the preset name after 'preset'");
        } else if (word == "protected") {
            thing.Protected = true;
            if (statement_.Next_Is("yes") || statement_.Next_Is("no")) {
                statement_.Take(word, "");
                thing.Protected = word == "yes";
            }
        } else if (word == "seats" && what == "vehicle") {
            ok = statement_.Take(word, "the number of seats after 'seats'") &&
                 statement_.Integer(word, "a number of seats", 0, Most_Seats, thing.Seats);
            has_seats = ok;
        } else {
            ok = statement_.Error("unexpected " + Quoted(word) + " (a " + what + " has a team" +
                                  (what == "vehicle" ? ", seats" : "") +
                                  ", and may have a preset and 'protected')");
        }
    }
    if (ok && !has_team)
        ok = statement_.Error(what + " " + Quoted(thing.Name) + " needs a team (team T)");
    if (ok && what == "vehicle" && !has_seats)
        ok = statement_.Error("vehicle " + Quoted(thing.Name) +
                              " needs its number of seats (seats N)");
    // An explicit preset always wins. Otherwise teams 0 and 1 get their harvester preset, and any
    // other team number is an error.
    if (ok && thing.Harvester && thing.Preset.empty()) {
        if (thing.Team == 0)
            thing.Preset = "CnC_Nod_Harvester";
        else if (thing.Team == 1)
            thing.Preset = "CnC_GDI_Harvester";
        else
            ok = statement_.Error("a harvester of team " + std::to_string(thing.Team) +
                                  " needs its preset (preset P): only teams 0 and 1 have one");
    }
    if (ok)
        Add(thing);
}

void StepStatements::Board() {
    std::string player_name, vehicle_name, word;
    if (!statement_.Take(player_name, "the player who boards") ||
        !statement_.Take(vehicle_name, "the vehicle after the player"))
        return;
    // Both names are looked up before returning, so a single line reports both an unknown player
    // and an unknown vehicle.
    const Thing* player = statement_.Known(scenario_, player_name, "player", {ThingKind::Player});
    const Thing* vehicle =
        statement_.Known(scenario_, vehicle_name, "vehicle", {ThingKind::Vehicle});
    if (!player || !vehicle)
        return;
    // The seat list is created on first use and sized to the vehicle's seat count. Each seat holds
    // the sitting player's name and is empty when free.
    std::vector<std::string>& seats = seats_[vehicle_name];
    seats.resize(static_cast<size_t>(vehicle->Seats));
    int32_t seat = -1;
    if (statement_.More()) {
        // Seat numbers are written from 1. Most_Seats bounds the number first, and the vehicle's
        // own count is checked next, so 'seat 3' on a 2-seat vehicle fails there.
        if (!statement_.Take_Word("seat") ||
            !statement_.Take(word, "the seat number after 'seat'") ||
            !statement_.Integer(word, "a seat number", 1, Most_Seats, seat) ||
            !statement_.End_Of_Statement())
            return;
        if (seat > vehicle->Seats) {
            statement_.Error("vehicle " + Quoted(vehicle_name) + " has " +
                             std::to_string(vehicle->Seats) +
                             (vehicle->Seats == 1 ? " seat" : " seats") + ", so there is no seat " +
                             std::to_string(seat));
            return;
        }
        // From here on the seat is 0-based, both as the index into seats and in the Board step;
        // 'seat 2' becomes 1.
        --seat;
    } else {
        // Without a seat word, the lowest free seat is taken. In a 3-seat vehicle with seat 1
        // taken, seat becomes 1, which is seat 2; a vehicle with 0 seats never gets one.
        for (size_t i = 0; i < seats.size() && seat < 0; ++i)
            if (seats[i].empty())
                seat = static_cast<int32_t>(i);
        if (seat < 0) {
            statement_.Error("vehicle " + Quoted(vehicle_name) + " has no free seat");
            return;
        }
    }
    if (!seats[static_cast<size_t>(seat)].empty()) {
        statement_.Error("seat " + std::to_string(seat + 1) + " of " + Quoted(vehicle_name) +
                         " is taken by " + Quoted(seats[static_cast<size_t>(seat)]));
        return;
    }
    auto aboard = aboard_.find(player_name);
    // A player already aboard any vehicle, this one included, must leave before boarding again.
    if (aboard != aboard_.end()) {
        statement_.Error(Quoted(player_name) + " already sits in " + Quoted(aboard->second));
        return;
    }
    seats[static_cast<size_t>(seat)] = player_name;
    aboard_[player_name] = vehicle_name;
    Step step{StepKind::Board, statement_.At(), player_name, vehicle_name, seat};
    scenario_.Steps.push_back(step);
}

void StepStatements::Leave() {
    std::string player_name;
    if (!statement_.Take(player_name, "the player who leaves") || !statement_.End_Of_Statement() ||
        !statement_.Known(scenario_, player_name, "player", {ThingKind::Player}))
        return;
    auto aboard = aboard_.find(player_name);
    if (aboard == aboard_.end()) {
        statement_.Error(Quoted(player_name) + " sits in no vehicle");
        return;
    }
    // The player's seat is freed by name, so a later Board line may take it.
    for (std::string& seat : seats_[aboard->second])
        if (seat == player_name)
            seat.clear();
    aboard_.erase(aboard);
    scenario_.Steps.push_back({StepKind::Leave, statement_.At(), player_name});
}

void StepStatements::Charge() {
    Thing charge;
    charge.Kind = ThingKind::Charge;
    std::string owner, kind, target;
    // The words come in a fixed order: name, owner, kind, then 'on' and the target. 'nobody'
    // stands for no owner and 'nothing' for no target.
    if (!statement_.Take(charge.Name, "the charge's name") ||
        !statement_.New_Name(scenario_, charge.Name) ||
        !statement_.Take(owner, "the charge's owner (a player, or nobody)") ||
        !statement_.Take(kind, "the kind of charge (remote, timed or proximity)"))
        return;
    if (kind == "remote")
        charge.Kind_Of_Charge = C4_Remote;
    else if (kind == "timed")
        charge.Kind_Of_Charge = C4_Timed;
    else if (kind == "proximity")
        charge.Kind_Of_Charge = C4_Third;
    else {
        statement_.Error("unknown kind of charge " + Quoted(kind) +
                         " (remote, timed or proximity)");
        return;
    }
    if (!statement_.Take_Word("on") ||
        !statement_.Take(target, "what the charge sticks to (a name, or nothing)") ||
        !statement_.End_Of_Statement())
        return;
    // An owned charge takes its owner's team as it stands at this line. An unowned charge keeps
    // the Thing's default Owner and Team.
    if (owner != "nobody") {
        const Thing* player = statement_.Known(scenario_, owner, "player", {ThingKind::Player});
        if (!player)
            return;
        charge.Owner = owner;
        charge.Team = player->Team;
    }
    // A charge may stick to any kind of thing, another charge included. Add runs last, so this
    // charge is not yet among the scenario's things when its owner and target are looked up.
    if (target != "nothing") {
        if (!statement_.Known(
                scenario_, target, "thing",
                {ThingKind::Player, ThingKind::Vehicle, ThingKind::Object, ThingKind::Charge}))
            return;
        charge.Target = target;
    }
    Add(charge);
}

void StepStatements::Time(bool relative) {
    std::string word;
    double seconds = 0;
    if (!statement_.Take(word, relative ? "the seconds to wait" : "the time in seconds") ||
        !statement_.Seconds(word, seconds) || !statement_.End_Of_Statement())
        return;
    // A wait adds to the clock and an at sets it. With now_ at 30, 'wait 5' gives 35, 'at 20' is
    // refused, and 'at 30' is allowed.
    const double time = relative ? now_ + seconds : seconds;
    if (time < now_) {
        statement_.Error("the clock cannot go back: it is at " + Format(now_) + " s already");
        return;
    }
    // The limit applies to the resulting time, so a run of small waits is refused once their sum
    // passes Longest_Time.
    if (time > Longest_Time) {
        statement_.Error("a match is at most " + std::to_string(static_cast<long>(Longest_Time)) +
                         " seconds long");
        return;
    }
    now_ = time;
    Step step{StepKind::Until, statement_.At()};
    step.Time = time;
    scenario_.Steps.push_back(step);
}

} // namespace sim
