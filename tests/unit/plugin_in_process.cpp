// The plugin scenarios on the plugin's own code, linked into this test program.
#include "tests/plugin/plugin_scenarios.h"

std::unique_ptr<harness::PluginUnderTest> Make_Plugin_Under_Test() {
    return harness::In_Process_Source();
}
