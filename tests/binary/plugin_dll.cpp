// The plugin scenarios on the real Tarnwick.dll, loaded as tarnwick-sim loads it (the
// PE loader in a Linux process, LoadLibraryA in a Windows program under wine) and reached
// only through its exports and, to look at its state, the symbols its linker left in the
// file. Its message boxes go to the stand-in's recorder on Windows too.
#include "tests/plugin/plugin_scenarios.h"

std::unique_ptr<harness::PluginUnderTest> Make_Plugin_Under_Test() {
    return harness::Dll_Source(harness::Default_Dll_Path(), harness::DllMessageBoxes::Recorded);
}
