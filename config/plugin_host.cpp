/*
 * Defines the two host pointers, each null until SSGM_Plugin_Load stores the host's values.
 */
#include "config/plugin_host.h"

PluginHostSettings* Host_Settings = nullptr;
PluginHostContext* Host_Context = nullptr;
