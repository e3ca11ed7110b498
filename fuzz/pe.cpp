// Any file, as a DLL: the PE reader (headers, exports, imports) and, where the file runs
// nothing of its own when loaded, the PE loader (mapping, relocations, imports, exports).
//
// What must hold: nothing is read or written outside the file or the image (the
// sanitizers); every refusal gives its reason; what the reader gives is text without
// NULs, library names no longer than a file name, no more exports or imports than the
// image has words for; a loaded module looks up every export the reader listed and
// unloads cleanly. A file that takes long to be refused is a finding by libFuzzer's
// timeout. The reader reads the file and the loader the mapped image, so the loader may
// take a file the reader refuses: a directory in the part of a section that only the
// mapping fills (with zeros) is truncated in the file.
#include "fuzz/fuzz_support.h"
#include "winload/pe_image.h"
#include "winload/pe_loader.h"

#include <string>

namespace {

constexpr char File_Name[] = "fuzz.dll";
// Larger images are read, not loaded: mapping them only costs the fuzzer time.
constexpr uint32_t Most_Loaded = 16u << 20;

// The loader runs a file's entry point and TLS callbacks: machine code of the input,
// which would prove nothing. Only files without either are loaded.
bool Runs_Nothing(const std::string& bytes, uint32_t& image_size) {
    using namespace winload::pe;
    const Bytes file{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    Headers h;
    std::string ignored;
    if (!Parse_Headers(file, h, ignored))
        return true; // refused before anything runs
    image_size = h.Image_Size;
    return h.Entry_Point == 0 && h.Directories[Directory_Tls].Rva == 0 &&
           h.Directories[Directory_Tls].Size == 0;
}

void Check_Text(const std::string& text, const std::string& what) {
    fuzz::Check(text.find('\0') == std::string::npos, what + " holds a NUL");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ServerDirectory::Enter();
    const std::string bytes = fuzz::Bytes(data, size);
    fuzz::Write_File(File_Name, bytes);

    winload::PeImageInfo info;
    std::string error;
    const bool read = winload::Read_Pe_Image(File_Name, info, error);
    if (read) {
        // Each export and each import takes at least a word of its own table in the image:
        // a longer list was walked over tables that repeat (shared or claimed beyond the
        // image), which is how a small file makes a walk of gigabytes.
        fuzz::Check(info.Exports.size() <= info.Image_Size / 4,
                    "more exports than the image has room for: " +
                        std::to_string(info.Exports.size()));
        fuzz::Check(info.Imports.size() <= info.Image_Size / 4,
                    "more imports than the image has room for: " +
                        std::to_string(info.Imports.size()));
        for (const std::string& name : info.Exports)
            Check_Text(name, "an export name");
        for (const winload::PeImport& import : info.Imports) {
            Check_Text(import.Dll, "an import's library name");
            Check_Text(import.Function, "an import's name");
            fuzz::Check(import.Dll.size() <= winload::pe::Max_Library_Name,
                        "a library name longer than a file name was accepted");
        }
    } else {
        fuzz::Check(!error.empty(), "a refusal without a reason");
    }

    uint32_t image_size = 0;
    if (Runs_Nothing(bytes, image_size) && image_size <= Most_Loaded) {
        std::string load_error;
        winload::PeModule* module = winload::Load_Pe_Module(File_Name, load_error);
        if (module) {
            for (const std::string& name : info.Exports)
                winload::Pe_Module_Export(module, name.c_str());
            winload::Unload_Pe_Module(module);
        } else {
            fuzz::Check(!load_error.empty(), "a load refused without a reason");
        }
    }
    fuzz::ServerDirectory::Clear();
    return 0;
}
