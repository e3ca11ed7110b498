// Two settings compared by what the plugin does with them: the keys whose values change,
// with their lines, and the cells of the two rules tables that change, played on the
// plugin's own code; the command's exit codes and its two forms.
#include "sim/diff/diff_report.h"
#include "sim/diff/settings_diff.h"
#include "sim/program/diff_command.h"
#include "sim/rules/rules_table.h"
#include "sim/text/names.h"

#include "harness/plugin_source.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string Example_Settings = std::string(TARNWICK_EXAMPLES) + "/tarnwick.ini";

// The settings in use: the texts are short, the stacking pages switched off.
constexpr char Old_Settings[] = "[General]\n"
                                "RemoteC4Limit=2\n"
                                "TimedC4Limit=1\n"
                                "PPAGE_Message=Keep it off.\n"
                                "RemoteC4Limit_Message=Remote limit.\n"
                                "TimedC4Limit_Message=Timed limit.\n"
                                "RemoteC4Stacked_Message=-1\n"
                                "TimedC4Stacked_Message=-1\n";

class SettingsDiffTest : public testing::Test {
  protected:
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = testing::TempDir() + "tarnwick-diff-" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    sim::SettingsDiff Diff(const std::string& old_file, const std::string& new_file,
                           const std::string& section = "") {
        sim::SettingsDiff diff;
        std::string error;
        EXPECT_TRUE(sim::Diff_Settings(*plugin_, old_file, new_file, !section.empty(), section,
                                       diff, error))
            << error;
        return diff;
    }

    // The change for the owner's charge at a count (0 for proximity charges), where the
    // owners of both teams share it (-1) or of one team.
    static const sim::CellChange* Change_At(const sim::SettingsDiff& diff, sim::TableRow row,
                                            C4Kind kind, int64_t count, int owner = -1) {
        for (const sim::CellChange& c : diff.Cells)
            if (sim::Table_Rows()[c.Row] == row && c.Kind == kind && c.Count == count &&
                c.Owner == owner && !c.Any_Kind && !c.Any_Count)
                return &c;
        return nullptr;
    }
    // The change for every charge on a row's thing.
    static const sim::CellChange* Change_Of_Any_Charge(const sim::SettingsDiff& diff,
                                                       sim::TableRow row, int owner = -1) {
        for (const sim::CellChange& c : diff.Cells)
            if (sim::Table_Rows()[c.Row] == row && c.Owner == owner && c.Any_Kind)
                return &c;
        return nullptr;
    }

    std::unique_ptr<harness::PluginSource> plugin_ = harness::In_Process_Source();
};

TEST_F(SettingsDiffTest, the_same_settings_twice_change_nothing_a_player_could_see) {
    const sim::SettingsDiff diff = Diff(Example_Settings, Example_Settings, "C&C_Field.mix");
    EXPECT_TRUE(diff.Keys.empty());
    EXPECT_TRUE(diff.Cells.empty());
    EXPECT_FALSE(diff.Seen_By_Players());
    EXPECT_GT(diff.New_Table.Matches, 0u);

    std::ostringstream out, err;
    EXPECT_EQ(sim::Diff_Command(*plugin_, Example_Settings, Example_Settings, true, "C&C_Field.mix",
                                false, out, err),
              0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("keys whose values change: none\n"));
    EXPECT_THAT(out.str(), HasSubstr("rules table cells that change: none\n"));
    EXPECT_THAT(out.str(), HasSubstr("result: nothing a player could see changes\n"));
}

TEST_F(SettingsDiffTest, an_edit_names_the_changed_keys_with_their_lines_and_every_changed_cell) {
    const std::string old_file = File("old.ini", Old_Settings);
    // A line more at the top, one limit lowered and the general page reworded.
    const std::string new_file = File("new.ini", "; edited for the weekend\n"
                                                 "[General]\n"
                                                 "RemoteC4Limit=1\n"
                                                 "TimedC4Limit=1\n"
                                                 "PPAGE_Message=Keep it off, please.\n"
                                                 "RemoteC4Limit_Message=Remote limit.\n"
                                                 "TimedC4Limit_Message=Timed limit.\n"
                                                 "RemoteC4Stacked_Message=-1\n"
                                                 "TimedC4Stacked_Message=-1\n");
    const sim::SettingsDiff diff = Diff(old_file, new_file);

    ASSERT_EQ(diff.Keys.size(), 2u);
    EXPECT_STREQ(diff.Keys[0].Old.Key->Name, "RemoteC4Limit");
    EXPECT_EQ(diff.Keys[0].Old.Number, 2);
    EXPECT_EQ(diff.Keys[0].Old.Line, 2u);
    EXPECT_EQ(diff.Keys[0].New.Number, 1);
    EXPECT_EQ(diff.Keys[0].New.Line, 3u);
    EXPECT_STREQ(diff.Keys[1].Old.Key->Name, "PPAGE_Message");
    EXPECT_TRUE(diff.Keys[1].Seen_By_Players);

    using sim::Carrier;
    // The limit on empty vehicles moved from 2 to 1: the owner's 2nd charge there, at the
    // old limit, is beyond the new one.
    const sim::CellChange* second = Change_At(diff, {Carrier::Empty_Vehicle, false}, C4_Remote, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Old_Level, sim::CountLevel::At);
    EXPECT_EQ(second->New_Level, sim::CountLevel::Beyond);
    EXPECT_EQ(second->Old.State, sim::CellState::Stays);
    EXPECT_EQ(second->New.State, sim::CellState::Removed);
    EXPECT_EQ(second->New.Page, "Remote limit.");
    // The first stays and the third is removed, before and after: not named.
    EXPECT_EQ(Change_At(diff, {Carrier::Empty_Vehicle, false}, C4_Remote, 1), nullptr);
    EXPECT_EQ(Change_At(diff, {Carrier::Empty_Vehicle, false}, C4_Remote, 3), nullptr);
    // The general page, on every removal without a limit: told once for a thing where
    // every charge on it changed alike.
    const sim::CellChange* harvester = Change_Of_Any_Charge(diff, {Carrier::Harvester, false});
    ASSERT_NE(harvester, nullptr);
    EXPECT_EQ(harvester->Old.Page, "Keep it off.");
    EXPECT_EQ(harvester->New.Page, "Keep it off, please.");
    EXPECT_EQ(Change_At(diff, {Carrier::Harvester, false}, C4_Timed, 2), nullptr);
    // An empty first seat reads as team 0: only Nod's owners are removed and paged there.
    EXPECT_NE(Change_Of_Any_Charge(diff, {Carrier::First_Seat_Empty, false}, 0), nullptr);
    EXPECT_EQ(Change_Of_Any_Charge(diff, {Carrier::First_Seat_Empty, false}, 1), nullptr);
    // Nothing changes on the opposing team's things.
    for (const sim::CellChange& c : diff.Cells)
        EXPECT_FALSE(sim::Table_Rows()[c.Row].Opposing) << c.Row << " " << c.Count;
    EXPECT_TRUE(diff.Seen_By_Players());

    std::ostringstream text, json;
    sim::Print_Diff_Text(text, diff);
    EXPECT_THAT(text.str(),
                HasSubstr("  RemoteC4Limit            old 2, from [General], line 2\n"
                          "                           new 1, from [General], line 3\n"));
    EXPECT_THAT(text.str(),
                HasSubstr("  on the own team's empty vehicle, remote, count 2 (at RemoteC4Limit 2 "
                          "before, beyond RemoteC4Limit 1 now)\n"
                          "      old: stays\n"
                          "      new: removed, page \"Remote limit.\"\n"));
    EXPECT_THAT(text.str(), HasSubstr("  on the own team's harvester, any charge\n"
                                      "      old: removed, page \"Keep it off.\"\n"
                                      "      new: removed, page \"Keep it off, please.\"\n"));
    EXPECT_THAT(text.str(), HasSubstr("result: players see a change (2 keys, "));
    sim::Print_Diff_Json(json, diff);
    EXPECT_THAT(json.str(),
                HasSubstr("{\"key\":\"RemoteC4Limit\",\"kind\":\"integer\",\"seen_by_players\":"
                          "true,\"old\":{\"value\":2,\"source\":\"General\",\"line\":2},"
                          "\"new\":{\"value\":1,\"source\":\"General\",\"line\":3}}"));
    EXPECT_THAT(json.str(), HasSubstr("\"stuck_to\":\"harvester\",\"opposing\":false,"
                                      "\"owner_team\":null,\"kind\":null,\"count\":null,"
                                      "\"old\":{\"state\":\"removed\",\"page\":"
                                      "\"Keep it off.\",\"short_id_page\":null,"
                                      "\"note\":\"\"}"));
    EXPECT_THAT(json.str(), HasSubstr("\"stuck_to\":\"empty vehicle\",\"opposing\":false,"
                                      "\"owner_team\":null,\"kind\":\"remote\",\"count\":2,"
                                      "\"old_level\":\"at\",\"new_level\":\"beyond\","
                                      "\"old\":{\"state\":\"stays\",\"page\":null,"));
    EXPECT_THAT(json.str(), HasSubstr("\"not_compared\":0,\"seen_by_players\":true}\n"));

    std::ostringstream out, err;
    EXPECT_EQ(sim::Diff_Command(*plugin_, old_file, new_file, false, "", false, out, err), 1);
}

TEST_F(SettingsDiffTest, a_text_paged_to_nobody_under_either_value_is_named_but_changes_nothing) {
    const std::string old_file = File("off.ini", Old_Settings);
    // Switched off before; now too long for a page line to any player id.
    std::string edited = Old_Settings;
    edited.replace(edited.find("TimedC4Stacked_Message=-1"), 25,
                   "TimedC4Stacked_Message=" + std::string(300, 'x'));
    const std::string new_file = File("too-long.ini", edited);
    const sim::SettingsDiff diff = Diff(old_file, new_file);
    ASSERT_EQ(diff.Keys.size(), 1u);
    EXPECT_FALSE(diff.Keys[0].Seen_By_Players);
    EXPECT_TRUE(diff.Cells.empty());

    std::ostringstream out, err;
    EXPECT_EQ(sim::Diff_Command(*plugin_, old_file, new_file, false, "", false, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("players see no difference: the page is sent to nobody"));
    EXPECT_THAT(out.str(), HasSubstr("result: nothing a player could see changes"));
}

TEST_F(SettingsDiffTest, a_charge_a_table_could_not_play_is_counted_and_never_told_as_a_change) {
    std::string high = Old_Settings;
    high.replace(high.find("RemoteC4Limit=2"), 15, "RemoteC4Limit=2000000000");
    const sim::SettingsDiff diff =
        Diff(File("limit-old.ini", Old_Settings), File("limit-high.ini", high));
    EXPECT_GT(diff.Not_Compared, 0u);
    for (const sim::CellChange& c : diff.Cells) {
        EXPECT_NE(c.Old.State, sim::CellState::Not_Played);
        EXPECT_NE(c.New.State, sim::CellState::Not_Played);
    }
    // The 3rd remote charge on an empty vehicle, played under both limits, still changes.
    EXPECT_NE(Change_At(diff, {sim::Carrier::Empty_Vehicle, false}, C4_Remote, 3), nullptr);
    std::ostringstream text;
    sim::Print_Diff_Text(text, diff);
    EXPECT_THAT(text.str(), HasSubstr("  not compared: " + std::to_string(diff.Not_Compared) +
                                      " charges that a table did not play"));
    // The command it names runs as printed: the file itself, quoted where a shell needs it.
    EXPECT_THAT(text.str(), HasSubstr("(tarnwick-sim rules --ini " +
                                      sim::Quoted_Argument(diff.New_File) + " shows which)"));
}

TEST_F(SettingsDiffTest, a_page_that_only_owners_of_short_ids_get_is_compared_as_a_page) {
    // 247 bytes: a page line of a one-digit id holds it, one of a four-digit id does not.
    const auto with_page = [](char letter) {
        std::string text = Old_Settings;
        text.replace(text.find("PPAGE_Message=Keep it off."), 26,
                     "PPAGE_Message=" + std::string(247, letter));
        return text;
    };
    const sim::SettingsDiff diff =
        Diff(File("short-a.ini", with_page('a')), File("short-b.ini", with_page('b')));
    const sim::CellChange* harvester = Change_Of_Any_Charge(diff, {sim::Carrier::Harvester, false});
    ASSERT_NE(harvester, nullptr);
    EXPECT_FALSE(harvester->Old.Paged);
    EXPECT_EQ(harvester->Old.Short_Id_Page, std::string(247, 'a'));
    EXPECT_EQ(harvester->New.Short_Id_Page, std::string(247, 'b'));
}

TEST_F(SettingsDiffTest, without_a_section_named_every_maps_own_section_is_compared_by_its_values) {
    const std::string old_file =
        File("maps-old.ini", "[General]\nRemoteC4Limit=1\n[Map]\nRemoteC4Limit=2\n"
                             "[Other]\nTimedC4Limit=1\n");
    // The same [Other] in another letter case; a map added.
    const std::string new_file =
        File("maps-new.ini", "[General]\nRemoteC4Limit=1\n[Map]\nRemoteC4Limit=3\n"
                             "[other]\nTimedC4Limit=1\n[New_Map]\nTimedC4Limit=4\n");
    const sim::SettingsDiff diff = Diff(old_file, new_file);
    EXPECT_TRUE(diff.Keys.empty());
    EXPECT_TRUE(diff.Cells.empty());
    ASSERT_EQ(diff.Sections.size(), 2u);
    EXPECT_EQ(diff.Sections[0].Name, "Map");
    ASSERT_EQ(diff.Sections[0].Keys.size(), 1u);
    EXPECT_EQ(diff.Sections[0].Keys[0].Old.Number, 2);
    EXPECT_EQ(diff.Sections[0].Keys[0].New.Number, 3);
    EXPECT_EQ(diff.Sections[1].Name, "New_Map");
    ASSERT_EQ(diff.Sections[1].Keys.size(), 1u);
    EXPECT_EQ(diff.Sections[1].Keys[0].Old.Source, sim::ValueSource::Default);
    EXPECT_EQ(diff.Sections[1].Keys[0].New.Line, 8u);

    std::ostringstream out, err;
    EXPECT_EQ(sim::Diff_Command(*plugin_, old_file, new_file, false, "", false, out, err), 1);
    EXPECT_THAT(out.str(),
                HasSubstr("  [Map]\n    RemoteC4Limit            old 2, from [Map], line 4\n"
                          "                             new 3, from [Map], line 4\n"));
    // Named, a section is compared by its rules table; the file serves the other maps too,
    // so their sections are still compared by their values.
    const sim::SettingsDiff on_map = Diff(old_file, new_file, "map");
    ASSERT_EQ(on_map.Sections.size(), 1u);
    EXPECT_EQ(on_map.Sections[0].Name, "New_Map");
    EXPECT_EQ(Diff(old_file, new_file, "Other").Sections.size(), 2u);
    EXPECT_TRUE(Diff(old_file, new_file, "Other").Seen_By_Players());
    // A section in neither file is named with the nearest one there, as check names it.
    std::ostringstream typo, typo_err;
    EXPECT_EQ(sim::Diff_Command(*plugin_, old_file, new_file, true, "Mpa", false, typo, typo_err),
              1);
    EXPECT_THAT(typo.str(),
                HasSubstr("override section: [Mpa] (in neither file; did you mean [Map]? "
                          "--section Map)\n"));
    EXPECT_THAT(typo.str(), HasSubstr("the rules table below is of [Mpa] alone"));
}

TEST_F(SettingsDiffTest, a_file_that_cannot_be_read_or_arguments_it_does_not_take_are_a_fault) {
    const std::string missing = testing::TempDir() + "tarnwick-diff-missing.ini";
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::ostringstream out, err;
        EXPECT_EQ(sim::Diff_Command(*plugin_, Example_Settings, missing, false, "", json, out, err),
                  2);
        EXPECT_THAT(err.str(), HasSubstr("tarnwick-diff-missing.ini"));
        EXPECT_THAT(out.str(), Not(HasSubstr("result:")));
        EXPECT_EQ(out.str().rfind("{\"error\":", 0) == 0, json) << out.str();
    }

    struct Row {
        std::vector<std::string> Args;
        const char* Says;
    };
    for (const Row& row : {
             Row{{"diff"}, "diff needs two settings files"},
             Row{{"diff", "a.ini"}, "diff needs two settings files"},
             Row{{"diff", "a.ini", "b.ini", "c.ini"}, "unexpected 'c.ini' for diff"},
             Row{{"diff", "a.ini", "b.ini", "--html", "x"}, "unexpected '--html' for diff"},
             Row{{"diff", "a.ini", "b.ini", "--section"}, "--section needs a value"},
         }) {
        SCOPED_TRACE(row.Says);
        std::ostringstream out, err;
        EXPECT_EQ(sim::Diff_Main(row.Args, out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr(row.Says));
    }
    for (const char* help : {"--help", "/?"}) {
        std::ostringstream out, err;
        EXPECT_EQ(sim::Diff_Main({"diff", help}, out, err), 0) << help;
        EXPECT_THAT(out.str(), HasSubstr("usage: tarnwick-sim diff OLD NEW")) << help;
    }
}

} // namespace
