// The fixture of the plugin scenarios: a fresh stand-in server and working directory, and
// the plugin under test loaded as the server's process loads it.
#pragma once

#include "harness/plugin_source.h"
#include "standin/fake_bhs.h"
#include "standin/message_boxes.h"
#include "standin/server_image.h"
#include "standin/ssgm_records.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/standin_test.h"

#include <initializer_list>
#include <memory>

class PluginScenario : public StandinTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The library loaded (again) on a server image of the given builds.
    void Reload_On_Build(std::initializer_list<int32_t> kinds);
    // SSGM's two calls: SSGM_Check_Version, then SSGM_Plugin_Load with bhs.dll's module.
    void Describe(void* bhs_module);
    // The server's Set_Script_Commands with a table (by default the stand-in's).
    bool Hand_Over(CommandTable& table);
    bool Hand_Over_Table();
    // SSGM_Plugin_Unload.
    void Unload_Plugin();

    std::unique_ptr<harness::PluginUnderTest> plugin_;
    ScratchDirectory scratch_;
    standin::HostSettingsRecord host_settings_;
    standin::HostContextRecord host_context_;

  private:
    void Load_Library();
    bool unloaded_ = false;
};

// The plugin under test: the plugin's own code (unit_tests) or the real Tarnwick.dll
// (binary_tests, plugin_dll_tests). Each test program defines it for its side, so the
// same scenarios run on both.
std::unique_ptr<harness::PluginUnderTest> Make_Plugin_Under_Test();

// Where the message boxes of the plugin's own (in-process) code go; the loaded DLL's
// always go to the recorder (the harness points the Linux loader's USER32 at it; on
// Windows the DLL's import). One definition per platform.
void Show_Message_Boxes_To_Recorder(bool on);

// The name of the host's log file of today (by the test's own clock): `prefix`_M-D-YYYY.txt.
std::string Todays_Log_Name(const std::string& prefix);
// The text of today's log file in the working directory, or "" when there is none.
std::string Read_Todays_Log(const std::string& prefix);
