/*
 * Creates each scenario thing in the server's world and keeps two maps, one from names to objects
 * and one from charge objects to names. It mirrors liveness and seats in the MatchWorld account
 * that Situation_Of reads. A thing must be created before a step names it, because Object_Of
 * returns null for an unknown name and Board indexes that thing's seat list. Each change is
 * reported as a timeline event.
 */
#include "sim/match/named_world.h"

#include "sim/text/names.h"

#include <algorithm>

namespace sim {

ServerObject NamedWorld::Create(const Thing& t) {
    ServerObject object = nullptr;
    switch (t.Kind) {
    case ThingKind::Player:
        object = world_.Add_Soldier(t.Team, t.Id);
        break;
    case ThingKind::Vehicle:
        object = world_.Add_Vehicle(t.Team, t.Seats, t.Preset);
        break;
    case ThingKind::Object:
        object = world_.Add_Object(t.Team, t.Preset, t.Protected);
        break;
    case ThingKind::Charge:
        // Charges in place are never judged, so none of them is known by the name.
        for (int32_t n = 0; n < std::max<int32_t>(t.In_Place, 1); ++n)
            object = world_.Add_Charge(t.Kind_Of_Charge, Object_Of(t.Owner), Object_Of(t.Target),
                                       t.Team);
        // Only a placed charge goes into charge_of_, so Charge_Named returns null for charges in
        // place and JudgementWatch gives them no verdict.
        if (t.In_Place == 0)
            charge_of_[object] = t.Name;
        break;
    }
    if (t.Protected)
        world_.Set_Protected_Target(object, true);
    // A repeated name overwrites both the object and the account entry, so later steps reach only
    // the newest one.
    objects_[t.Name] = object;
    ThingState& state = account_.Things[t.Name];
    state.Definition = &t;
    state.Live = true;
    // Vehicles get one empty seat slot per seat and other kinds get none, so Leave can find
    // players only in vehicles.
    state.Seats.assign(t.Kind == ThingKind::Vehicle ? static_cast<size_t>(t.Seats) : 0, "");

    Event e{t.Kind == ThingKind::Charge ? "placed" : "created", world_.Clock()};
    if (t.Kind == ThingKind::Charge) {
        // The target is looked up in the account, so its description depends on it having been
        // created earlier; it reads "gone" once it has been removed.
        const ThingState* target = t.Target.empty() ? nullptr : account_.Find(t.Target);
        const std::string on = t.Target.empty()
                                   ? "nothing"
                                   : Quoted(t.Target) + " (" + Description_Of(*target->Definition) +
                                         (target->Live ? "" : ", gone") + ")";
        const std::string owner = t.Owner.empty() ? std::string("nobody") : t.Owner;
        if (t.In_Place > 0) {
            e.Text = owner + " has " + std::to_string(t.In_Place) + " " +
                     Kind_Name(t.Kind_Of_Charge) + " charges " + Quoted(t.Name) + " in place on " +
                     on + ", unseen by the plugin's hook";
        } else {
            e.Text = owner + " places a " + Kind_Name(t.Kind_Of_Charge) + " charge " +
                     Quoted(t.Name) + " on " + on;
            // Only charges the hook sees are counted as placed; the summary measures removed and
            // kept charges against this count.
            ++placed_;
        }
        e.Fields = {Text_Field("charge", t.Name), Text_Field("owner", t.Owner),
                    Text_Field("kind", Kind_Name(t.Kind_Of_Charge)), Text_Field("on", t.Target)};
    } else {
        e.Text = Quoted(t.Name) + " comes into the game: " + Description_Of(t);
        e.Fields = {Text_Field("name", t.Name), Text_Field("what", Description_Of(t))};
    }
    report_(e);
    return object;
}

void NamedWorld::Board(const Step& step) {
    world_.Seat(Object_Of(step.Vehicle), step.Seat, Object_Of(step.Name));
    // Seat numbers are zero-based in the step but reported one-based, so seat 0 reads as "seat 1".
    account_.Things[step.Vehicle].Seats[static_cast<size_t>(step.Seat)] = step.Name;
    report_(
        {"boarded",
         world_.Clock(),
         step.Name + " boards " + Quoted(step.Vehicle) + ", seat " + std::to_string(step.Seat + 1),
         {Text_Field("player", step.Name), Text_Field("vehicle", step.Vehicle),
          Number_Field("seat", step.Seat + 1)}});
}

void NamedWorld::Leave(const Step& step) {
    // Every vehicle is scanned and every seat the player holds is emptied, so a player sitting in
    // more than one seat leaves all of them, each with its own event.
    for (auto& entry : account_.Things) {
        std::vector<std::string>& seats = entry.second.Seats;
        for (size_t i = 0; i < seats.size(); ++i)
            if (seats[i] == step.Name) {
                seats[i].clear();
                world_.Seat(Object_Of(entry.first), static_cast<int>(i), nullptr);
                report_({"left",
                         world_.Clock(),
                         step.Name + " leaves " + Quoted(entry.first),
                         {Text_Field("player", step.Name), Text_Field("vehicle", entry.first)}});
            }
    }
}

const std::string* NamedWorld::Charge_Named(ServerObject object) const {
    auto it = charge_of_.find(object);
    return it == charge_of_.end() ? nullptr : &it->second;
}

ServerObject NamedWorld::Object_Of(const std::string& name) const {
    auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second;
}

std::string NamedWorld::Description_Of(const Thing& t) const {
    std::string team = "team " + std::to_string(t.Team);
    switch (t.Kind) {
    case ThingKind::Player:
        return "player id " + std::to_string(t.Id) + ", " + team;
    case ThingKind::Vehicle:
        // For example, a protected two-seat harvester with preset P on team 1 reads "harvester P,
        // team 1, 2 seats, protected".
        return (t.Harvester ? "harvester " + t.Preset
                            : "vehicle" + (t.Preset.empty() ? "" : " " + t.Preset)) +
               ", " + team + ", " + std::to_string(t.Seats) + (t.Seats == 1 ? " seat" : " seats") +
               (t.Protected ? ", protected" : "");
    case ThingKind::Object:
        return "object" + (t.Preset.empty() ? "" : " " + t.Preset) + ", " + team +
               (t.Protected ? ", protected" : "");
    case ThingKind::Charge:
        return std::string(Kind_Name(t.Kind_Of_Charge)) + " charge of " +
               (t.Owner.empty() ? std::string("nobody") : Quoted(t.Owner)) + ", " + team;
    }
    return team;
}

} // namespace sim
