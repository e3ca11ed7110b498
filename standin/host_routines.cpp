#include "standin/host_routines.h"

#include "host/server_routines.h"
#include "standin/allocator.h"
#include "standin/ini.h"
#include "standin/server_image.h"
#include "standin/world.h"

#include <cstring>

namespace standin {
namespace {

// A routine at an entry; the type is the entry's calling form.
template <class Fn> ServedRoutine Serve(Routine entry, Fn code) {
    return {entry, Bit_Cast<const void*>(code)};
}

// What each jump of the server image leads to.
const ServedRoutine Routines[] = {
    Serve<Host_Alloc_Fn>(Routine::Alloc, &Allocate),
    Serve<Host_Alloc_Fn>(Routine::Alloc_Array, &Allocate),
    Serve<Host_Free_Fn>(Routine::Free, &Release),
    Serve<Host_Free_Fn>(Routine::Free_Array, &Release),
    Serve<Host_Console_Input_Fn>(Routine::Console_Input, &Console_Input),
    Serve<Host_Get_Member_Int_Fn>(Routine::Get_Member_Int, &Get_Member_Int),
    Serve<Host_Find_Player_Fn>(Routine::Find_Player, &Find_Player),
    Serve<Host_C4_Remove_Fn>(Routine::C4_Remove, &C4_Remove),
    Serve<Host_INI_Load_Fn>(Routine::INI_Load, &INI_Load),
    Serve<Host_INI_Release_Fn>(Routine::INI_Release, &INI_Release),
    Serve<Host_INI_Get_Int_Fn>(Routine::INI_Get_Int, &INI_Get_Int),
    Serve<Host_INI_Get_String_Fn>(Routine::INI_Get_String, &INI_Get_String),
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
