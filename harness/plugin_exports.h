// The plugin as the server and its plugin host reach it: the seven functions Tarnwick.dll
// exports, in one table. Every source of the plugin fills it (the DLL loaded by the Linux
// PE loader or by Windows itself, the plugin's own code linked in), and the simulator, the
// plugin scenarios and the benchmarks call the plugin through it.
#pragma once

#include "plugin/exports.h"

#include <cstdint>

namespace harness {

// plugin/exports.h documents each function.
struct PluginExports {
    int32_t(__attribute__((stdcall)) * Dll_Main)(void* module, uint32_t reason,
                                                 void* reserved) = nullptr;
    ScriptClass* (*Create_Script)(const char* name) = nullptr;
    bool (*Check_Version)(uint32_t ignored, void* version_record) = nullptr;
    void (*Plugin_Load)(void* bhs_module, PluginHostSettings* settings, PluginHostContext* context,
                        uint32_t ignored, void* plugin_record) = nullptr;
    void (*Plugin_Unload)() = nullptr;
    void (*Set_Request_Destroy_Func)(Request_Destroy_Fn callback) = nullptr;
    bool (*Set_Script_Commands)(ScriptCommands* commands) = nullptr;
};

// The exported names, in the order of the table above.
constexpr const char* Export_Names[] = {"DllMain",
                                        "Create_Script",
                                        "SSGM_Check_Version",
                                        "SSGM_Plugin_Load",
                                        "SSGM_Plugin_Unload",
                                        "Set_Request_Destroy_Func",
                                        "Set_Script_Commands"};

// The plugin's own code linked into this program, in the table. DllMain is the DLL's
// alone (plugin/dll_main.cpp) and stays null: In_Process_Source (plugin_source.h) does its
// work.
const PluginExports& In_Process_Exports();

} // namespace harness
