// The road of a charge: the server creates it, bhs.dll calls the hook, the server
// attaches the watch script and notifies it, the activation timer fires on the
// stand-in's clock, the rules judge the charge, and a removed charge goes with its script.
#include "rules/watch_script.h"

#include "config/c4_rule_settings.h"
#include "engine/game_objects.h"
#include "host/ssgm.h"
#include "plugin/exports.h"
#include "scripts/script_registry.h"
#include "standin/script_slots.h"
#include "tests/support/standin_test.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace standin;
using Lines = std::vector<std::string>;

// The record as bhs.dll holds it; it calls the callback with a value of its own first.
const ObjectCreateHook Hook{&Watch_New_Object, 0};
// Reports a new object the way bhs.dll does: it calls the hook record's callback with an arbitrary
// first argument of its own, so Watch_New_Object is exercised with a first argument it did not
// choose.
void Object_Created(ServerObject object) {
    Hook.Callback(reinterpret_cast<void*>(0x5eed), object);
}

// Records a failure unless the object carries exactly one script. It returns null when there are
// none, so callers can ASSERT_NE before using it; with two or more it still returns the first.
ScriptClass* Only_Script(World& w, ServerObject object) {
    const std::vector<ScriptClass*>& scripts = w.Info(object).Scripts;
    EXPECT_EQ(scripts.size(), 1u);
    return scripts.empty() ? nullptr : scripts[0];
}

// Players 5 and 7 on team 0, 6 on team 1. Limits 1, a wait of 5 seconds, every page on.
class WatchScript : public StandinTest {
  protected:
    // The script library is registered before any object exists, so every attach request the hook
    // makes can create a real script. Settings exists before Set_Message_Flags reads its texts.
    void SetUp() override {
        StandinTest::SetUp();
        world().Use_Script_Library(&Create_Script);
        Settings = new C4RuleSettings;
        ASSERT_NE(Settings, nullptr);
        Settings->ActivationWaitTime = 5;
        Settings->PPAGE_Message.Assign("general");
        Settings->TimedC4Limit_Message.Assign("timed limit");
        Settings->RemoteC4Limit_Message.Assign("remote limit");
        Settings->TimedC4Stacked_Message.Assign("timed stacked");
        Settings->RemoteC4Stacked_Message.Assign("remote stacked");
        Set_Message_Flags();
        // Taken after the settings and their five texts are allocated, so Script_Blocks counts
        // only what watch scripts add afterwards.
        settings_blocks_ = Plugin_Blocks();
        nod = world().Add_Soldier(0, 5);
        gdi = world().Add_Soldier(1, 6);
        mate = world().Add_Soldier(0, 7);
    }
    // Destroying the objects first releases every attached script while Settings still exists.
    // Only then are the settings freed and the base world torn down.
    void TearDown() override {
        // The scripts go before the settings, as they would at the server's shutdown.
        world().Destroy_All_Objects();
        delete Settings;
        Settings = nullptr;
        StandinTest::TearDown();
    }

    // Blocks the plugin holds beyond its settings.
    size_t Script_Blocks() const { return Plugin_Blocks() - settings_blocks_; }
    // Live blocks apart from the vector tables, which every binding run keeps by design.
    static size_t Plugin_Blocks() { return Allocator_Counts().Live - Allocator_Counts().Kept; }

    // A charge on the own team's harvester, which the rules always remove.
    ServerObject Forbidden_Charge() {
        // The charge is placed by nod (player 5, team 0) on a team-0 harvester, so every test that
        // judges it expects "ppage 5 general".
        return world().Add_Charge(C4_Remote, nod, world().Add_Object(0, "CnC_Nod_Harvester"));
    }

    // The three soldiers built in SetUp, for players 5, 6 and 7.
    ServerObject nod = nullptr, gdi = nullptr, mate = nullptr;
    // The live-block baseline once the settings are allocated; Script_Blocks subtracts it.
    size_t settings_blocks_ = 0;
};

// Walks one forbidden charge from the hook to its removal, checking each record the world keeps
// along the way.
TEST_F(WatchScript, a_charge_goes_from_creation_to_removal_with_the_page_and_leaves_nothing) {
    ServerObject charge = Forbidden_Charge();
    Object_Created(charge);

    ASSERT_EQ(world().Attach_Requests.size(), 1u);
    EXPECT_EQ(world().Attach_Requests[0].Object, charge);
    EXPECT_EQ(world().Attach_Requests[0].Name, "Brask_Tarnwick");
    EXPECT_EQ(world().Attach_Requests[0].Parameters, "");
    ScriptClass* script = Only_Script(world(), charge);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(Script_Name(script), "Brask_Tarnwick");
    EXPECT_EQ(Script_Owner_Object(script), charge);
    EXPECT_TRUE(Object_Has_Watch_Script(charge));
    ASSERT_EQ(world().Timer_Starts.size(), 1u);
    EXPECT_EQ(world().Timer_Starts[0].Object, charge);
    EXPECT_EQ(world().Timer_Starts[0].Observer, script);
    // The timer's length comes from ActivationWaitTime (5), and it is started with number 1.
    EXPECT_EQ(world().Timer_Starts[0].Seconds, 5.0f);
    EXPECT_EQ(world().Timer_Starts[0].Number, 1);

    // At 4.5 of the 5 seconds the timer has not fired, so nothing is judged or removed yet.
    world().Advance_Clock(4.5);
    EXPECT_TRUE(world().Console_Lines.empty());
    EXPECT_TRUE(world().Removed_Charges.empty());

    // This brings the clock to exactly 5.0 seconds; the timer fires at its due time, not only
    // after it.
    world().Advance_Clock(0.5);
    EXPECT_EQ(world().Console_Lines, Lines{"ppage 5 general"});
    EXPECT_EQ(world().Removed_Charges, std::vector<ServerObject>{charge});
    // At the end of the step the server destroys the charge; the script asked for it
    // when it was unbound.
    EXPECT_FALSE(world().Is_Live(charge));
    // The script asks for its own destruction once unbound, and the zero block count shows its
    // memory is returned.
    EXPECT_EQ(world().Destroy_Requests, std::vector<ScriptClass*>{script});
    EXPECT_EQ(world().Destroyed_Scripts, std::vector<ScriptClass*>{script});
    EXPECT_EQ(Script_Blocks(), 0u);
    EXPECT_EQ(world().Pending_Timers(), 0u);
}

// Each case builds an object, reports it twice, and checks that only live charges of any of the
// three kinds get a script.
TEST_F(WatchScript, the_hook_gives_each_new_charge_one_watch_script_and_other_objects_none) {
    const struct {
        const char* name;
        std::function<ServerObject(World&)> make;
        bool watched;
    } cases[] = {
        {"soldier", [](World& w) { return w.Add_Soldier(0, 9); }, false},
        {"vehicle", [](World& w) { return w.Add_Vehicle(1, 2); }, false},
        {"building", [](World& w) { return w.Add_Object(0, "CnC_Nod_Obelisk", true); }, false},
        {"remote charge", [](World& w) { return w.Add_Charge(C4_Remote, nullptr, nullptr); }, true},
        {"timed charge", [](World& w) { return w.Add_Charge(C4_Timed, nullptr, nullptr); }, true},
        {"third kind", [](World& w) { return w.Add_Charge(C4_Third, nullptr, nullptr); }, true},
        {"charge no longer live",
         [](World& w) {
             ServerObject c = w.Add_Charge(C4_Timed, nullptr, nullptr);
             w.Kill(c);
             return c;
         },
         false},
        {"no object", [](World&) { return nullptr; }, false},
    };
    // The request and timer logs are cleared per case so the counts belong to that case alone.
    // Objects from earlier cases stay in the world.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().Attach_Requests.clear();
        world().Timer_Starts.clear();
        ServerObject object = c.make(world());
        Object_Created(object);
        // Reporting the same object again must find the script already there; the expected count
        // stays at 1, not 2.
        Object_Created(object); // a second call finds the script there
        EXPECT_EQ(world().Attach_Requests.size(), c.watched ? 1u : 0u);
        if (!c.watched)
            continue;
        ScriptClass* script = Only_Script(world(), object);
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(Script_Name(script), "Brask_Tarnwick");
        EXPECT_EQ(world().Timer_Starts.size(), 1u);
    }
    // Attaching scripts and starting timers never judges a charge by itself, so no case pages.
    EXPECT_TRUE(world().Console_Lines.empty());
}

// An observer whose name differs only in letter case counts as the watch script already, so the
// hook attaches nothing.
TEST_F(WatchScript, a_charge_that_carries_the_script_in_other_letters_is_left_alone) {
    ServerObject charge = Forbidden_Charge();
    world().Add_Observer(charge, "BRASK_TARNWICK");
    Object_Created(charge);
    EXPECT_TRUE(world().Attach_Requests.empty());
    EXPECT_TRUE(world().Info(charge).Scripts.empty());
}

// Zero and negative waits are passed to the timer unchanged and fire on a clock step of 0. The
// largest wait is crossed one second short, then with the final second.
TEST_F(WatchScript, the_timer_runs_for_the_wait_as_given_and_the_rules_run_when_it_fires) {
    const struct {
        int32_t wait;
        std::vector<double> quiet_steps; // clock steps after which nothing is judged yet
        double judging_step;
    } cases[] = {
        {5, {0, 4.5}, 0.5},
        {0, {}, 0},
        {-3, {}, 0},
        {1000000, {999999}, 1},
    };
    // Each case places a new forbidden charge; the charges of earlier cases are already removed,
    // so they do not count against it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wait " << c.wait);
        Settings->ActivationWaitTime = c.wait;
        world().Console_Lines.clear();
        world().Timer_Starts.clear();
        ServerObject charge = Forbidden_Charge();
        Object_Created(charge);
        ASSERT_EQ(world().Timer_Starts.size(), 1u);
        // The wait reaches the timer as a float, as given: -3 stays -3.0, and is not clamped to 0.
        EXPECT_EQ(world().Timer_Starts[0].Seconds, static_cast<float>(c.wait));
        EXPECT_TRUE(world().Console_Lines.empty()) << "judged before the timer fired";
        for (double step : c.quiet_steps) {
            world().Advance_Clock(step);
            EXPECT_TRUE(world().Console_Lines.empty()) << "judged " << step << " s early";
        }
        world().Advance_Clock(c.judging_step);
        EXPECT_EQ(world().Console_Lines, Lines{"ppage 5 general"});
        EXPECT_FALSE(world().Is_Live(charge));
    }
    // After all four cases, every script has been freed along with its charge.
    EXPECT_EQ(Script_Blocks(), 0u);
}

// A second timer numbered 7 and due after 1 second fires before the activation timer (due after 5
// seconds), and it alone triggers the judgement.
TEST_F(WatchScript, any_timer_number_reaching_the_watch_script_runs_the_rules) {
    ServerObject charge = Forbidden_Charge();
    Object_Created(charge);
    ScriptClass* script = Only_Script(world(), charge);
    ASSERT_NE(script, nullptr);
    Start_Timer(charge, script, 1.0f, 7);
    world().Advance_Clock(1);
    EXPECT_EQ(world().Console_Lines, Lines{"ppage 5 general"});
    // The charge is gone with its script, and the activation timer with it.
    world().Advance_Clock(10);
    EXPECT_EQ(world().Console_Lines, Lines{"ppage 5 general"});
    EXPECT_EQ(world().Removed_Charges.size(), 1u);
}

// Nod's charge on the opposing team's Barracks is allowed, so it stays after it is judged.
TEST_F(WatchScript, a_charge_that_stays_keeps_its_script_and_is_not_judged_again) {
    ServerObject charge = world().Add_Charge(C4_Remote, nod, world().Add_Object(1, "Barracks"));
    Object_Created(charge);
    ScriptClass* script = Only_Script(world(), charge);
    // The 5-second step fires the activation timer; the 100 seconds after it show that no further
    // timer is started.
    world().Advance_Clock(5);
    world().Advance_Clock(100);
    EXPECT_TRUE(world().Console_Lines.empty());
    EXPECT_TRUE(world().Removed_Charges.empty());
    EXPECT_EQ(Only_Script(world(), charge), script);
    EXPECT_EQ(Script_Owner_Object(script), charge);
    EXPECT_EQ(world().Pending_Timers(), 0u);
    EXPECT_EQ(world().Timer_Starts.size(), 1u);

    // When the charge goes, so does its script.
    world().Destroy_Object(charge);
    // Destroying a charge that stays takes its script with it, and the script's blocks are
    // released.
    EXPECT_EQ(world().Destroyed_Scripts, std::vector<ScriptClass*>{script});
    EXPECT_EQ(Script_Blocks(), 0u);
}

// With Settings null, the hook still attaches the script but starts no timer.
TEST_F(WatchScript, without_settings_a_watch_script_starts_no_timer_and_judges_nothing) {
    delete Settings;
    Settings = nullptr;
    ServerObject charge = Forbidden_Charge();
    Object_Created(charge);
    ScriptClass* script = Only_Script(world(), charge);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(world().Timer_Starts.empty());
    // Even a timer notification delivered by hand removes nothing while there are no settings.
    Script_Notify_Timer(script, charge, 1);
    EXPECT_TRUE(world().Removed_Charges.empty());
}

// Whole roads, one per outcome of the rules, each in a world of its own: the charges are
// created and reported to the hook one by one (`place`), earlier ones judged before the
// last is placed; the charge built last is judged one wait after it was placed. (Each
// count takes in every charge there at the time, so a second charge placed within the
// first one's wait would count against the first.)
struct Road {
    // The label shown in the trace when a road fails.
    const char* name;
    // Builds the road's world and reports each charge through place. It returns the charge to be
    // judged last, which must be the one placed last.
    std::function<ServerObject(World& w, std::function<ServerObject(ServerObject)> place,
                               ServerObject nod, ServerObject gdi, ServerObject mate)>
        build;
    // The exact console line expected for the last charge; an empty string means it must stay.
    const char* page; // empty for none
};

// Each road gets a World of its own, while the page texts and the 5-second wait come from the
// fixture's Settings.
TEST_F(WatchScript, every_outcome_of_the_rules_is_reached_from_the_creation_of_the_charge) {
    const Road roads[] = {
        {"protected object of the own team",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject) {
             return place(w.Add_Charge(C4_Timed, nod, w.Add_Object(0, "CnC_Nod_Obelisk", true)));
         },
         "ppage 5 general"},
        {"own harvester",
         [](World& w, auto place, ServerObject, ServerObject gdi, ServerObject) {
             return place(w.Add_Charge(C4_Remote, gdi, w.Add_Object(1, "CnC_GDI_Harvester")));
         },
         "ppage 6 general"},
        {"vehicle driven by a team-mate",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject mate) {
             ServerObject v = w.Add_Vehicle(0, 2);
             w.Seat(v, 0, mate);
             return place(w.Add_Charge(C4_Remote, nod, v));
         },
         "ppage 5 general"},
        {"third kind on an empty friendly vehicle",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject) {
             return place(w.Add_Charge(C4_Third, nod, w.Add_Vehicle(0, 2)));
         },
         "ppage 5 general"},
        {"second remote charge on empty vehicles",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject) {
             place(w.Add_Charge(C4_Remote, nod, w.Add_Vehicle(0, 2)));
             // The first charge's timer fires at 5 of these 6 seconds, so it is judged and kept
             // before the second is placed.
             w.Advance_Clock(6); // the first is judged, and stays
             return place(w.Add_Charge(C4_Remote, nod, w.Add_Vehicle(0, 2)));
         },
         "ppage 5 remote limit"},
        {"second timed charge on empty vehicles",
         [](World& w, auto place, ServerObject, ServerObject gdi, ServerObject) {
             place(w.Add_Charge(C4_Timed, gdi, w.Add_Vehicle(1, 2)));
             w.Advance_Clock(6);
             return place(w.Add_Charge(C4_Timed, gdi, w.Add_Vehicle(1, 1)));
         },
         "ppage 6 timed limit"},
        {"second stacked remote charge",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject) {
             // Charges a, b and then the returned one form a chain of three stacked on a wall,
             // each of team 0.
             ServerObject a = place(w.Add_Charge(C4_Remote, nod, w.Add_Object(0, "Wall"), 0));
             ServerObject b = place(w.Add_Charge(C4_Remote, nod, a, 0));
             w.Advance_Clock(6); // a and b are judged, and stay
             return place(w.Add_Charge(C4_Remote, nod, b, 0));
         },
         "ppage 5 remote stacked"},
        {"second stacked timed charge on a team-mate's",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject mate) {
             // Mate's timed charge is stuck to nothing; nod then stacks two timed charges onto it,
             // and the second of these breaks the rule.
             ServerObject a = place(w.Add_Charge(C4_Timed, mate, nullptr, 0));
             place(w.Add_Charge(C4_Timed, nod, a, 0));
             w.Advance_Clock(6);
             return place(w.Add_Charge(C4_Timed, nod, a, 0));
         },
         "ppage 5 timed stacked"},
        {"a building of the opposing team",
         [](World& w, auto place, ServerObject nod, ServerObject, ServerObject) {
             // A charge of the third kind on an opposing building is allowed, so no page is
             // expected.
             return place(w.Add_Charge(C4_Third, nod, w.Add_Object(1, "CnC_GDI_Barracks", true)));
         },
         ""},
        {"stuck to nothing",
         [](World& w, auto place, ServerObject, ServerObject gdi, ServerObject) {
             return place(w.Add_Charge(C4_Remote, gdi, nullptr));
         },
         ""},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        {
            // The inner block ends this world before the block count is checked, so any script
            // blocks still held at that check are reported as a failure.
            World w;
            w.Use_Script_Library(&Create_Script);
            ServerObject nod = w.Add_Soldier(0, 5), gdi = w.Add_Soldier(1, 6),
                         mate = w.Add_Soldier(0, 7);
            // place has no captures: it reports each charge through the same hook record as the
            // other tests and returns the charge, so roads can chain charges.
            auto place = [](ServerObject charge) {
                Object_Created(charge);
                return charge;
            };
            ServerObject charge = road.build(w, place, nod, gdi, mate);
            ScriptClass* script = Only_Script(w, charge);
            ASSERT_NE(script, nullptr);
            // Placing a charge must only start its timer; any page before the clock moves would
            // mean it was judged at once.
            ASSERT_TRUE(w.Console_Lines.empty()) << "paged before the charge was judged";

            // The last charge is judged after 4.5 plus 0.5 seconds, its full 5-second wait after
            // placement.
            w.Advance_Clock(4.5);
            EXPECT_TRUE(w.Console_Lines.empty()) << "judged early";
            EXPECT_TRUE(w.Removed_Charges.empty());
            w.Advance_Clock(0.5);
            const bool removed = *road.page != '\0';
            EXPECT_EQ(w.Console_Lines, removed ? Lines{road.page} : Lines{});
            EXPECT_EQ(w.Removed_Charges,
                      removed ? std::vector<ServerObject>{charge} : std::vector<ServerObject>{});
            EXPECT_EQ(w.Is_Live(charge), !removed);
            // The last script must be destroyed exactly when its charge is removed, and kept when
            // the charge stays.
            EXPECT_EQ(!w.Destroyed_Scripts.empty() && w.Destroyed_Scripts.back() == script,
                      removed);
            EXPECT_EQ(w.Pending_Timers(), 0u);
            EXPECT_TRUE(w.Unexpected_Calls.empty());
        }
        // Checked after the world's block has ended, so every block its scripts took must have
        // been freed.
        EXPECT_EQ(Script_Blocks(), 0u) << "blocks left after the world went";
    }
}

} // namespace
