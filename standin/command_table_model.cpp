/*
 * Builds the command table the plugin receives and records what it calls through it. One static
 * table is refilled by Reset_Command_Table: the size and version header, a trap for every entry
 * from offset 8 on, and then the served commands over their own entries. A trap only appends its
 * entry's offset to trap_calls, so a test sees which unserved command was reached and in what
 * order. Entry_Is_Trap compares an entry with the same trap addresses, so a test can tell whether
 * the plugin wrote into the table.
 */
#include "standin/command_table_model.h"

#include "standin/chunk_stream.h"
#include "standin/world.h"

#include <utility>

namespace standin {
namespace {

CommandTable table;
std::vector<uint32_t> trap_calls;

// One trap per entry, so a call tells which entry it came through. cdecl leaves the
// arguments to the caller, so a trap may be called with any of them.
template <uint32_t Offset> void Trap() {
    // Offset is fixed per instantiation, so every entry gets a distinct function address.
    trap_calls.push_back(Offset);
}

// One entry per 4 bytes. Reset starts at offset 8, so the first two traps of the list are never
// installed.
constexpr uint32_t Entry_Count = Command_Table_Size / 4;
using Trap_Fn = void (*)();

template <size_t... Index> const Trap_Fn* Trap_List(std::index_sequence<Index...>) {
    // Index i holds Trap<i*4>, so offset 120 finds Trap<120> at index 30. The array is static, so
    // Traps() gives the same addresses on every call, which Entry_Is_Trap depends on.
    static const Trap_Fn traps[] = {&Trap<static_cast<uint32_t>(Index * 4)>...};
    return traps;
}

const Trap_Fn* Traps() {
    return Trap_List(std::make_index_sequence<Entry_Count>());
}

// Puts a command at its offset; the type is the command's calling form.
template <class Fn> void Serve(uint32_t offset, Fn command) {
    // Fn is always given explicitly, so the command converts to that entry's type first, and a
    // command of another form does not compile.
    Set_Command_Entry(&table, offset, Bit_Cast<const void*>(command));
}

} // namespace

void Reset_Command_Table() {
    table.Size = Command_Table_Size;
    table.Version = Command_Table_Version;
    // Traps go in first, so the commands set below overwrite theirs and every other entry keeps
    // its trap.
    for (uint32_t offset = 8; offset < Command_Table_Size; offset += 4)
        Set_Command_Entry(&table, offset, Bit_Cast<const void*>(Traps()[offset / 4]));
    Set_Command_Entry(&table, command_offset::Object_Exists,
                      Bit_Cast<const void*>(static_cast<Cmd_Object_Exists_Fn>(&Object_Exists)));
    Set_Command_Entry(&table, command_offset::Preset_Name,
                      Bit_Cast<const void*>(static_cast<Cmd_Preset_Name_Fn>(&Preset_Name)));
    Set_Command_Entry(
        &table, command_offset::Is_Protected_Target,
        Bit_Cast<const void*>(static_cast<Cmd_Is_Protected_Target_Fn>(&Is_Protected_Target)));
    // The script commands.
    Serve<Cmd_Attach_Script_Fn>(command_offset::Attach_Script, &Attach_Script);
    Serve<Cmd_Start_Timer_Fn>(command_offset::Start_Timer, &Start_Timer);
    Serve<Cmd_Save_Micro_Chunk_Fn>(command_offset::Save_Micro_Chunk, &Save_Micro_Chunk);
    Serve<Cmd_Load_Open_Micro_Chunk_Fn>(command_offset::Load_Open_Micro_Chunk,
                                        &Load_Open_Micro_Chunk);
    Serve<Cmd_Load_Micro_Chunk_Data_Fn>(command_offset::Load_Micro_Chunk_Data,
                                        &Load_Micro_Chunk_Data);
    Serve<Cmd_Load_Close_Micro_Chunk_Fn>(command_offset::Load_Close_Micro_Chunk,
                                         &Load_Close_Micro_Chunk);
    Serve<Cmd_Save_Begin_Chunk_Fn>(command_offset::Save_Begin_Chunk, &Save_Begin_Chunk);
    Serve<Cmd_Save_End_Chunk_Fn>(command_offset::Save_End_Chunk, &Save_End_Chunk);
    Serve<Cmd_Load_Open_Chunk_Fn>(command_offset::Load_Open_Chunk, &Load_Open_Chunk);
    Serve<Cmd_Load_Close_Chunk_Fn>(command_offset::Load_Close_Chunk, &Load_Close_Chunk);
    // Cleared last, so the calls of a test start from none after each reset.
    trap_calls.clear();
}

CommandTable& Command_Table_Instance() {
    return table;
}

const std::vector<uint32_t>& Trap_Calls() {
    return trap_calls;
}

void Clear_Trap_Calls() {
    trap_calls.clear();
}

bool Entry_Is_Trap(const CommandTable& t, uint32_t offset) {
    // The range check comes first: offsets 0 and 4, and any offset at or beyond the table's end,
    // give false without indexing Traps.
    return offset >= 8 && offset < Command_Table_Size &&
           Command_Entry<const void*>(&t, offset) == Bit_Cast<const void*>(Traps()[offset / 4]);
}

} // namespace standin
