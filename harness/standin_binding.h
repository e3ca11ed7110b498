// The plugin's own code, linked into this program, bound to the stand-in as a server
// process binds the plugin: its entries of the server executable (engine/host_addresses.h)
// against the stand-in's server image, and the command table and request-destroy function
// it holds set to the stand-in's.
#pragma once

namespace harness {

// Plants an image of build 0, binds the plugin against it as a server process would, and
// hands the plugin the stand-in's command table and request-destroy function. False where
// the image cannot be planted.
bool Install_Host_Routines();
// Runs the plugin's binding against whatever image is planted. The vector tables a
// binding run makes are kept by the plugin for the life of the process; the allocator is
// told so, and counts them apart from the blocks the plugin should give back.
void Bind_Host();
// Sets every entry back to null and the build to not recognised, the state of a process
// before binding.
void Clear_Host_Routines();

} // namespace harness
