// The seven functions Tarnwick.dll exports (documented in plugin/exports.h, listed in
// plugin/Tarnwick.def), each handing over to the part of the plugin that does the work.
#include "plugin/exports.h"

#include "config/plugin_host.h"
#include "engine/host_string.h"
#include "plugin/bhs_lookups.h"
#include "plugin/plugin_lifecycle.h"
#include "plugin/plugin_state.h"
#include "scripts/script_registry.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The plugin has no use for thread attach and detach notifications.
        DisableThreadLibraryCalls(module);
        Plugin_Attach();
    }
    return TRUE;
}
#endif

extern "C" bool SSGM_Check_Version(uint32_t, void* version_record) {
    if (!version_record)
        return true;
    Host_String_Assign(Host_String_At(version_record, Version_Record_Version),
                       Host_Interface_Version);
    static_cast<unsigned char*>(version_record)[Version_Record_Flag] = 0;
    return true;
}

extern "C" void SSGM_Plugin_Load(void* bhs_module, PluginHostSettings* settings,
                                 PluginHostContext* context, uint32_t, void* plugin_record) {
    if (plugin_record) {
        Host_String_Assign(Host_String_At(plugin_record, Plugin_Record_Title), Plugin_Title);
        Host_String_Assign(Host_String_At(plugin_record, Plugin_Record_Version), Plugin_Version);
    }
    Bhs_Module = bhs_module;
    Host_Settings = settings;
    Host_Context = context;
}

extern "C" void SSGM_Plugin_Unload() {
    Plugin_Stop();
}

extern "C" bool Set_Script_Commands(ScriptCommands* commands) {
    // Kept before the check, so a refused table stays the one referenced.
    Command_Table = commands ? commands->Table : nullptr;
    if (!Command_Table || Command_Table->Size != Command_Table_Size ||
        Command_Table->Version != Command_Table_Version)
        return false;
    Look_Up_Bhs_Functions(Command_Table);
    Plugin_Start();
    return true;
}

extern "C" void Set_Request_Destroy_Func(Request_Destroy_Fn callback) {
    Request_Destroy_Callback = callback;
}

extern "C" ScriptClass* Create_Script(const char* name) {
    ScriptFactory* factory = Script_Factory_Named(name);
    return factory ? factory->Build_Script() : nullptr;
}
