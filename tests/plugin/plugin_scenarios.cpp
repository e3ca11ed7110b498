// The plugin's life as the server and its plugin host drive it: load, the two plugin-host
// descriptions, the command table handed over, a short match, unload. The same scenarios
// run in process (unit tests) and on the real Tarnwick.dll (binary tests).
#include "tests/plugin/plugin_scenarios.h"

#include "standin/ini.h"
#include "standin/script_slots.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The 33 functions of bhs.dll that replace entries of the server's table, written out
// here on their own.
struct TableEntry {
    // The bhs export looked up for the entry, and the label of its trace.
    const char* Name;
    // The entry's byte offset in CommandTable, read there by Command_Entry and skipped by the scan
    // of untouched words.
    uint32_t Offset;
};
const TableEntry bhs_table_entries[] = {
    {"New_Enable_Stealth", 708},
    {"New_Create_Explosion", 416},
    {"New_Create_Explosion_At_Bone", 420},
    {"New_Set_Fog_Enable", 700},
    {"New_Set_Fog_Range", 704},
    {"New_Set_War_Blitz", 680},
    {"New_Fade_Background_Music", 212},
    {"New_Set_Background_Music", 208},
    {"New_Stop_Background_Music", 216},
    {"New_Create_Sound", 172},
    {"New_Create_2D_Sound", 176},
    {"New_Create_2D_WAV_Sound", 180},
    {"New_Create_3D_WAV_Sound_At_Bone", 184},
    {"New_Create_3D_Sound_At_Bone", 188},
    {"New_Play_Building_Announcement", 656},
    {"New_Clear_Weapons", 796},
    {"New_Enable_Vehicle_Transitions", 728},
    {"New_Set_Player_Type", 252},
    {"New_Set_Screen_Fade_Color", 808},
    {"New_Set_Screen_Fade_Opacity", 812},
    {"New_Set_Display_Color", 304},
    {"New_Display_Text", 308},
    {"New_Display_Float", 312},
    {"New_Display_Int", 316},
    {"New_Select_Weapon", 136},
    {"New_Shake_Camera", 540},
    {"New_Set_Model", 160},
    {"New_Set_Obj_Radar_Blip_Shape", 372},
    {"New_Set_Obj_Radar_Blip_Color", 376},
    {"New_Display_Health_Bar", 788},
    {"New_Disable_All_Collisions", 80},
    {"New_Disable_Physical_Collisions", 84},
    {"New_Enable_Collisions", 88},
};

// A linear search over the 33 entries; every other 4-byte word of the table must stay as it was.
bool Is_Bhs_Entry(uint32_t offset) {
    for (const TableEntry& e : bhs_table_entries)
        if (e.Offset == offset)
            return true;
    return false;
}

// memcpy reads the word at any byte offset with no alignment or aliasing requirement on the block.
uint32_t Word_At(const void* block, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(block) + offset, sizeof word);
    return word;
}

// Reads a pointer-sized value the same way; a hook record holds the plugin's callback at offset 0.
const void* Pointer_At(const void* block, size_t offset) {
    const void* p;
    std::memcpy(&p, static_cast<const unsigned char*>(block) + offset, sizeof p);
    return p;
}

// A byte copy of the whole table, compared after a refused hand-over to prove nothing in it
// changed.
std::vector<unsigned char> Bytes_Of(const CommandTable& table) {
    const auto* p = reinterpret_cast<const unsigned char*>(&table);
    return std::vector<unsigned char>(p, p + sizeof table);
}

// Where SSGM keeps what the plugin writes, as the stand-in lays it out.
namespace layout = standin::ssgm_layout;

} // namespace

std::string Todays_Log_Name(const std::string& prefix) {
    const std::time_t now = std::time(nullptr);
    // The day is taken in the local time zone, as the plugin takes it from the system's clock.
    const std::tm* day = std::localtime(&now);
    char date[40];
    // Month and day are not zero-padded and the year has four digits, so a name reads
    // prefix_M-D-YYYY.txt.
    std::snprintf(date, sizeof date, "%d-%d-%04d", day->tm_mon + 1, day->tm_mday,
                  day->tm_year + 1900);
    return prefix + "_" + date + ".txt";
}

std::string Read_Todays_Log(const std::string& prefix) {
    const std::string name = Todays_Log_Name(prefix);
    // A missing log reads as the empty string, which the unsupported-build test expects when no
    // log file is written.
    return File_Exists(name.c_str()) ? Read_File(name) : "";
}

void PluginScenario::SetUp() {
    StandinTest::SetUp();
    // After a fatal failure of the base fixture nothing is loaded, and plugin_ stays empty for
    // TearDown's check.
    if (HasFatalFailure())
        return;
    // The recorder is emptied before it is turned on, so each test sees only the message boxes its
    // own steps showed.
    standin::Clear_Message_Boxes();
    Show_Message_Boxes_To_Recorder(true);
    Load_Library();
}

void PluginScenario::TearDown() {
    // Runs only when a plugin was made and exports Plugin_Unload; unloaded_ keeps a test's own
    // Unload_Plugin from being repeated here.
    if (plugin_ && plugin_->Exports().Plugin_Unload) {
        if (!unloaded_)
            plugin_->Exports().Plugin_Unload();
        // The server's objects go while their scripts' code is still loaded.
        world().Destroy_All_Objects();
        // The library goes only after the plugin was told to unload and the objects holding its
        // scripts are gone.
        plugin_->Unload();
        plugin_.reset();
    }
    Show_Message_Boxes_To_Recorder(false);
    StandinTest::TearDown();
}

void PluginScenario::Load_Library() {
    plugin_ = Make_Plugin_Under_Test();
    std::string error;
    // ASSERT_TRUE returns from this function on failure, before the world is given Create_Script.
    ASSERT_TRUE(plugin_->Load(error)) << error;
    // From here the world's objects get their scripts through the loaded plugin's Create_Script.
    world().Use_Script_Library(plugin_->Exports().Create_Script);
    // A freshly loaded library has not been told to unload, so TearDown will tell it.
    unloaded_ = false;
}

void PluginScenario::Reload_On_Build(std::initializer_list<int32_t> kinds) {
    // No Plugin_Unload: the library is dropped, the host routines cleared and the server image
    // planted with the given kinds before the load, since loading is what binds the build.
    plugin_->Unload();
    plugin_.reset();
    harness::Clear_Host_Routines();
    ASSERT_TRUE(standin::Plant_Server_Image(kinds));
    Load_Library();
}

void PluginScenario::Describe(void* bhs_module) {
    standin::HostVersionRecord version_record;
    standin::HostPluginRecord plugin_record;
    // The host's order: the version check first, then the description with 0 as its fourth
    // argument; both records are locals of this call.
    plugin_->Exports().Check_Version(0, version_record.Record());
    plugin_->Exports().Plugin_Load(bhs_module, host_settings_.Record(), host_context_.Record(), 0,
                                   plugin_record.Record());
}

bool PluginScenario::Hand_Over(CommandTable& table) {
    // The plugin gets the table through a ScriptCommands holding its address, which is why even a
    // refused table is the one Referenced_Table reports.
    ScriptCommands commands{&table};
    const bool accepted = plugin_->Exports().Set_Script_Commands(&commands);
    // The destroy function is given after the table and whether or not the table was accepted.
    plugin_->Exports().Set_Request_Destroy_Func(&standin::Request_Destroy);
    return accepted;
}

bool PluginScenario::Hand_Over_Table() {
    return Hand_Over(standin::Command_Table_Instance());
}

void PluginScenario::Unload_Plugin() {
    // Marks the plugin told, so TearDown does not call Plugin_Unload a second time.
    plugin_->Exports().Plugin_Unload();
    unloaded_ = true;
}

// --- Load and the two descriptions

TEST_F(PluginScenario, loading_binds_the_recognised_build_and_registers_the_watch_script) {
    // The default build is recognised as kind 0; the script name is matched regardless of case,
    // but a longer name with a suffix is refused.
    EXPECT_EQ(plugin_->Exe_Kind(), 0);
    ScriptClass* script = plugin_->Exports().Create_Script("brask_TARNWICK");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(plugin_->Exports().Create_Script("Brask_Tarnwick_2"), nullptr);
    // No object owns this script, so the test frees it itself.
    standin::Script_Destroy(script, standin::Destroy_Free_Block);
}

TEST_F(PluginScenario, check_version_writes_its_version_and_flag_whatever_its_first_argument) {
    // Zero, one and the largest value: the answer and the record must be the same for each.
    for (uint32_t first : {0u, 1u, 0xffffffffu}) {
        SCOPED_TRACE(first);
        standin::HostVersionRecord record;
        EXPECT_TRUE(plugin_->Exports().Check_Version(first, record.Record()));
        EXPECT_EQ(record.Version().Text, "2.0.2");
        EXPECT_EQ(record.Byte(layout::Version_Record_Flag), 0);
        // The fill bytes just before the version and just after the flag show the record is
        // written only in those two fields.
        EXPECT_EQ(record.Byte(layout::Version_Record_Version - 1), layout::Unused_Fill)
            << "only the two fields are written";
        EXPECT_EQ(record.Byte(layout::Version_Record_Flag + 1), layout::Unused_Fill);
    }
}

TEST_F(PluginScenario, plugin_load_writes_title_and_version_and_creates_nothing) {
    const size_t allocations = standin::Allocator_Counts().Allocations;
    standin::HostPluginRecord record;
    standin::FakeBhs bhs;
    // A nonzero fourth argument, unlike the 0 Describe passes, with which the plugin must still
    // create nothing.
    plugin_->Exports().Plugin_Load(bhs.Module(), host_settings_.Record(), host_context_.Record(),
                                   0xdeadbeef, record.Record());
    EXPECT_EQ(record.Title().Text, "Tarnwick Plugin");
    EXPECT_EQ(record.Version().Text, "1.0");
    // Byte 0 and the byte just past the version string keep their fill, so only the two strings
    // are written.
    EXPECT_EQ(record.Byte(0), layout::Unused_Fill);
    EXPECT_EQ(record.Byte(layout::Plugin_Record_Version + layout::Host_String_Size),
              layout::Unused_Fill);
    // At most one allocation, made only when the title's text is kept in a separate block.
    EXPECT_EQ(standin::Allocator_Counts().Allocations - allocations,
              record.Title().In_Block ? 1u : 0u);
    EXPECT_THAT(bhs.Calls(), IsEmpty());
    EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
}

// --- The command table

TEST_F(PluginScenario, a_table_of_another_size_or_version_is_refused_untouched_but_referenced) {
    struct Row {
        const char* Name;
        uint32_t Size, Version;
    };
    // Each row breaks the table differently: 816 with version 175, 812 with version 174, and both
    // fields zero.
    for (const Row& row :
         {Row{"version 175", 816, 175}, Row{"size 812", 812, 174}, Row{"both zero", 0, 0}}) {
        SCOPED_TRACE(row.Name);
        // The variant without two functions would show any lookup as a message box.
        standin::FakeBhs bhs(standin::BhsExports::Without_War_Blitz_And_Chat);
        Describe(bhs.Module());
        CommandTable table = standin::Command_Table_Instance();
        table.Size = row.Size;
        table.Version = row.Version;
        const std::vector<unsigned char> before = Bytes_Of(table);
        const size_t allocations = standin::Allocator_Counts().Allocations;

        EXPECT_FALSE(Hand_Over(table));
        // Refused means untouched: every byte matches the copy, yet the plugin still keeps the
        // table's address.
        EXPECT_EQ(Bytes_Of(table), before);
        EXPECT_EQ(plugin_->Referenced_Table(), &table);
        EXPECT_THAT(standin::Message_Boxes(), IsEmpty());
        EXPECT_THAT(bhs.Hook_Records(), IsEmpty()) << "the plugin did not start";
        EXPECT_EQ(standin::Allocator_Counts().Allocations, allocations);
        EXPECT_THAT(standin::Ini_Counts().Loaded_Names, IsEmpty());
    }
}

TEST_F(PluginScenario, accepting_the_table_writes_the_33_entries_and_starts_the_plugin) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    // A copy taken before the hand-over, to compare every word the plugin must not write.
    const CommandTable before = standin::Command_Table_Instance();

    EXPECT_TRUE(Hand_Over_Table());

    const CommandTable& table = standin::Command_Table_Instance();
    EXPECT_EQ(plugin_->Referenced_Table(), &table);
    EXPECT_THAT(standin::Message_Boxes(), IsEmpty());
    for (const TableEntry& e : bhs_table_entries) {
        SCOPED_TRACE(e.Name);
        ASSERT_NE(bhs.Function(e.Name), nullptr);
        EXPECT_EQ(Command_Entry<void*>(&table, e.Offset), bhs.Function(e.Name));
    }
    // Every 4-byte word outside the 33 entries must equal its value in the copy taken before.
    for (uint32_t offset = 0; offset < Command_Table_Size; offset += 4) {
        if (Is_Bhs_Entry(offset))
            continue;
        EXPECT_EQ(Word_At(&table, offset), Word_At(&before, offset)) << "offset " << offset;
    }

    // Plugin start: the settings file loaded through its copy, one hook registered.
    EXPECT_THAT(standin::Ini_Counts().Loaded_Names, ElementsAre("TEMPtarnwick.ini"));
    // One 8-byte hook record, still live: the plugin's callback in its first word and zero in its
    // second.
    const std::vector<const void*> hooks = bhs.Hook_Records();
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_TRUE(standin::Block_Is_Live(hooks[0]));
    EXPECT_EQ(standin::Block_Size(hooks[0]), 8u);
    EXPECT_EQ(Pointer_At(hooks[0], 0), plugin_->Hook_Callback());
    EXPECT_EQ(Word_At(hooks[0], 4), 0u);
    EXPECT_THAT(bhs.Calls(), ElementsAre("NewAddObjectCreateHook"));
}

TEST_F(PluginScenario, each_missing_bhs_function_costs_one_message_box_and_a_null_target) {
    standin::FakeBhs bhs(standin::BhsExports::Without_War_Blitz_And_Chat);
    Describe(bhs.Module());

    EXPECT_TRUE(Hand_Over_Table());

    const std::vector<standin::MessageBoxCall>& boxes = standin::Message_Boxes();
    // One box per missing function, in the order the plugin looks them up: the table entry first,
    // then the chat hook.
    ASSERT_EQ(boxes.size(), 2u);
    const char* const captions[] = {"New_Set_War_Blitz", "AddChatHook"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(boxes[i].Caption, captions[i]);
        EXPECT_EQ(boxes[i].Text, "Error getting function address from bhs.dll");
        EXPECT_EQ(boxes[i].Style, 0x30u);
        EXPECT_EQ(boxes[i].Owner, nullptr);
    }
    // Offset 680 is New_Set_War_Blitz's entry, left null because its lookup failed.
    EXPECT_EQ(Command_Entry<void*>(&standin::Command_Table_Instance(), 680), nullptr);
    EXPECT_EQ(bhs.Hook_Records().size(), 1u) << "the plugin started all the same";
}

TEST_F(PluginScenario, without_NewAddObjectCreateHook_no_hook_is_registered_and_nothing_crashes) {
    standin::FakeBhs bhs; // registered with nobody: the plugin is given another module
    // The plugin is described with a module that has none of bhs.dll's functions, so every lookup
    // fails.
    Describe(standin::Module_Without_Bhs_Functions());

    EXPECT_TRUE(Hand_Over_Table());
    // Each failed lookup shows one message box, which gives this count.
    EXPECT_EQ(standin::Message_Boxes().size(), 115u);
    EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
    Unload_Plugin();
    // No hook was registered, so unloading has nothing to withdraw and calls nothing on bhs.
    EXPECT_THAT(bhs.Calls(), IsEmpty());
}

TEST_F(PluginScenario, a_second_accepted_table_starts_again_and_unload_returns_the_second_only) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    ASSERT_TRUE(Hand_Over_Table());
    // Live blocks after the first start, so the unload can be shown to return only the second
    // start's blocks.
    const size_t live_after_first = standin::Allocator_Counts().Live;
    ASSERT_TRUE(Hand_Over_Table());

    EXPECT_EQ(standin::Ini_Counts().Loaded_Names.size(), 2u);
    const std::vector<const void*> hooks = bhs.Hook_Records();
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_NE(hooks[0], hooks[1]);

    Unload_Plugin();
    // Only the second hook is withdrawn; the first record stays registered and live.
    EXPECT_THAT(bhs.Hook_Records(), ElementsAre(hooks[0]));
    EXPECT_TRUE(standin::Block_Is_Live(hooks[0]));
    EXPECT_FALSE(standin::Block_Is_Live(hooks[1]));
    EXPECT_EQ(standin::Allocator_Counts().Live, live_after_first);
    EXPECT_EQ(standin::Ini_Counts().Live, 1u) << "the first record keeps its INI handle";
    // What the first start left stays until the process ends.
    standin::Reset_Ini();
    Keep_Blocks(live_after_first - standin::Allocator_Counts().Kept);
}

// --- Start when the server's allocator gives out

TEST_F(PluginScenario, without_a_block_for_the_settings_record_start_goes_no_further) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    // Fail_After(0) makes the very first allocation of the start fail; Fail_After(n) lets n
    // allocations through.
    standin::Fail_After(0);

    // The table is accepted all the same; only the start stops.
    EXPECT_TRUE(Hand_Over_Table());
    EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
    EXPECT_THAT(standin::Ini_Counts().Loaded_Names, IsEmpty());
    // Allocation works again before the unload, so the unload's own steps are not failed.
    standin::Fail_After(-1);
    Unload_Plugin();
    EXPECT_THAT(bhs.Calls(), IsEmpty());
}

TEST_F(PluginScenario, without_a_block_for_the_hook_record_the_settings_still_load) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    // A first start tells how many blocks a start takes; the hook record is its last.
    const size_t before = standin::Allocator_Counts().Allocations;
    ASSERT_TRUE(Hand_Over_Table());
    const size_t per_start = standin::Allocator_Counts().Allocations - before;
    Unload_Plugin();
    ASSERT_THAT(bhs.Hook_Records(), IsEmpty());

    // All but the last block of a start succeed: with three blocks per start, two succeed and the
    // third, the hook record, fails.
    standin::Fail_After(static_cast<long>(per_start) - 1);
    EXPECT_TRUE(Hand_Over_Table());
    standin::Fail_After(-1);
    EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
    // Two loads of the settings: one from the first start, one from this start that stopped at its
    // hook record.
    EXPECT_EQ(standin::Ini_Counts().Loaded_Names.size(), 2u);
    Unload_Plugin();
    EXPECT_EQ(standin::Ini_Counts().Live, 0u);
    // The add and remove come from the first start and its unload; the second start registered no
    // hook, so its unload removes none.
    EXPECT_THAT(bhs.Calls(), ElementsAre("NewAddObjectCreateHook", "NewRemoveObjectCreateHook"));
}

// --- Unload

TEST_F(PluginScenario, unload_withdraws_the_hook_and_returns_every_block_and_the_copy) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    // A settings file in the working directory, which the start copies into data/ and loads from
    // there.
    Write_File("tarnwick.ini", "[General]\nActivationWaitTime=3\n");
    const size_t live_before = standin::Allocator_Counts().Live;
    ASSERT_TRUE(Hand_Over_Table());
    ASSERT_TRUE(File_Exists("data/TEMPtarnwick.ini"));
    const std::vector<int> ids = bhs.Hook_Ids();
    ASSERT_EQ(ids.size(), 1u);

    Unload_Plugin();

    EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
    EXPECT_THAT(bhs.Calls(), ElementsAre("NewAddObjectCreateHook", "NewRemoveObjectCreateHook"));
    // Every block the start took is returned, and no INI handle is left open.
    EXPECT_EQ(standin::Allocator_Counts().Live, live_before);
    EXPECT_EQ(standin::Ini_Counts().Live, 0u);
    EXPECT_FALSE(File_Exists("data/TEMPtarnwick.ini"));
    // Only the copy is deleted; the original settings file stays.
    EXPECT_TRUE(File_Exists("tarnwick.ini"));
}

TEST_F(PluginScenario, unload_without_a_start_destroys_nothing) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    CommandTable refused = standin::Command_Table_Instance();
    refused.Version = 175;
    ASSERT_FALSE(Hand_Over(refused));
    // A snapshot after the refused hand-over, so the unload alone is measured.
    const standin::AllocatorCounts before = standin::Allocator_Counts();

    Unload_Plugin();

    const standin::AllocatorCounts after = standin::Allocator_Counts();
    EXPECT_EQ(after.Allocations, before.Allocations);
    EXPECT_EQ(after.Releases, before.Releases);
    EXPECT_THAT(bhs.Calls(), IsEmpty());
}

// The host's log is one file a day, and the plugin reads the day from the system's clock.
TEST_F(PluginScenario, the_log_file_is_named_with_the_date_of_the_day) {
    host_settings_.Set_File_Log_All(true);
    host_settings_.Set_Log_File_Prefix("ssgm");
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    // Names before and after the hand-over, so a day that changes during the call still matches
    // one of them.
    const std::string before = Todays_Log_Name("ssgm");
    EXPECT_TRUE(Hand_Over_Table()); // the first load always writes its change line
    const std::string after = Todays_Log_Name("ssgm");

    std::vector<std::string> logs;
    // rfind with position 0 tests for the prefix: files whose names start with ssgm.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("ssgm", 0) == 0)
            logs.push_back(entry.path().filename().string());
    ASSERT_EQ(logs.size(), 1u);
    // One log file, named for the day at one end of the call or the other.
    EXPECT_TRUE(logs[0] == before || logs[0] == after) << logs[0] << ", not " << after;
    EXPECT_THAT(Read_File(logs[0]), HasSubstr("_GENERAL New settings detected"));
}

TEST_F(PluginScenario, check_version_with_no_record_writes_nothing_and_answers_yes) {
    const size_t allocations = standin::Allocator_Counts().Allocations;
    // With a null record nothing is written, and the answer is still yes with no allocation.
    EXPECT_TRUE(plugin_->Exports().Check_Version(0, nullptr));
    EXPECT_EQ(standin::Allocator_Counts().Allocations, allocations);
}

// --- A build the rules cannot run on

TEST_F(PluginScenario, an_unsupported_build_stays_idle_and_says_so_once) {
    struct Row {
        const char* Name;
        std::initializer_list<int32_t> Kinds;
        int32_t Kind;
        bool Log_File; // kind 4 has the allocator the log writer needs
    };
    // An empty list of kinds leaves a build the plugin does not recognise, read as kind 6; kind 4
    // is recognised but not run on.
    for (const Row& row : {Row{"unrecognised", {}, 6, false}, Row{"kind 4", {4}, 4, true}}) {
        SCOPED_TRACE(row.Name);
        Reload_On_Build(row.Kinds);
        EXPECT_EQ(plugin_->Exe_Kind(), row.Kind);
        host_settings_.Set_File_Log_All(true);
        host_settings_.Set_Log_File_Prefix("ssgm");
        standin::FakeBhs bhs;
        Describe(bhs.Module());

        // Two hand-overs print once: the notice must be given on the first start only.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Hand_Over_Table());
        EXPECT_TRUE(Hand_Over_Table());
        const std::string out = testing::internal::GetCapturedStdout();

        const std::string line =
            "Tarnwick Plugin: this server build is not supported; C4 rules are off";
        EXPECT_EQ(out, line + "\n");
        EXPECT_THAT(bhs.Hook_Records(), IsEmpty());
        const std::string log = Read_Todays_Log("ssgm");
        if (row.Log_File)
            EXPECT_THAT(log, HasSubstr("_GENERAL " + line + Text_Line_End));
        else
            EXPECT_EQ(log, "");
        // find and rfind agree when the line is present once and also when it is absent, as in the
        // unrecognised row's empty log.
        EXPECT_EQ(log.find(line), log.rfind(line)) << "one line only";
        Unload_Plugin();
        // Only the blocks marked kept stay live after the unload.
        EXPECT_EQ(standin::Allocator_Counts().Live, standin::Allocator_Counts().Kept);
    }
}

// --- A short match

TEST_F(PluginScenario, in_a_short_match_each_charge_is_judged_once_after_its_wait) {
    // A two-second wait and the message the plugin pages to the offender.
    Write_File("tarnwick.ini", "[General]\n"
                               "ActivationWaitTime=2\n"
                               "PPAGE_Message=Keep your C4 off your own team\n");
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    ASSERT_TRUE(Hand_Over_Table());

    standin::World& w = world();
    // Team 0 soldiers; the second argument is the number the ppage line addresses, so 7 is the
    // miner's.
    const ServerObject miner = w.Add_Soldier(0, 7);
    const ServerObject driver = w.Add_Soldier(0, 8);
    const ServerObject tank = w.Add_Vehicle(0, 2);
    w.Seat(tank, 0, driver);
    const ServerObject enemy_base = w.Add_Object(1, "Nod_Hand");
    // A timed charge on a tank of the miner's own team, with a driver seated, and a remote charge
    // on the enemy team's building.
    const ServerObject on_tank = w.Add_Charge(C4_Timed, miner, tank);
    const ServerObject on_base = w.Add_Charge(C4_Remote, miner, enemy_base);
    // The server creates every object; the host calls the hooks for each.
    for (ServerObject o : {miner, driver, tank, enemy_base, on_tank, on_base})
        bhs.Object_Created(o);
    // The hook is called again for the same charge; the plugin must not attach a second script.
    bhs.Object_Created(on_tank); // seen twice: still one script

    EXPECT_EQ(w.Info(on_tank).Scripts.size(), 1u);
    EXPECT_EQ(w.Info(on_base).Scripts.size(), 1u);
    EXPECT_TRUE(w.Info(miner).Scripts.empty());
    EXPECT_TRUE(w.Info(tank).Scripts.empty());

    // Half a second short of the wait, so no charge is judged yet.
    w.Advance_Clock(1.5);
    EXPECT_THAT(w.Removed_Charges, IsEmpty()) << "judged before the wait was over";
    w.Advance_Clock(1.0);
    EXPECT_THAT(w.Console_Lines, ElementsAre("ppage 7 Keep your C4 off your own team"));
    // Only the charge on the friendly tank is removed and its owner paged; the charge on the enemy
    // base stays.
    EXPECT_THAT(w.Removed_Charges, ElementsAre(on_tank));
    w.Advance_Clock(10.0);
    // Ten seconds more change nothing: each charge is judged once.
    EXPECT_THAT(w.Removed_Charges, ElementsAre(on_tank)) << "judged once";
    EXPECT_EQ(w.Console_Lines.size(), 1u);
}

TEST_F(PluginScenario, the_request_destroy_function_is_the_last_one_given) {
    standin::FakeBhs bhs;
    Describe(bhs.Module());
    ASSERT_TRUE(Hand_Over_Table());
    standin::World& w = world();
    const ServerObject owner = w.Add_Soldier(0, 3);

    const ServerObject kept = w.Add_Charge(C4_Remote, owner, nullptr);
    bhs.Object_Created(kept);
    ASSERT_EQ(w.Info(kept).Scripts.size(), 1u);
    ScriptClass* orphan = w.Info(kept).Scripts[0];
    // A null function turns the destroy request off for the next object.
    plugin_->Exports().Set_Request_Destroy_Func(nullptr);
    w.Destroy_Object(kept);
    EXPECT_THAT(w.Destroy_Requests, IsEmpty()) << "a null function turns the request off";
    EXPECT_EQ(standin::Script_Owner_Object(orphan), nullptr) << "the owner is cleared all the same";

    const ServerObject destroyed = w.Add_Charge(C4_Remote, owner, nullptr);
    bhs.Object_Created(destroyed);
    ASSERT_EQ(w.Info(destroyed).Scripts.size(), 1u);
    ScriptClass* script = w.Info(destroyed).Scripts[0];
    // Setting the function again makes the plugin request the destroy of the next charge's script.
    plugin_->Exports().Set_Request_Destroy_Func(&standin::Request_Destroy);
    w.Destroy_Object(destroyed);
    EXPECT_THAT(w.Destroy_Requests, ElementsAre(script));

    // The script nobody asked to destroy is the server's to free.
    standin::Script_Destroy(orphan, standin::Destroy_Free_Block);
}
