/*
 * Looks up bhs.dll functions by exported name through Module_Function and stores each address
 * either at a byte offset of the server's command table or in one of the global variables defined
 * here. The lookups array fixes both the order and each destination. Static assertions tie its
 * length, and its count of table entries, to Bhs_Function_Count and Bhs_Table_Entry_Count.
 * Look_Up_Bhs_Functions needs Bhs_Module set by SSGM_Plugin_Load and a table that
 * Set_Script_Commands has accepted. It runs there just before Plugin_Start, which reads
 * NewAddObjectCreateHook.
 */
#include "plugin/bhs_lookups.h"

#include "engine/command_offsets.h"
#include "platform/platform.h"
#include "plugin/bhs_functions.h"
#include "plugin/plugin_state.h"

#include <cstddef>

// Each variable stays null until Look_Up_Bhs_Functions runs, and stays null afterwards when
// bhs.dll lacks the name. Callers must test for null before casting to a function type, as
// Register_Hook and Withdraw_Hook do.
void* New_Enable_Stealth_Player = nullptr;
void* New_Set_Fog_Enable_Player = nullptr;
void* New_Set_Fog_Range_Player = nullptr;
void* New_Set_Background_Music_Player = nullptr;
void* New_Fade_Background_Music_Player = nullptr;
void* New_Stop_Background_Music_Player = nullptr;
void* New_Enable_Radar_Player = nullptr;
void* New_Display_GDI_Player_Terminal_Player = nullptr;
void* New_Display_NOD_Player_Terminal_Player = nullptr;
void* New_Set_Screen_Fade_Color_Player = nullptr;
void* New_Set_Screen_Fade_Opacity_Player = nullptr;
void* New_Force_Camera_Look_Player = nullptr;
void* New_Enable_HUD_Player = nullptr;
void* New_Create_Sound_Player = nullptr;
void* New_Create_2D_Sound_Player = nullptr;
void* New_Create_2D_WAV_Sound_Player = nullptr;
void* New_Create_3D_WAV_Sound_At_Bone_Player = nullptr;
void* New_Create_3D_Sound_At_Bone_Player = nullptr;
void* New_Set_Display_Color_Player = nullptr;
void* New_Display_Text_Player = nullptr;
void* New_Display_Int_Player = nullptr;
void* New_Display_Float_Player = nullptr;
void* New_Set_Obj_Radar_Blip_Shape_Player = nullptr;
void* New_Set_Obj_Radar_Blip_Color_Player = nullptr;
// Read by Register_Hook in Plugin_Start, which only runs after the lookups. It is called with the
// ObjectCreateHook record, and its result is kept as Hook_Id.
void* NewAddObjectCreateHook = nullptr;
// Called by Withdraw_Hook with Hook_Id, which Plugin_Stop runs before it frees the hook record. If
// this is null, the hook is only marked unregistered.
void* NewRemoveObjectCreateHook = nullptr;
void* AddKeyHook = nullptr;
void* RemoveKeyHook = nullptr;
void* Set_Scope = nullptr;
void* Set_HUD_Texture = nullptr;
void* AddChatHook = nullptr;
void* AddHostHook = nullptr;
void* AddLoadLevelHook = nullptr;
void* AddGameOverHook = nullptr;
void* AddPlayerJoinHook = nullptr;
void* GetCurrentMusicTrack = nullptr;
void* Set_Info_Texture = nullptr;
void* Clear_Info_Texture = nullptr;
void* Set_Vehicle_Limit = nullptr;
void* Get_Vehicle_Limit = nullptr;
void* Send_Message = nullptr;
void* Send_Message_Player = nullptr;
void* AddVersionHook = nullptr;
void* Set_Wireframe_Mode = nullptr;
void* Load_New_HUD_INI = nullptr;
void* Remove_Weapon = nullptr;
void* Update_PT_Data = nullptr;
void* Change_Radar_Map = nullptr;
void* AddPowerupPurchaseHook = nullptr;
void* AddVehiclePurchaseHook = nullptr;
void* AddCharacterPurchaseHook = nullptr;
void* AddPowerupPurchaseMonHook = nullptr;
void* AddVehiclePurchaseMonHook = nullptr;
void* AddCharacterPurchaseMonHook = nullptr;
void* RemovePowerupPurchaseHook = nullptr;
void* RemoveVehiclePurchaseHook = nullptr;
void* RemoveCharacterPurchaseHook = nullptr;
void* RemovePowerupPurchaseMonHook = nullptr;
void* RemoveVehiclePurchaseMonHook = nullptr;
void* RemoveCharacterPurchaseMonHook = nullptr;
void* Get_Build_Time_Multiplier = nullptr;
void* Set_Currently_Building = nullptr;
void* Is_Currently_Building = nullptr;
void* AddConsoleOutputHook = nullptr;
void* AddCRCHook = nullptr;
void* AddDataHook = nullptr;
void* Set_Reticle_Texture1 = nullptr;
void* Set_Reticle_Texture2 = nullptr;
// Though its name has the New_ prefix that most table entries share, this address is held in a
// variable. Only its row in the lookups array decides where an address goes, never its name.
void* New_Set_Fog_Color = nullptr;
void* Set_Fog_Color_Player = nullptr;
void* New_Set_Fog_Mode = nullptr;
void* Set_Fog_Mode_Player = nullptr;
void* Set_Shader_Number = nullptr;
void* New_Set_Fog_Density = nullptr;
void* Set_Fog_Density_Player = nullptr;
void* New_Change_Time_Remaining = nullptr;
void* New_Change_Time_Limit = nullptr;
void* Display_GDI_Sidebar = nullptr;
void* Display_NOD_Sidebar = nullptr;
void* Display_Security_Dialog = nullptr;
void* AddPlayerLeaveHook = nullptr;
void* GetExplosionObj = nullptr;

namespace {

// Where a looked-up function goes: a byte offset of the command table, or a variable.
struct Lookup {
    // The exported name passed to Module_Function. It is also what the missing-function message
    // box shows for that function.
    const char* Name;
    // Zero and unused where Held is set. The loop chooses the destination by Held, not by this
    // value.
    uint32_t Table_Offset; // 0: held in `Held`
    // Null for a command-table entry. Otherwise it holds the address of one of the variables
    // above, which receives the looked-up address, null included.
    void** Held;
};

// In the order in which they are looked up (and a missing one is reported).
constexpr Lookup lookups[] = {
    {"New_Enable_Stealth", New_Enable_Stealth_Offset, nullptr},
    {"New_Create_Explosion", New_Create_Explosion_Offset, nullptr},
    {"New_Create_Explosion_At_Bone", New_Create_Explosion_At_Bone_Offset, nullptr},
    {"New_Set_Fog_Enable", New_Set_Fog_Enable_Offset, nullptr},
    {"New_Set_Fog_Range", New_Set_Fog_Range_Offset, nullptr},
    {"New_Set_War_Blitz", New_Set_War_Blitz_Offset, nullptr},
    {"New_Fade_Background_Music", New_Fade_Background_Music_Offset, nullptr},
    {"New_Set_Background_Music", New_Set_Background_Music_Offset, nullptr},
    {"New_Stop_Background_Music", New_Stop_Background_Music_Offset, nullptr},
    {"New_Create_Sound", New_Create_Sound_Offset, nullptr},
    {"New_Create_2D_Sound", New_Create_2D_Sound_Offset, nullptr},
    {"New_Create_2D_WAV_Sound", New_Create_2D_WAV_Sound_Offset, nullptr},
    {"New_Create_3D_WAV_Sound_At_Bone", New_Create_3D_WAV_Sound_At_Bone_Offset, nullptr},
    {"New_Create_3D_Sound_At_Bone", New_Create_3D_Sound_At_Bone_Offset, nullptr},
    {"New_Play_Building_Announcement", New_Play_Building_Announcement_Offset, nullptr},
    {"New_Clear_Weapons", New_Clear_Weapons_Offset, nullptr},
    {"New_Enable_Vehicle_Transitions", New_Enable_Vehicle_Transitions_Offset, nullptr},
    {"New_Set_Player_Type", New_Set_Player_Type_Offset, nullptr},
    {"New_Set_Screen_Fade_Color", New_Set_Screen_Fade_Color_Offset, nullptr},
    {"New_Set_Screen_Fade_Opacity", New_Set_Screen_Fade_Opacity_Offset, nullptr},
    {"New_Set_Display_Color", New_Set_Display_Color_Offset, nullptr},
    {"New_Display_Text", New_Display_Text_Offset, nullptr},
    {"New_Display_Float", New_Display_Float_Offset, nullptr},
    {"New_Display_Int", New_Display_Int_Offset, nullptr},
    {"New_Select_Weapon", New_Select_Weapon_Offset, nullptr},
    {"New_Shake_Camera", New_Shake_Camera_Offset, nullptr},
    {"New_Set_Model", New_Set_Model_Offset, nullptr},
    {"New_Enable_Stealth_Player", 0, &New_Enable_Stealth_Player},
    {"New_Set_Fog_Enable_Player", 0, &New_Set_Fog_Enable_Player},
    {"New_Set_Fog_Range_Player", 0, &New_Set_Fog_Range_Player},
    {"New_Set_Background_Music_Player", 0, &New_Set_Background_Music_Player},
    {"New_Fade_Background_Music_Player", 0, &New_Fade_Background_Music_Player},
    {"New_Stop_Background_Music_Player", 0, &New_Stop_Background_Music_Player},
    {"New_Enable_Radar_Player", 0, &New_Enable_Radar_Player},
    {"New_Display_GDI_Player_Terminal_Player", 0, &New_Display_GDI_Player_Terminal_Player},
    {"New_Display_NOD_Player_Terminal_Player", 0, &New_Display_NOD_Player_Terminal_Player},
    {"New_Set_Screen_Fade_Color_Player", 0, &New_Set_Screen_Fade_Color_Player},
    {"New_Set_Screen_Fade_Opacity_Player", 0, &New_Set_Screen_Fade_Opacity_Player},
    {"New_Force_Camera_Look_Player", 0, &New_Force_Camera_Look_Player},
    {"New_Enable_HUD_Player", 0, &New_Enable_HUD_Player},
    {"New_Create_Sound_Player", 0, &New_Create_Sound_Player},
    {"New_Create_2D_Sound_Player", 0, &New_Create_2D_Sound_Player},
    {"New_Create_2D_WAV_Sound_Player", 0, &New_Create_2D_WAV_Sound_Player},
    {"New_Create_3D_WAV_Sound_At_Bone_Player", 0, &New_Create_3D_WAV_Sound_At_Bone_Player},
    {"New_Create_3D_Sound_At_Bone_Player", 0, &New_Create_3D_Sound_At_Bone_Player},
    {"New_Set_Display_Color_Player", 0, &New_Set_Display_Color_Player},
    {"New_Display_Text_Player", 0, &New_Display_Text_Player},
    {"New_Display_Int_Player", 0, &New_Display_Int_Player},
    {"New_Display_Float_Player", 0, &New_Display_Float_Player},
    {"New_Set_Obj_Radar_Blip_Shape", New_Set_Obj_Radar_Blip_Shape_Offset, nullptr},
    {"New_Set_Obj_Radar_Blip_Color", New_Set_Obj_Radar_Blip_Color_Offset, nullptr},
    {"New_Set_Obj_Radar_Blip_Shape_Player", 0, &New_Set_Obj_Radar_Blip_Shape_Player},
    {"New_Set_Obj_Radar_Blip_Color_Player", 0, &New_Set_Obj_Radar_Blip_Color_Player},
    {"NewAddObjectCreateHook", 0, &NewAddObjectCreateHook},
    {"NewRemoveObjectCreateHook", 0, &NewRemoveObjectCreateHook},
    {"AddKeyHook", 0, &AddKeyHook},
    {"RemoveKeyHook", 0, &RemoveKeyHook},
    {"Set_Scope", 0, &Set_Scope},
    {"Set_HUD_Texture", 0, &Set_HUD_Texture},
    {"AddChatHook", 0, &AddChatHook},
    {"AddHostHook", 0, &AddHostHook},
    {"AddLoadLevelHook", 0, &AddLoadLevelHook},
    {"AddGameOverHook", 0, &AddGameOverHook},
    {"AddPlayerJoinHook", 0, &AddPlayerJoinHook},
    {"GetCurrentMusicTrack", 0, &GetCurrentMusicTrack},
    {"Set_Info_Texture", 0, &Set_Info_Texture},
    {"Clear_Info_Texture", 0, &Clear_Info_Texture},
    {"Set_Vehicle_Limit", 0, &Set_Vehicle_Limit},
    {"Get_Vehicle_Limit", 0, &Get_Vehicle_Limit},
    {"Send_Message", 0, &Send_Message},
    {"Send_Message_Player", 0, &Send_Message_Player},
    {"New_Display_Health_Bar", New_Display_Health_Bar_Offset, nullptr},
    {"AddVersionHook", 0, &AddVersionHook},
    {"Set_Wireframe_Mode", 0, &Set_Wireframe_Mode},
    {"New_Disable_All_Collisions", New_Disable_All_Collisions_Offset, nullptr},
    {"New_Disable_Physical_Collisions", New_Disable_Physical_Collisions_Offset, nullptr},
    {"New_Enable_Collisions", New_Enable_Collisions_Offset, nullptr},
    {"Load_New_HUD_INI", 0, &Load_New_HUD_INI},
    {"Remove_Weapon", 0, &Remove_Weapon},
    {"Update_PT_Data", 0, &Update_PT_Data},
    {"Change_Radar_Map", 0, &Change_Radar_Map},
    {"AddPowerupPurchaseHook", 0, &AddPowerupPurchaseHook},
    {"AddVehiclePurchaseHook", 0, &AddVehiclePurchaseHook},
    {"AddCharacterPurchaseHook", 0, &AddCharacterPurchaseHook},
    {"AddPowerupPurchaseMonHook", 0, &AddPowerupPurchaseMonHook},
    {"AddVehiclePurchaseMonHook", 0, &AddVehiclePurchaseMonHook},
    {"AddCharacterPurchaseMonHook", 0, &AddCharacterPurchaseMonHook},
    {"RemovePowerupPurchaseHook", 0, &RemovePowerupPurchaseHook},
    {"RemoveVehiclePurchaseHook", 0, &RemoveVehiclePurchaseHook},
    {"RemoveCharacterPurchaseHook", 0, &RemoveCharacterPurchaseHook},
    {"RemovePowerupPurchaseMonHook", 0, &RemovePowerupPurchaseMonHook},
    {"RemoveVehiclePurchaseMonHook", 0, &RemoveVehiclePurchaseMonHook},
    {"RemoveCharacterPurchaseMonHook", 0, &RemoveCharacterPurchaseMonHook},
    {"Get_Build_Time_Multiplier", 0, &Get_Build_Time_Multiplier},
    {"Set_Currently_Building", 0, &Set_Currently_Building},
    {"Is_Currently_Building", 0, &Is_Currently_Building},
    {"AddConsoleOutputHook", 0, &AddConsoleOutputHook},
    {"AddCRCHook", 0, &AddCRCHook},
    {"AddDataHook", 0, &AddDataHook},
    {"Set_Reticle_Texture1", 0, &Set_Reticle_Texture1},
    {"Set_Reticle_Texture2", 0, &Set_Reticle_Texture2},
    {"New_Set_Fog_Color", 0, &New_Set_Fog_Color},
    {"Set_Fog_Color_Player", 0, &Set_Fog_Color_Player},
    {"New_Set_Fog_Mode", 0, &New_Set_Fog_Mode},
    {"Set_Fog_Mode_Player", 0, &Set_Fog_Mode_Player},
    {"Set_Shader_Number", 0, &Set_Shader_Number},
    {"New_Set_Fog_Density", 0, &New_Set_Fog_Density},
    {"Set_Fog_Density_Player", 0, &Set_Fog_Density_Player},
    {"New_Change_Time_Remaining", 0, &New_Change_Time_Remaining},
    {"New_Change_Time_Limit", 0, &New_Change_Time_Limit},
    {"Display_GDI_Sidebar", 0, &Display_GDI_Sidebar},
    {"Display_NOD_Sidebar", 0, &Display_NOD_Sidebar},
    {"Display_Security_Dialog", 0, &Display_Security_Dialog},
    {"AddPlayerLeaveHook", 0, &AddPlayerLeaveHook},
    {"GetExplosionObj", 0, &GetExplosionObj},
};
// Counts the rows with no Held variable, which are the rows written into the table. It is
// constexpr so that the assertion below checks the count at compile time.
constexpr uint32_t Table_Entries(const Lookup* begin, const Lookup* end) {
    uint32_t count = 0;
    for (; begin != end; ++begin)
        count += begin->Held ? 0 : 1;
    return count;
}
// Adding or removing a row without changing Bhs_Function_Count stops compilation here. The
// header's count of 115 depends on this check.
static_assert(sizeof lookups / sizeof lookups[0] == Bhs_Function_Count, "every lookup listed");
// Moving a row between table and variable must also change Bhs_Table_Entry_Count. The 27 leading
// rows, 2 radar-blip rows, the health bar row and 3 collision rows give 33 table entries. The
// other 82 rows go to variables.
static_assert(Table_Entries(lookups, lookups + Bhs_Function_Count) == Bhs_Table_Entry_Count,
              "the table entries among them");

} // namespace

// Called from Set_Script_Commands only after the table has passed its size 816 and version 174
// check. Each offset is written into that table as given. Calling it again simply rewrites every
// destination from fresh lookups.
void Look_Up_Bhs_Functions(CommandTable* table) {
    for (const Lookup& lookup : lookups) {
        // Each name is resolved in Bhs_Module one at a time, in array order. Missing names are
        // therefore reported in that same order, each with its own box.
        void* function = Module_Function(Bhs_Module, lookup.Name);
        // Modal: the server's thread waits here until the operator dismisses it.
        if (!function)
            Show_Message_Box(Missing_Function_Text, lookup.Name, Missing_Function_Style);
        // A missing function is not skipped. Its null is stored like any address, so the variable
        // or table entry ends up null rather than keeping an earlier value.
        if (lookup.Held) {
            *lookup.Held = function;
        } else {
            // Copies the pointer's bytes with memcpy at the byte offset. Entries are raw bytes
            // inside CommandTable, so no aligned pointer field is needed, and the server's
            // existing value at that offset is overwritten.
            Set_Command_Entry(table, lookup.Table_Offset, function);
        }
    }
}
