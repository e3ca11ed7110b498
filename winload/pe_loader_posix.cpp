// The PE32 loader. Every offset and size read from the file is checked against the file
// (while reading) or the mapped image (while loading) before it is used, so a damaged
// file gives an error, never a fault. The tables are read as pe_image.h reads them,
// trusting no count, RVA or name of the file; what only loading does (relocations, the
// import address table, TLS) is held to the mapped image in the same way.
#include "winload/pe_loader.h"

#include "winload/thread_environment.h"
#include "winload/windows_api.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace winload {

using namespace pe;

namespace {

constexpr uint16_t Relocation_Absolute = 0;
constexpr uint16_t Relocation_High_Low = 3;

constexpr uint32_t No_Tls_Index = 64;
constexpr uint32_t Dll_Process_Detach = 0;
constexpr uint32_t Dll_Process_Attach = 1;

// A refused import list names this many imports and counts the rest; no TLS template the
// loader takes asks for more zero-filled bytes than this.
constexpr size_t Max_Listed_Imports = 32;
constexpr uint32_t Max_Tls_Zero_Fill = 16u << 20;

using Entry_Fn = int(__attribute__((stdcall)) *)(void* module, uint32_t reason, void* reserved);

Entry_Fn Bit_Cast_Entry(uint32_t address) {
    const uintptr_t wide = address;
    Entry_Fn entry;
    static_assert(sizeof entry == sizeof wide, "code addresses are 32 bits");
    std::memcpy(&entry, &wide, sizeof entry);
    return entry;
}

} // namespace

struct PeModule {
    std::string Name;
    unsigned char* Base = nullptr;
    uint32_t Size = 0;
    Headers Header;
    ExportTable Exports;             // checked at load
    std::vector<unsigned char> File; // kept for the COFF symbol table
    Entry_Fn Entry = nullptr;
    std::vector<Entry_Fn> Tls_Callbacks;
    unsigned char* Tls_Block = nullptr;
    uint32_t Tls_Index = No_Tls_Index;

    ImageView View() const { return ImageView{Bytes{Base, Size}, nullptr}; }
    // The RVA of an address the image holds (a relocated pointer), false for any other.
    bool Rva_Of(uint32_t address, uint32_t& rva) const {
        const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Base));
        if (address < base || address - base >= Size)
            return false;
        rva = address - base;
        return true;
    }
};

namespace {

std::vector<PeModule*> loaded;

std::string Base_Name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Unmap(PeModule* m) {
    if (m->Tls_Index != No_Tls_Index)
        Release_Static_Tls(m->Tls_Index);
    std::free(m->Tls_Block);
    if (m->Base)
        munmap(m->Base, m->Size);
    delete m;
}

bool Map_Image(PeModule& m, std::string& error) {
    const Headers& h = m.Header;
    void* base = mmap(nullptr, h.Image_Size, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return Fail(error, "cannot map " + std::to_string(h.Image_Size) + " bytes");
    m.Base = static_cast<unsigned char*>(base);
    m.Size = h.Image_Size;
    if (h.Headers_Size)
        std::memcpy(m.Base, m.File.data(), h.Headers_Size);
    for (const SectionHeader& s : h.Sections) {
        // The part of a section past its raw data is zero-filled (uninitialised data);
        // the fresh mapping is zero already.
        if (const uint32_t copied = s.Copied())
            std::memcpy(m.Base + s.Virtual_Address, m.File.data() + s.Raw_Pointer, copied);
    }
    return true;
}

bool Apply_Relocations(PeModule& m, std::string& error) {
    const uint32_t delta =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m.Base)) - m.Header.Image_Base;
    const DataDirectory dir = m.Header.Directories[Directory_Relocation];
    const Bytes image{m.Base, m.Size};
    if (!image.Has(dir.Rva, dir.Size))
        return Fail(error, "relocation table lies outside the image");
    // The table lies inside the image, so none of these sums passes 32 bits; every block
    // takes at least its own header, so the blocks are at most Size / 8.
    const uint64_t table_end = uint64_t(dir.Rva) + dir.Size;
    for (uint64_t at = dir.Rva; at + 8 <= table_end;) {
        uint32_t page = 0, block_size = 0;
        image.Read(at, page);
        image.Read(at + 4, block_size);
        if (block_size < 8 || block_size > table_end - at)
            return Fail(error, "malformed relocation block at RVA " + Hex(at));
        for (uint64_t e = at + 8; e + 2 <= at + block_size; e += 2) {
            uint16_t entry = 0;
            image.Read(e, entry);
            const uint16_t type = entry >> 12;
            const uint64_t target = uint64_t(page) + (entry & 0x0fff);
            if (type == Relocation_Absolute)
                continue;
            if (type != Relocation_High_Low)
                return Fail(error, "unsupported relocation type " + std::to_string(type));
            uint32_t value = 0;
            if (!image.Read(target, value))
                return Fail(error, "relocation target " + Hex(target) + " lies outside the image");
            value += delta;
            std::memcpy(m.Base + target, &value, sizeof value);
        }
        at += block_size;
    }
    return true;
}

// The export directory, checked once: its counts fit their tables and every name is
// whole. Lookups then walk no further than these counts.
bool Check_Exports(PeModule& m, std::string& error) {
    return Read_Export_Table(m.View(), m.Header.Directories[Directory_Export], m.Exports, error) &&
           Read_Export_Names(m.View(), m.Exports, nullptr, error);
}

bool Resolve_Imports(PeModule& m, std::string& error) {
    // The imports no shim serves: each named once, the first few listed and the
    // rest counted, so a file that repeats one import endlessly costs no memory for it.
    std::set<std::string> missing;
    std::vector<std::string> listed;
    size_t unlisted = 0;
    const Bytes image{m.Base, m.Size};
    bool slots_fit = true;
    const bool walked =
        Walk_Imports(m.View(), m.Header.Directories[Directory_Import], error,
                     [&](const std::string& dll, const std::string& function, uint64_t slot) {
                         const void* address = nullptr;
                         if (function[0] != '#')
                             address = Windows_Import(dll.c_str(), function.c_str());
                         if (!address) {
                             std::string name = dll + "!" + function;
                             if (missing.count(name))
                                 return;
                             if (listed.size() == Max_Listed_Imports) {
                                 ++unlisted;
                                 return;
                             }
                             missing.insert(name);
                             listed.push_back(std::move(name));
                             return;
                         }
                         if (!image.Has(slot, 4)) {
                             slots_fit = false;
                             return;
                         }
                         std::memcpy(m.Base + slot, &address, sizeof address);
                     });
    if (!walked)
        return false;
    if (!slots_fit)
        return Fail(error, "import address table lies outside the image");
    if (!listed.empty()) {
        std::string list;
        for (const std::string& name : listed)
            list += (list.empty() ? "" : ", ") + name;
        if (unlisted)
            list += " and " + std::to_string(unlisted) + " more";
        return Fail(error, "the stand-in serves none of these imports: " + list);
    }
    return true;
}

// The TLS directory: the module's static TLS block (a copy of its template, for the one
// thread that calls it) at an index of the thread's TLS array, and its callbacks
// (addresses, already relocated), ending at null.
bool Set_Up_Tls(PeModule& m, std::string& error) {
    const DataDirectory dir = m.Header.Directories[Directory_Tls];
    if (dir.Rva == 0)
        return true;
    const Bytes image{m.Base, m.Size};
    const uint64_t at = dir.Rva;
    uint32_t start = 0, end = 0, index_address = 0, callbacks = 0, zero_fill = 0;
    if (!image.Read(at, start) || !image.Read(at + 4, end) || !image.Read(at + 8, index_address) ||
        !image.Read(at + 12, callbacks) || !image.Read(at + 16, zero_fill))
        return Fail(error, "truncated TLS directory");
    uint32_t start_rva = 0, index_rva = 0, callbacks_rva = 0;
    if (end < start ||
        (start && (!m.Rva_Of(start, start_rva) || !image.Has(start_rva, end - start))) ||
        (index_address && (!m.Rva_Of(index_address, index_rva) || !image.Has(index_rva, 4))) ||
        (callbacks && !m.Rva_Of(callbacks, callbacks_rva)) || zero_fill > Max_Tls_Zero_Fill)
        return Fail(error, "TLS directory points outside the image");
    if (index_address) {
        const uint32_t size = end - start + zero_fill;
        m.Tls_Block = static_cast<unsigned char*>(std::calloc(1, size ? size : 1));
        if (!m.Tls_Block)
            return Fail(error, "cannot allocate a TLS block of " + std::to_string(size) + " bytes");
        if (start)
            std::memcpy(m.Tls_Block, m.Base + start_rva, end - start);
        m.Tls_Index = Allocate_Static_Tls(m.Tls_Block);
        if (m.Tls_Index == No_Tls_Index)
            return Fail(error, "no static TLS index left");
        std::memcpy(m.Base + index_rva, &m.Tls_Index, sizeof m.Tls_Index);
    }
    // The list ends at null or, failing that, at the end of the image.
    for (uint64_t entry = callbacks_rva; callbacks;) {
        uint32_t callback = 0, callback_rva = 0;
        if (!image.Read(entry, callback))
            return Fail(error, "TLS callback list lies outside the image");
        if (!callback)
            break;
        if (!m.Rva_Of(callback, callback_rva))
            return Fail(error, "TLS callback lies outside the image");
        m.Tls_Callbacks.push_back(Bit_Cast_Entry(callback));
        entry += 4;
    }
    return true;
}

void Notify(PeModule& m, uint32_t reason, bool& entry_result) {
    for (Entry_Fn callback : m.Tls_Callbacks)
        callback(m.Base, reason, nullptr);
    entry_result = m.Entry ? m.Entry(m.Base, reason, nullptr) != 0 : true;
}

// The address of the export at `index` of the function table, or null for none.
void* Export_At(const PeModule* m, uint32_t index) {
    const ExportTable& t = m->Exports;
    uint32_t rva = 0;
    if (index >= t.Function_Count ||
        !m->View().Read(uint64_t(t.Functions) + uint64_t(index) * 4, rva) || rva == 0 ||
        rva >= m->Size)
        return nullptr;
    return m->Base + rva;
}

} // namespace

PeModule* Load_Pe_Module(const std::string& path, std::string& error) {
    Ensure_Thread_Environment();
    auto* m = new PeModule;
    m->Name = Base_Name(path);
    if (!Read_File_Bytes(path, m->File, error)) {
        delete m;
        return nullptr;
    }
    const Bytes file{m->File.data(), m->File.size()};
    if (!Parse_Headers(file, m->Header, error) || !Map_Image(*m, error) ||
        !Apply_Relocations(*m, error) || !Check_Exports(*m, error) || !Resolve_Imports(*m, error) ||
        !Set_Up_Tls(*m, error)) {
        error = path + ": " + error;
        Unmap(m);
        return nullptr;
    }
    if (m->Header.Entry_Point)
        m->Entry = Bit_Cast_Entry(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m->Base)) +
                                  m->Header.Entry_Point);
    // Listed before the entry point runs: the DLL may ask for its own handle then.
    loaded.push_back(m);
    bool attached = false;
    Notify(*m, Dll_Process_Attach, attached);
    if (!attached) {
        error = path + ": the entry point refused to attach";
        Unload_Pe_Module(m);
        return nullptr;
    }
    return m;
}

void Unload_Pe_Module(PeModule* m, Before_Unmap_Fn before_unmap, void* context) {
    if (!m)
        return;
    bool ignored = false;
    Notify(*m, Dll_Process_Detach, ignored);
    Windows_Module_Unloaded(m->Base, m->Base + m->Size);
    if (before_unmap)
        before_unmap(m, context);
    loaded.erase(std::remove(loaded.begin(), loaded.end(), m), loaded.end());
    Unmap(m);
}

void* Pe_Module_Export_Ordinal(const PeModule* m, uint32_t ordinal) {
    if (!m || ordinal < m->Exports.Ordinal_Base)
        return nullptr;
    return Export_At(m, ordinal - m->Exports.Ordinal_Base);
}

void* Pe_Module_Export(const PeModule* m, const char* name) {
    if (!m || !name)
        return nullptr;
    // The counts were checked at load; the image is read again, with bounds, because the
    // DLL's code may have written over it since.
    const ExportTable& t = m->Exports;
    const ImageView view = m->View();
    const size_t length = std::strlen(name);
    for (uint32_t i = 0; i < t.Name_Count; ++i) {
        uint32_t name_rva = 0;
        uint16_t index = 0;
        if (!view.Read(uint64_t(t.Names) + uint64_t(i) * 4, name_rva))
            return nullptr;
        if (!view.Name_Is(name_rva, name, length))
            continue;
        if (!view.Read(uint64_t(t.Name_Ordinals) + uint64_t(i) * 2, index))
            return nullptr;
        return Export_At(m, index);
    }
    return nullptr;
}

void* Pe_Module_Symbol(const PeModule* m, const char* name) {
    uint32_t rva = 0;
    if (!m || !Coff_Symbol_Rva(Bytes{m->File.data(), m->File.size()}, m->Header, name, rva))
        return nullptr;
    return m->Base + rva;
}

void* Pe_Module_Handle(const PeModule* m) {
    return m ? m->Base : nullptr;
}

const std::string& Pe_Module_Name(const PeModule* m) {
    return m->Name;
}

uint32_t Pe_Module_Size(const PeModule* m) {
    return m ? m->Size : 0;
}

PeModule* Pe_Module_From_Handle(const void* handle) {
    for (PeModule* m : loaded)
        if (m->Base == handle)
            return m;
    return nullptr;
}

PeModule* Pe_Module_Named(const char* name) {
    if (!name)
        return nullptr;
    const std::string wanted = Base_Name(name);
    for (PeModule* m : loaded)
        if (strcasecmp(m->Name.c_str(), wanted.c_str()) == 0)
            return m;
    return nullptr;
}

PeModule* Pe_Module_Containing(const void* address) {
    const auto* a = static_cast<const unsigned char*>(address);
    for (PeModule* m : loaded)
        if (a >= m->Base && a < m->Base + m->Size)
            return m;
    return nullptr;
}

} // namespace winload
