// Windows: the scenarios run only on the DLL, whose message boxes reach the recorder
// through its import of MessageBoxA; the plugin's code of this program shows none.
#include "tests/plugin/plugin_scenarios.h"

void Show_Message_Boxes_To_Recorder(bool) {}
