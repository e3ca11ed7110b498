// Byte offsets in the server's command table (host/command_table.h): where the commands the
// plugin calls sit, and the entries that bhs.dll's functions of the same names replace when
// the table is handed over.
#pragma once

#include <cstdint>

// Byte offsets (from the start of the table) of the commands the plugin calls.
enum CommandOffset : uint32_t {
    Cmd_Object_Exists_Offset = 108,
    Cmd_Preset_Name_Offset = 116,
    Cmd_Attach_Script_Offset = 120,
    Cmd_Start_Timer_Offset = 128,
    Cmd_Is_Protected_Target_Offset = 280,
    Cmd_Save_Micro_Chunk_Offset = 320,
    Cmd_Load_Open_Micro_Chunk_Offset = 328,
    Cmd_Load_Micro_Chunk_Data_Offset = 332,
    Cmd_Load_Close_Micro_Chunk_Offset = 340,
    Cmd_Save_Begin_Chunk_Offset = 344,
    Cmd_Save_End_Chunk_Offset = 348,
    Cmd_Load_Open_Chunk_Offset = 352,
    Cmd_Load_Close_Chunk_Offset = 356,
};

// Entries of the table that the bhs.dll functions of the same names replace.
enum BhsEntryOffset : uint32_t {
    New_Enable_Stealth_Offset = 708,
    New_Create_Explosion_Offset = 416,
    New_Create_Explosion_At_Bone_Offset = 420,
    New_Set_Fog_Enable_Offset = 700,
    New_Set_Fog_Range_Offset = 704,
    New_Set_War_Blitz_Offset = 680,
    New_Fade_Background_Music_Offset = 212,
    New_Set_Background_Music_Offset = 208,
    New_Stop_Background_Music_Offset = 216,
    New_Create_Sound_Offset = 172,
    New_Create_2D_Sound_Offset = 176,
    New_Create_2D_WAV_Sound_Offset = 180,
    New_Create_3D_WAV_Sound_At_Bone_Offset = 184,
    New_Create_3D_Sound_At_Bone_Offset = 188,
    New_Play_Building_Announcement_Offset = 656,
    New_Clear_Weapons_Offset = 796,
    New_Enable_Vehicle_Transitions_Offset = 728,
    New_Set_Player_Type_Offset = 252,
    New_Set_Screen_Fade_Color_Offset = 808,
    New_Set_Screen_Fade_Opacity_Offset = 812,
    New_Set_Display_Color_Offset = 304,
    New_Display_Text_Offset = 308,
    New_Display_Float_Offset = 312,
    New_Display_Int_Offset = 316,
    New_Select_Weapon_Offset = 136,
    New_Shake_Camera_Offset = 540,
    New_Set_Model_Offset = 160,
    New_Set_Obj_Radar_Blip_Shape_Offset = 372,
    New_Set_Obj_Radar_Blip_Color_Offset = 376,
    New_Display_Health_Bar_Offset = 788,
    New_Disable_All_Collisions_Offset = 80,
    New_Disable_Physical_Collisions_Offset = 84,
    New_Enable_Collisions_Offset = 88,
};
