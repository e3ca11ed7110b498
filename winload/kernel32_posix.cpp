// KERNEL32 as far as a loaded DLL uses it: memory queries, errors, thread-local storage
// and critical sections, modules (those this loader loaded, and this process's own), files,
// the local time and code-page conversions.
#include "winload/kernel32.h"
#include "winload/pe_loader.h"
#include "winload/shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace winload {

namespace {

// Win32 error codes, stored into last_error by the functions below.
constexpr DWORD Error_File_Not_Found = 2;
constexpr DWORD Error_Access_Denied = 5;
constexpr DWORD Error_File_Exists = 80;
constexpr DWORD Error_Mod_Not_Found = 126;
constexpr DWORD Error_Proc_Not_Found = 127;
constexpr DWORD Error_Partial_Copy = 299;

// Kept per thread, as Windows keeps its last error; its address also serves as the thread's id.
thread_local DWORD last_error = 0;
// Grows with every DisableThreadLibraryCalls call until Clear_Thread_Calls_Disabled empties it.
std::vector<const void*> disabled_thread_calls;

// ---------------------------------------------------------------------------------------
// Memory

// Readable without a fault: the kernel copies the bytes into a pipe and reports EFAULT
// instead of faulting. (process_vm_readv would be the direct way, but qemu-user lacks it.)
bool Readable(const void* address, size_t size) {
    // The pipe is non-blocking, so neither the write nor the draining read can hang; each chunk is
    // drained before the next is written, so the pipe always has room for up to 4096 bytes, e.g.
    // 10000 bytes go as 4096, 4096 and 1808.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    bool readable = true;
    const auto* p = static_cast<const unsigned char*>(address);
    while (size > 0 && readable) {
        const size_t chunk = size < 4096 ? size : 4096;
        // A short write or -1 (EFAULT on an unreadable address) stops the loop with the range
        // reported unreadable; a failing pipe2 also reports it unreadable.
        readable = write(ends[1], p, chunk) == static_cast<ssize_t>(chunk);
        char sink[4096];
        // Ends when the empty non-blocking pipe makes read return -1.
        while (read(ends[0], sink, sizeof sink) > 0) {
        }
        p += chunk;
        size -= chunk;
    }
    close(ends[0]);
    close(ends[1]);
    return readable;
}

// Only a 32-bit build has four-byte pointers, which the 28-byte size below requires; the field
// order is that of the Win32 structure.
struct MemoryBasicInformation {
    void* Base_Address;
    void* Allocation_Base;
    DWORD Allocation_Protect;
    uint32_t Region_Size;
    DWORD State;
    DWORD Protect;
    DWORD Type;
};
static_assert(sizeof(MemoryBasicInformation) == 28, "MEMORY_BASIC_INFORMATION of Win32");

constexpr DWORD Mem_Commit = 0x1000;
constexpr DWORD Mem_Free = 0x10000;
constexpr DWORD Mem_Private = 0x20000;
constexpr DWORD Page_No_Access = 0x01;
constexpr DWORD Page_Execute_Read_Write = 0x40;
constexpr uintptr_t Page_Size = 4096;

// One page at a time: a readable page is reported committed and fully accessible (the
// loaded image is mapped read-write-execute), any other page free.
WINAPI_IMPL uint32_t Virtual_Query(const void* address, MemoryBasicInformation* info,
                                   uint32_t length) {
    // Answers 0 bytes written when there is no room for the whole structure.
    if (!info || length < sizeof *info) {
        last_error = 24; // ERROR_BAD_LENGTH
        return 0;
    }
    // Rounds down to the page start, e.g. 0x12345 becomes 0x12000; only that page's first byte is
    // then probed.
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(Page_Size - 1));
    const bool readable = Readable(page, 1);
    *info = MemoryBasicInformation{page,
                                   readable ? page : nullptr,
                                   readable ? Page_Execute_Read_Write : 0,
                                   Page_Size,
                                   readable ? Mem_Commit : Mem_Free,
                                   readable ? Page_Execute_Read_Write : Page_No_Access,
                                   readable ? Mem_Private : 0};
    // The number of bytes filled in, 28, is the success answer.
    return sizeof *info;
}

// The loaded image is writable and executable already; only the answer is kept right.
WINAPI_IMPL BOOL Virtual_Protect(void*, uint32_t, DWORD, DWORD* old_protect) {
    // Changes nothing; the caller always learns the previous protection was read-write-execute.
    if (old_protect)
        *old_protect = Page_Execute_Read_Write;
    return 1;
}

WINAPI_IMPL void* Get_Current_Process() {
    // The pseudo-handle -1; Read_Process_Memory ignores its process argument, so this value is
    // never looked at.
    return reinterpret_cast<void*>(static_cast<intptr_t>(-1));
}

WINAPI_IMPL BOOL Read_Process_Memory(void*, const void* from, void* to, uint32_t size,
                                     uint32_t* copied) {
    if (copied)
        *copied = 0;
    // The whole range is probed before copying, so on failure nothing is copied and *copied stays
    // 0.
    if (!Readable(from, size)) {
        last_error = Error_Partial_Copy;
        return 0;
    }
    std::memcpy(to, from, size);
    if (copied)
        *copied = size;
    return 1;
}

WINAPI_IMPL BOOL Is_Bad_Read_Ptr(const void* address, uint32_t size) {
    // A zero size probes nothing and so counts as readable, giving 0 (not bad).
    return !Readable(address, size);
}

// ---------------------------------------------------------------------------------------
// Errors, threads, synchronisation

WINAPI_IMPL DWORD Get_Last_Error() {
    return last_error;
}

WINAPI_IMPL void Set_Last_Error(DWORD error) {
    last_error = error;
}

WINAPI_IMPL void Sleep_Ms(DWORD milliseconds) {
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

WINAPI_IMPL DWORD Get_Current_Thread_Id() {
    // Each thread has its own last_error, so its address differs between live threads; it is cut
    // to 32 bits.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(&last_error));
}

WINAPI_IMPL BOOL Disable_Thread_Library_Calls(void* module) {
    // Only recorded, for tests to read through Thread_Calls_Disabled; no calls are suppressed.
    disabled_thread_calls.push_back(module);
    return 1;
}

// A CRITICAL_SECTION is 24 bytes the caller owns; its first word holds the recursive
// mutex that stands for it.
struct CriticalSection {
    // Owns the heap mutex from Initialize until Delete; Unused pads the struct to the caller's 24
    // bytes.
    pthread_mutex_t* Mutex;
    uint32_t Unused[5];
};
static_assert(sizeof(CriticalSection) == 24, "CRITICAL_SECTION of Win32");

WINAPI_IMPL void Initialize_Critical_Section(CriticalSection* section) {
    auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so the thread that holds the section can enter it again, as Windows allows.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    *section = CriticalSection{mutex, {}};
}

WINAPI_IMPL void Delete_Critical_Section(CriticalSection* section) {
    if (section->Mutex) {
        pthread_mutex_destroy(section->Mutex);
        std::free(section->Mutex);
        // Nulled so a second delete, or entering or leaving a deleted section, does nothing.
        section->Mutex = nullptr;
    }
}

WINAPI_IMPL void Enter_Critical_Section(CriticalSection* section) {
    if (section->Mutex)
        pthread_mutex_lock(section->Mutex);
}

WINAPI_IMPL void Leave_Critical_Section(CriticalSection* section) {
    if (section->Mutex)
        pthread_mutex_unlock(section->Mutex);
}

// 64 slots whose use is shared by all threads while each thread holds its own values; TlsAlloc
// answers 0xffffffff when all are taken.
constexpr DWORD Tls_Slots = 64;
constexpr DWORD Tls_Out_Of_Indexes = 0xffffffff;
bool tls_used[Tls_Slots];
thread_local void* tls_values[Tls_Slots];

WINAPI_IMPL DWORD Tls_Alloc() {
    for (DWORD i = 0; i < Tls_Slots; ++i) {
        if (!tls_used[i]) {
            tls_used[i] = true;
            // Clears the new slot's value only in the calling thread.
            tls_values[i] = nullptr;
            return i;
        }
    }
    return Tls_Out_Of_Indexes;
}

WINAPI_IMPL BOOL Tls_Free(DWORD index) {
    if (index >= Tls_Slots || !tls_used[index])
        return 0;
    tls_used[index] = false;
    return 1;
}

WINAPI_IMPL void* Tls_Get_Value(DWORD index) {
    if (index >= Tls_Slots) {
        last_error = 87; // ERROR_INVALID_PARAMETER
        return nullptr;
    }
    // Cleared on success so a caller can tell a stored null from a bad index.
    last_error = 0;
    return tls_values[index];
}

WINAPI_IMPL BOOL Tls_Set_Value(DWORD index, void* value) {
    if (index >= Tls_Slots)
        return 0;
    tls_values[index] = value;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Modules

std::string Narrow(const WCHAR* wide) {
    std::string out;
    for (; wide && *wide; ++wide)
        out.push_back(*wide < 0x80 ? static_cast<char>(*wide) : '?');
    return out;
}

// A module name as Windows completes it: without an extension, ".dll" is meant.
PeModule* Loaded_Module(const std::string& name) {
    // Drops any directory part and adds ".dll" only when the name has no dot: "C:\\dir\\foo" looks
    // up "foo.dll", while "foo.DLL" is looked up as it stands.
    const size_t slash = name.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    return Pe_Module_Named((file.find('.') == std::string::npos ? file + ".dll" : file).c_str());
}

void* Main_Program() {
    // dlopen(nullptr) gives this program's own handle; kept static so it is opened once.
    static void* const self = dlopen(nullptr, RTLD_NOW);
    return self;
}

void* Module_Handle(const std::string* name) {
    // A null name asks for the program itself, as on Windows.
    if (!name)
        return Main_Program();
    if (PeModule* m = Loaded_Module(*name))
        return Pe_Module_Handle(m);
    last_error = Error_Mod_Not_Found;
    return nullptr;
}

WINAPI_IMPL void* Get_Module_Handle_A(const char* name) {
    // The text is only used when name is not null; a null name still reaches Module_Handle as
    // null.
    const std::string text = name ? name : "";
    return Module_Handle(name ? &text : nullptr);
}

WINAPI_IMPL void* Get_Module_Handle_W(const WCHAR* name) {
    const std::string text = Narrow(name);
    return Module_Handle(name ? &text : nullptr);
}

// Only modules already loaded (by the test) can be had: the DLL's own runtime asks for
// optional helper DLLs, which are not there, as on a bare Windows.
WINAPI_IMPL void* Load_Library_A(const char* name) {
    return name ? Get_Module_Handle_A(name) : nullptr;
}

WINAPI_IMPL BOOL Free_Library(void* module) {
    // Nothing is unloaded; only a null handle fails.
    return module ? 1 : 0;
}

// A PE module answers from its export table (by name, or by ordinal when the "name" is
// a number below 0x10000); any other handle is a shared object of this process.
WINAPI_IMPL void* Get_Proc_Address(void* module, const char* name) {
    void* found = nullptr;
    if (!module || !name) {
        found = nullptr;
    } else if (PeModule* m = Pe_Module_From_Handle(module)) {
        const auto ordinal = reinterpret_cast<uintptr_t>(name);
        // An "ordinal" is the pointer value itself, e.g. (const char*)5 asks for ordinal 5.
        found = ordinal < 0x10000 ? Pe_Module_Export_Ordinal(m, static_cast<uint32_t>(ordinal))
                                  : Pe_Module_Export(m, name);
    } else if (reinterpret_cast<uintptr_t>(name) >= 0x10000) {
        found = dlsym(module, name);
    }
    if (!found)
        last_error = Error_Proc_Not_Found;
    return found;
}

// ---------------------------------------------------------------------------------------
// Files and text

WINAPI_IMPL BOOL Copy_File_A(const char* from, const char* to, BOOL fail_if_exists) {
    if (fail_if_exists && access(to, F_OK) == 0) {
        last_error = Error_File_Exists;
        return 0;
    }
    FILE* in = std::fopen(from, "rb");
    if (!in) {
        last_error = Error_File_Not_Found;
        return 0;
    }
    FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        last_error = Error_Access_Denied;
        return 0;
    }
    char buffer[8192];
    bool ok = true;
    // After a failed write the rest is still read, but ok stays false.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        ok = ok && std::fwrite(buffer, 1, n, out) == n;
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    // Closing the output flushes it, so a failing close also counts as a failed copy.
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        last_error = Error_Access_Denied;
    return ok ? 1 : 0;
}

WINAPI_IMPL BOOL Delete_File_A(const char* path) {
    if (unlink(path) == 0)
        return 1;
    // A missing file gives ERROR_FILE_NOT_FOUND; every other unlink failure is reported as access
    // denied.
    last_error = errno == ENOENT ? Error_File_Not_Found : Error_Access_Denied;
    return 0;
}

struct SystemTime {
    // Field order of Win32's SYSTEMTIME.
    uint16_t Year, Month, Day_Of_Week, Day, Hour, Minute, Second, Milliseconds;
};

WINAPI_IMPL void Get_Local_Time(SystemTime* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    *out = SystemTime{
        static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
        static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
        static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
        static_cast<uint16_t>(local.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

WINAPI_IMPL BOOL Is_Dbcs_Lead_Byte_Ex(unsigned, unsigned char) {
    // No code page has lead bytes here, which fits the byte-per-character conversions below.
    return 0;
}

// Code pages are not distinguished: bytes are Latin-1, characters above 0xff become '?'.
WINAPI_IMPL int Multi_Byte_To_Wide_Char(unsigned, DWORD, const char* in, int in_length, WCHAR* out,
                                        int out_length) {
    if (!in)
        return 0;
    // A negative length means the text up to and including its terminator, e.g. "ab" counts 3.
    const int count = in_length < 0 ? static_cast<int>(std::strlen(in)) + 1 : in_length;
    // A zero output length only asks for the needed count.
    if (out_length == 0)
        return count;
    // ERROR_INSUFFICIENT_BUFFER, with nothing written.
    if (out_length < count) {
        last_error = 122; // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(in[i]);
    return count;
}

WINAPI_IMPL int Wide_Char_To_Multi_Byte(unsigned, DWORD, const WCHAR* in, int in_length, char* out,
                                        int out_length, const char*, BOOL* used_default) {
    if (!in)
        return 0;
    int count = in_length;
    // With a negative length the count takes in the terminator: for "ab" the loop ends with count
    // 3.
    if (count < 0)
        for (count = 0; in[count++];) {
        }
    if (used_default)
        *used_default = 0;
    if (out_length == 0)
        return count;
    if (out_length < count) {
        last_error = 122;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // A character above 0xff becomes '?' and sets *used_default.
        const bool fits = in[i] <= 0xff;
        out[i] = fits ? static_cast<char>(in[i]) : '?';
        if (!fits && used_default)
            *used_default = 1;
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// The table

const ServedImport Kernel32_Imports[] = {
    {"CopyFileA", Address(&Copy_File_A)},
    {"DeleteCriticalSection", Address(&Delete_Critical_Section)},
    {"DeleteFileA", Address(&Delete_File_A)},
    {"DisableThreadLibraryCalls", Address(&Disable_Thread_Library_Calls)},
    {"EnterCriticalSection", Address(&Enter_Critical_Section)},
    {"FreeLibrary", Address(&Free_Library)},
    {"GetCurrentProcess", Address(&Get_Current_Process)},
    {"GetCurrentThreadId", Address(&Get_Current_Thread_Id)},
    {"GetLastError", Address(&Get_Last_Error)},
    {"GetLocalTime", Address(&Get_Local_Time)},
    {"GetModuleHandleA", Address(&Get_Module_Handle_A)},
    {"GetModuleHandleW", Address(&Get_Module_Handle_W)},
    {"GetProcAddress", Address(&Get_Proc_Address)},
    {"InitializeCriticalSection", Address(&Initialize_Critical_Section)},
    {"IsBadReadPtr", Address(&Is_Bad_Read_Ptr)},
    {"IsDBCSLeadByteEx", Address(&Is_Dbcs_Lead_Byte_Ex)},
    {"LeaveCriticalSection", Address(&Leave_Critical_Section)},
    {"LoadLibraryA", Address(&Load_Library_A)},
    {"MultiByteToWideChar", Address(&Multi_Byte_To_Wide_Char)},
    {"ReadProcessMemory", Address(&Read_Process_Memory)},
    {"SetLastError", Address(&Set_Last_Error)},
    {"Sleep", Address(&Sleep_Ms)},
    {"TlsAlloc", Address(&Tls_Alloc)},
    {"TlsFree", Address(&Tls_Free)},
    {"TlsGetValue", Address(&Tls_Get_Value)},
    {"TlsSetValue", Address(&Tls_Set_Value)},
    {"VirtualProtect", Address(&Virtual_Protect)},
    {"VirtualQuery", Address(&Virtual_Query)},
    {"WideCharToMultiByte", Address(&Wide_Char_To_Multi_Byte)},
};

} // namespace

// Serves the table above under the name "kernel32".
extern const ServedDll Kernel32_Shim = Serve_Dll("kernel32", Kernel32_Imports);

const std::vector<const void*>& Thread_Calls_Disabled() {
    // A reference to the live vector, so later calls and clears show through it.
    return disabled_thread_calls;
}

void Clear_Thread_Calls_Disabled() {
    // Empties the record so a later check sees only its own calls.
    disabled_thread_calls.clear();
}

} // namespace winload
