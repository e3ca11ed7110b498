// Linux: the plugin's own code shows its message boxes through the platform's handler.
#include "platform/message_box_posix.h"
#include "standin/message_boxes.h"
#include "tests/plugin/plugin_scenarios.h"

void Show_Message_Boxes_To_Recorder(bool on) {
    Set_Message_Box_Handler(on ? &standin::Record_Message_Box : nullptr);
}
