// The server executable's builds and the calling forms of its routines, as the plugin calls
// them. Where each routine is (the variables holding its address) is engine/'s:
// engine/host_addresses.h.
#pragma once

#include "host/calling.h"

#include <cstdint>

// Which server build hosts the plugin.
enum ExeKindValue : int32_t {
    Exe_Kind_0 = 0,
    Exe_Kind_1 = 1,
    Exe_Kind_4 = 4,
    Exe_Kind_Unknown = 6, // not yet recognised
};

// Calling forms, as the plugin calls them.
using Host_Alloc_Fn = void* (*)(uint32_t size);
using Host_Free_Fn = void (*)(void* block);
using Host_Console_Input_Fn = void (*)(const char* line);
// A member routine whose object is the integer field itself (inside a server record).
using Host_Get_Member_Int_Fn = int32_t(THISCALL*)(const void* field);
using Host_Find_Player_Fn = void* (*)(int32_t player_id);
// A member routine of the charge part of a C4 object.
using Host_C4_Remove_Fn = void(THISCALL*)(void* charge_part);
using Host_INI_Load_Fn = void* (*)(const char* file_name);
using Host_INI_Release_Fn = void (*)(void* ini);
using Host_INI_Get_Int_Fn = int32_t(THISCALL*)(void* ini, const char* section, const char* key,
                                               int32_t default_value);
using Host_INI_Get_String_Fn = void(THISCALL*)(void* ini, const char* section, const char* key,
                                               const char* default_value, char* buffer,
                                               uint32_t buffer_size);
