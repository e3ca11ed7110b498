/*
 * Defines the plugin-wide variables, each empty until its one owner writes it.
 */
#include "plugin/plugin_state.h"

void* Bhs_Module = nullptr;
ObjectCreateHook* Hook_Record = nullptr;
int32_t Hook_Id = 0;
bool Hook_Registered = false;
