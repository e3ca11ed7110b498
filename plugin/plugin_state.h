// The plugin-wide references, each a process-wide variable written by one owner and read
// everywhere else. (The command table, the plugin host's records, the settings record and
// the request-destroy callback live beside the code that reads them.)
#pragma once

#include "host/ssgm.h"

#include <cstdint>

extern void* Bhs_Module;              // written by SSGM_Plugin_Load: bhs.dll's module
extern ObjectCreateHook* Hook_Record; // written by plugin start
extern int32_t Hook_Id;               // written by plugin start
// Whether bhs.dll took Hook_Record (Hook_Id is then its id); written by start and unload.
extern bool Hook_Registered;
