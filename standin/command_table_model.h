// The server's command table as the stand-in gives it: 816 bytes, version 174, the
// commands the plugin uses at their offsets and a recording trap in every other entry.
//
// The offsets are written out here on their own, not taken from the plugin, so that a
// slip on either side shows up as a failing test.
#pragma once

#include "host/command_table.h"

#include <cstdint>
#include <vector>

namespace standin {

// Byte offsets, from the start of the table, of the commands the stand-in serves.
namespace command_offset {
constexpr uint32_t Object_Exists = 108;
constexpr uint32_t Preset_Name = 116;
constexpr uint32_t Attach_Script = 120;
constexpr uint32_t Start_Timer = 128;
constexpr uint32_t Is_Protected_Target = 280;
constexpr uint32_t Save_Micro_Chunk = 320;
constexpr uint32_t Load_Open_Micro_Chunk = 328;
constexpr uint32_t Load_Micro_Chunk_Data = 332;
constexpr uint32_t Load_Close_Micro_Chunk = 340;
constexpr uint32_t Save_Begin_Chunk = 344;
constexpr uint32_t Save_End_Chunk = 348;
constexpr uint32_t Load_Open_Chunk = 352;
constexpr uint32_t Load_Close_Chunk = 356;
} // namespace command_offset

// Refills the table: header, commands, and a trap at every other entry.
void Reset_Command_Table();
CommandTable& Command_Table_Instance();

// Offsets of the entries whose trap was called, in call order.
const std::vector<uint32_t>& Trap_Calls();
void Clear_Trap_Calls();

// Whether the entry at an offset is still its trap.
bool Entry_Is_Trap(const CommandTable& table, uint32_t offset);

} // namespace standin
