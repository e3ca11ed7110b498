/*
 * Binds the plugin's host entries against a planted server image of build Exe_Kind_0 and hands it
 * the command table and request-destroy function from standin. Clear_Host_Routines puts every
 * entry back to its pre-binding state. Planting must come before binding, because binding reads
 * whatever image is planted.
 */
#include "harness/standin_binding.h"

#include "engine/host_addresses.h"
#include "host/command_table.h"
#include "scripts/script_class.h"
#include "standin/allocator.h"
#include "standin/command_table_model.h"
#include "standin/server_image.h"
#include "standin/world.h"

namespace harness {

bool Install_Host_Routines() {
    // Planting must succeed before anything is bound. On failure every global is left as it was.
    if (!standin::Plant_Server_Image({Exe_Kind_0}))
        return false;
    Bind_Host();
    ::Command_Table = &standin::Command_Table_Instance();
    ::Request_Destroy_Callback = &standin::Request_Destroy;
    return true;
}

void Bind_Host() {
    // Held for the whole binding run, so that the vector tables binding makes are counted as kept
    // and not as blocks to give back.
    standin::KeptAllocations keep;
    Bind_Host_Addresses();
}

void Clear_Host_Routines() {
    // With the build unknown and Host_Alloc null, Plugin_Attach and Plugin_Start would both bind
    // again.
    ExeKind = Exe_Kind_Unknown;
    Host_Alloc = nullptr;
    Host_Alloc_Array = nullptr;
    Host_Free = nullptr;
    Host_Free_Array = nullptr;
    Host_Console_Input = nullptr;
    Host_SSE_Flag = nullptr;
    Host_Get_Member_Int = nullptr;
    Host_Find_Player = nullptr;
    Host_C4_Remove = nullptr;
    Host_Game_Object_List = nullptr;
    Host_INI_Load = nullptr;
    Host_INI_Release = nullptr;
    Host_INI_Get_Int = nullptr;
    Host_INI_Get_String = nullptr;
    ::Command_Table = nullptr;
    ::Request_Destroy_Callback = nullptr;
}

} // namespace harness
