// The plugin's own code, linked into this program, as a source of the plugin: its
// exported functions in the table, and a load and unload that do to the plugin-wide state
// what loading and unloading the library does to it.
#include "config/c4_rule_settings.h"
#include "config/plugin_host.h"
#include "engine/host_addresses.h"
#include "harness/plugin_exports.h"
#include "harness/plugin_source.h"
#include "harness/standin_binding.h"
#include "plugin/plugin_lifecycle.h"
#include "plugin/plugin_state.h"
#include "rules/watch_script.h"
#include "standin/allocator.h"

namespace harness {

const PluginExports& In_Process_Exports() {
    static const PluginExports exports = [] {
        PluginExports x;
        x.Create_Script = &Create_Script;
        x.Check_Version = &SSGM_Check_Version;
        x.Plugin_Load = &SSGM_Plugin_Load;
        x.Plugin_Unload = &SSGM_Plugin_Unload;
        x.Set_Request_Destroy_Func = &Set_Request_Destroy_Func;
        x.Set_Script_Commands = &Set_Script_Commands;
        return x;
    }();
    return exports;
}

namespace {

class InProcessSource : public PluginUnderTest {
  public:
    // The registry was filled when this program started; the attach handler's work is
    // what remains of a library load, in a process where nothing is bound yet.
    bool Load(std::string&) override {
        Clear_Host_Routines();
        {
            // What the attach handler's binding run allocates stays for the process.
            standin::KeptAllocations keep;
            Plugin_Attach();
        }
        exports_ = In_Process_Exports();
        return true;
    }

    // What a process loses with the library: the plugin-wide references.
    void Unload() override {
        Bhs_Module = nullptr;
        Host_Settings = nullptr;
        Host_Context = nullptr;
        Settings = nullptr;
        Hook_Record = nullptr;
        Hook_Id = 0;
        Hook_Registered = false;
        Unsupported_Build_Reported = false;
        ::Command_Table = nullptr;
        exports_ = PluginExports{};
    }

    std::string Description() const override { return "the plugin's code in this program"; }

    const CommandTable* Referenced_Table() const override { return ::Command_Table; }
    int32_t Exe_Kind() const override { return ExeKind; }
    const void* Hook_Callback() const override { return Bit_Cast<const void*>(&Watch_New_Object); }
};

} // namespace

std::unique_ptr<PluginUnderTest> In_Process_Source() {
    return std::make_unique<InProcessSource>();
}

} // namespace harness
