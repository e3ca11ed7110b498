#include "standin/host_routines.h"

#include "host/server_routines.h"
#include "standin/allocator.h"
#include "standin/ini.h"
#include "standin/server_image.h"
#include "standin/world.h"

#include <cstring>

namespace standin {
namespace {

// Each routine in the calling form of its entry (a mismatch does not compile), kept in a
// variable whose bytes are the address its jumps lead to. No template does the
// conversion: clang mangles function types that differ only in their calling convention
// alike, and two such instantiations in one file would clash.
const Host_Alloc_Fn Alloc_Code = &Allocate;
const Host_Free_Fn Free_Code = &Release;
const Host_Console_Input_Fn Console_Input_Code = &Console_Input;
const Host_Get_Member_Int_Fn Get_Member_Int_Code = &Get_Member_Int;
const Host_Find_Player_Fn Find_Player_Code = &Find_Player;
const Host_C4_Remove_Fn C4_Remove_Code = &C4_Remove;
const Host_INI_Load_Fn INI_Load_Code = &INI_Load;
const Host_INI_Release_Fn INI_Release_Code = &INI_Release;
const Host_INI_Get_Int_Fn INI_Get_Int_Code = &INI_Get_Int;
const Host_INI_Get_String_Fn INI_Get_String_Code = &INI_Get_String;

const void* Code_In(const void* variable) {
    const void* code;
    std::memcpy(&code, variable, sizeof code);
    return code;
}

// What each jump of the server image leads to.
const ServedRoutine Routines[] = {
    {Routine::Alloc, Code_In(&Alloc_Code)},
    {Routine::Alloc_Array, Code_In(&Alloc_Code)},
    {Routine::Free, Code_In(&Free_Code)},
    {Routine::Free_Array, Code_In(&Free_Code)},
    {Routine::Console_Input, Code_In(&Console_Input_Code)},
    {Routine::Get_Member_Int, Code_In(&Get_Member_Int_Code)},
    {Routine::Find_Player, Code_In(&Find_Player_Code)},
    {Routine::C4_Remove, Code_In(&C4_Remove_Code)},
    {Routine::INI_Load, Code_In(&INI_Load_Code)},
    {Routine::INI_Release, Code_In(&INI_Release_Code)},
    {Routine::INI_Get_Int, Code_In(&INI_Get_Int_Code)},
    {Routine::INI_Get_String, Code_In(&INI_Get_String_Code)},
};

} // namespace

ServedRoutines Served_Routines() {
    return {Routines, sizeof Routines / sizeof Routines[0]};
}

void Console_Input(const char* line) {
    if (World* world = World::Current())
        world->Console_Lines.push_back(line);
}

void* Find_Player(int32_t player_id) {
    World* world = World::Current();
    return world ? world->Player_Record(player_id) : nullptr;
}

int32_t THISCALL Get_Member_Int(const void* field) {
    if (World* world = World::Current())
        ++world->Member_Int_Reads;
    int32_t value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

void THISCALL C4_Remove(void* charge_part) {
    if (World* world = World::Current())
        world->Remove_Charge_Part(charge_part);
}

} // namespace standin
