// Routines and data of the server executable, reached at fixed, build-dependent
// addresses. Each entry is a plain process-wide variable, null until a binding run fills
// it with the address of the recognised build (or leaves it null where that build has
// none). Nothing else in the plugin knows an address.
#pragma once

#include "host/server_routines.h"

#include <cstdint>

// Which server build hosts the plugin (an ExeKindValue).
extern int32_t ExeKind;

extern Host_Alloc_Fn Host_Alloc;
extern Host_Alloc_Fn Host_Alloc_Array;
extern Host_Free_Fn Host_Free;
extern Host_Free_Fn Host_Free_Array;
extern Host_Console_Input_Fn Host_Console_Input;
extern const unsigned char* Host_SSE_Flag; // one byte of server data
extern Host_Get_Member_Int_Fn Host_Get_Member_Int;
extern const void* Host_Game_Object_List; // the server's list head
extern Host_Find_Player_Fn Host_Find_Player;
extern Host_C4_Remove_Fn Host_C4_Remove;
extern Host_INI_Load_Fn Host_INI_Load;
extern Host_INI_Release_Fn Host_INI_Release;
extern Host_INI_Get_Int_Fn Host_INI_Get_Int;
extern Host_INI_Get_String_Fn Host_INI_Get_String;

// Recognises the server build and fills every entry above for it.
void Bind_Host_Addresses();
