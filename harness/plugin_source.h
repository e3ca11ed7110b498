// Where the plugin comes from: a library loaded as the server's process loads it, behind
// the table of its exports (plugin_exports.h). Two sources: the real Tarnwick.dll, loaded
// by the Linux PE loader or by Windows itself (LoadLibraryA), and the plugin's own code
// linked into the program. The simulator plays matches on any source; the plugin scenarios
// run on each, and look at the little of the plugin's state they check.
#pragma once

#include "harness/plugin_exports.h"
#include "host/command_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace harness {

class PluginSource {
  public:
    virtual ~PluginSource() = default;

    // Loads the library as the server's process does: its static registration, then its
    // attach handler (DllMain with the process-attach reason), which binds against the
    // server image already planted. Fills the table; false, with the reason, when the
    // library cannot be loaded or lacks an export the server calls.
    virtual bool Load(std::string& error) = 0;
    // Unloads the library (DllMain with the process-detach reason, then its exit code);
    // its plugin-wide state is gone with it.
    virtual void Unload() = 0;
    // What the simulator's timeline names as the plugin, e.g. the DLL's path.
    virtual std::string Description() const = 0;

    const PluginExports& Exports() const { return exports_; }

  protected:
    // Fills the table from a library's exports, looked up by name. Returns the missing
    // names among the functions the server calls (all but DllMain, which the loader
    // calls), joined by ", "; empty when every one is there.
    std::string Fill_Exports(const std::function<void*(const char* name)>& address_of);

    PluginExports exports_;
};

// A source that also shows what the plugin scenarios look at of the loaded plugin's state.
class PluginUnderTest : public PluginSource {
  public:
    // The command table the plugin refers to.
    virtual const CommandTable* Referenced_Table() const = 0;
    // The recognised server build.
    virtual int32_t Exe_Kind() const = 0;
    // The address of the hook callback, as a hook record must hold it.
    virtual const void* Hook_Callback() const = 0;
};

// Where the loaded DLL's message boxes go. A Linux process has no screen: there they always
// go to the stand-in's recorder (standin/message_boxes.h). On Windows the system shows
// them, unless they are recorded too: the DLL's import of MessageBoxA is then pointed at the
// recorder, and a DLL whose import cannot be is not loaded.
enum class DllMessageBoxes { Platform, Recorded };

// The real Tarnwick.dll at `path`, loaded the platform's way (Linux: the PE loader of
// winload/; Windows: LoadLibraryA and GetProcAddress; dll_library.h). Its state is read
// through the symbols its linker left in the file.
std::unique_ptr<PluginUnderTest> Dll_Source(const std::string& path,
                                            DllMessageBoxes boxes = DllMessageBoxes::Platform);

// The DLL loaded when none is given: on Linux the win32 build's, on Windows the one next
// to the program.
std::string Default_Dll_Path();

// The plugin's own code, linked into this program (the harness's tests, the simulator's
// tests): matches run in a fraction of the time the DLL takes under the loader, and every
// line of the plugin is visible to the sanitizers. Its load starts from the state of a
// fresh process, nothing bound, and runs the attach handler's work.
std::unique_ptr<PluginUnderTest> In_Process_Source();

} // namespace harness
