// The plugin scenarios on the real Tarnwick.dll, loaded as tarnwick-sim loads it (the
// stand-in's PE loader in a Linux process, LoadLibraryA in a Windows program under wine)
// and reached only through its exports and, to look at its state, the symbols its linker
// left in the file.
#include "host/calling.h"
#include "sim/dll_library.h"
#include "sim/plugin_source.h"
#include "standin/allocator.h"
#include "tests/binary/loaded_dll.h"
#include "tests/plugin/plugin_under_test.h"

#include <cstring>

namespace {

// The hook callback's symbol in the image (mingw prefixes an underscore to the mangled
// name of `void Watch_New_Object(void*, ServerObjectData*)`).
constexpr char Watch_New_Object_Symbol[] = "__Z16Watch_New_ObjectPvP16ServerObjectData";

class DllPlugin : public PluginUnderTest {
  public:
    ~DllPlugin() override { Unload(); }

    bool Load(std::string& error) override {
        const std::string path = sim::Default_Dll_Path();
        {
            // What the attach handler's binding run allocates stays for the process.
            standin::KeptAllocations keep;
            library_ = sim::Open_Library(path, error);
        }
        if (!library_)
            return false;
        if (!Record_Message_Boxes_Of(library_)) {
            error = path + ": its message boxes cannot be recorded";
            Unload();
            return false;
        }
        exports_.Check_Version = Export<decltype(exports_.Check_Version)>("SSGM_Check_Version");
        exports_.Plugin_Load = Export<decltype(exports_.Plugin_Load)>("SSGM_Plugin_Load");
        exports_.Plugin_Unload = Export<decltype(exports_.Plugin_Unload)>("SSGM_Plugin_Unload");
        exports_.Set_Script_Commands =
            Export<decltype(exports_.Set_Script_Commands)>("Set_Script_Commands");
        exports_.Set_Request_Destroy_Func =
            Export<decltype(exports_.Set_Request_Destroy_Func)>("Set_Request_Destroy_Func");
        exports_.Create_Script = Export<decltype(exports_.Create_Script)>("Create_Script");
        return true;
    }

    void Unload() override {
        if (library_)
            sim::Close_Library(library_);
        library_ = nullptr;
        exports_ = PluginExports{};
    }

    const CommandTable* Referenced_Table() const override {
        return Symbol<const CommandTable*>("_Command_Table");
    }
    int32_t Exe_Kind() const override { return Symbol<int32_t>("_ExeKind"); }
    const void* Hook_Callback() const override {
        return Loaded_Dll_Symbol(library_, Watch_New_Object_Symbol);
    }

  private:
    template <class Fn> Fn Export(const char* name) const {
        return Bit_Cast<Fn>(sim::Library_Export(library_, name));
    }
    // The value of one of the DLL's variables; a zero value where it has none.
    template <class T> T Symbol(const char* name) const {
        T value{};
        if (const void* at = Loaded_Dll_Symbol(library_, name))
            std::memcpy(&value, at, sizeof value);
        return value;
    }

    void* library_ = nullptr;
};

} // namespace

std::unique_ptr<PluginUnderTest> Make_Plugin_Under_Test() {
    return std::make_unique<DllPlugin>();
}
