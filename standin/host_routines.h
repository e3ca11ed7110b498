// The server executable's routines as the stand-in serves them, in the calling forms of
// the executable's routines (host/server_routines.h); the jumps of the server image lead
// to them (Served_Routines, server_image.h).
#pragma once

#include "host/calling.h"
#include "host/server_object.h"

#include <cstdint>

namespace standin {

void Console_Input(const char* line);
void* Find_Player(int32_t player_id);
int32_t THISCALL Get_Member_Int(const void* field);
void THISCALL C4_Remove(void* charge_part);

} // namespace standin
