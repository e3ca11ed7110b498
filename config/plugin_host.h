// What the plugin host handed over at load (SSGM_Plugin_Load writes both): its settings,
// which the log writer reads at every line, and its context, which names the section of
// the settings file that overrides "General". Null until then.
#pragma once

#include "host/ssgm.h"

extern PluginHostSettings* Host_Settings;
extern PluginHostContext* Host_Context;
