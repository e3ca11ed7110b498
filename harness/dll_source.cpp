// The real Tarnwick.dll as a source of the plugin: loaded, its exports looked up by name,
// its state read through the symbols its linker left in the file, and unloaded, the
// platform's way (dll_library_posix.cpp, dll_library_win32.cpp).
#include "harness/dll_library.h"
#include "harness/plugin_source.h"

#include "host/calling.h"
#include "standin/allocator.h"

#include <cstring>

namespace harness {
namespace {

// The hook callback's symbol in the image (mingw prefixes an underscore to the mangled
// name of `void Watch_New_Object(void*, ServerObjectData*)`).
constexpr char Watch_New_Object_Symbol[] = "__Z16Watch_New_ObjectPvP16ServerObjectData";

class DllSource : public PluginUnderTest {
  public:
    DllSource(std::string path, DllMessageBoxes boxes) : path_(std::move(path)), boxes_(boxes) {}
    ~DllSource() override { Unload(); }

    bool Load(std::string& error) override {
        {
            // What the attach handler's binding run allocates stays for the process.
            standin::KeptAllocations keep;
            library_ = Open_Library(path_, error);
        }
        if (!library_) {
            if (error.find(path_) == std::string::npos)
                error = path_ + ": " + error;
            return false;
        }
        if (boxes_ == DllMessageBoxes::Recorded && !Record_Message_Boxes_Of(library_)) {
            error = path_ + ": its message boxes cannot be recorded";
            Unload();
            return false;
        }
        const std::string missing =
            Fill_Exports([this](const char* name) { return Library_Export(library_, name); });
        if (!missing.empty()) {
            error = path_ + ": does not export " + missing;
            Unload();
            return false;
        }
        return true;
    }

    void Unload() override {
        if (library_)
            Close_Library(library_);
        library_ = nullptr;
        exports_ = PluginExports{};
    }

    std::string Description() const override { return path_; }

    const CommandTable* Referenced_Table() const override {
        return Symbol<const CommandTable*>("_Command_Table");
    }
    int32_t Exe_Kind() const override { return Symbol<int32_t>("_ExeKind"); }
    const void* Hook_Callback() const override {
        return Library_Symbol(library_, Watch_New_Object_Symbol);
    }

  private:
    // The value of one of the DLL's variables; a zero value where it has none.
    template <class T> T Symbol(const char* name) const {
        T value{};
        if (const void* at = Library_Symbol(library_, name))
            std::memcpy(&value, at, sizeof value);
        return value;
    }

    std::string path_;
    DllMessageBoxes boxes_;
    void* library_ = nullptr;
};

} // namespace

std::unique_ptr<PluginUnderTest> Dll_Source(const std::string& path, DllMessageBoxes boxes) {
    return std::make_unique<DllSource>(path, boxes);
}

} // namespace harness
