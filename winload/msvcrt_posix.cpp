// msvcrt as far as a loaded DLL uses it: its streams, formatted output, memory, strings,
// locale, time, locks, and the start-up and exit tables of the DLL's C runtime. The exit
// functions a DLL registers run when it is unloaded, as when its runtime shuts down.
#include "winload/shim.h"

#include <pthread.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

namespace winload {

namespace {

// msvcrt's FILE is 32 bytes; `_iob` is its array of them, of which the first three are
// stdin, stdout and stderr. The DLL only passes their addresses back, so a zeroed array
// stands for them, and each address is mapped to this process's stream.
constexpr int Iob_Count = 20;
struct MsvcrtFile {
    unsigned char Bytes[32];
};
MsvcrtFile iob[Iob_Count];

FILE* Stream(void* file) {
    auto* f = static_cast<MsvcrtFile*>(file);
    if (f >= iob && f < iob + Iob_Count) {
        switch (f - iob) {
        case 0:
            return stdin;
        case 1:
            return stdout;
        case 2:
            return stderr;
        default:
            return nullptr;
        }
    }
    return static_cast<FILE*>(file); // opened through fopen below
}

CRT_IMPL MsvcrtFile* Iob_Func() {
    return iob;
}

CRT_IMPL void* Fopen(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

CRT_IMPL int Fclose(void* file) {
    FILE* f = Stream(file);
    if (!f || f == stdin || f == stdout || f == stderr)
        return f ? std::fflush(f) : EOF;
    return std::fclose(f);
}

CRT_IMPL int Fflush(void* file) {
    return std::fflush(file ? Stream(file) : nullptr);
}

CRT_IMPL size_t Fwrite(const void* data, size_t size, size_t count, void* file) {
    FILE* f = Stream(file);
    return f ? std::fwrite(data, size, count, f) : 0;
}

CRT_IMPL size_t Fread(void* data, size_t size, size_t count, void* file) {
    FILE* f = Stream(file);
    return f ? std::fread(data, size, count, f) : 0;
}

CRT_IMPL int Fputc(int c, void* file) {
    FILE* f = Stream(file);
    return f ? std::fputc(c, f) : EOF;
}

CRT_IMPL int Fputs(const char* text, void* file) {
    FILE* f = Stream(file);
    return f ? std::fputs(text, f) : EOF;
}

CRT_IMPL int Puts(const char* text) {
    return std::puts(text);
}

CRT_IMPL int Putchar(int c) {
    return std::putchar(c);
}

CRT_IMPL int Vfprintf(void* file, const char* format, va_list args) {
    FILE* f = Stream(file);
    return f ? std::vfprintf(f, format, args) : -1;
}

CRT_IMPL int Fprintf(void* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Vfprintf(file, format, args);
    va_end(args);
    return n;
}

CRT_IMPL int Vprintf(const char* format, va_list args) {
    return std::vprintf(format, args);
}

CRT_IMPL int Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

// msvcrt's _vsnprintf: -1 (and no terminator) when the text does not fit.
CRT_IMPL int Vsnprintf_Msvcrt(char* buffer, size_t size, const char* format, va_list args) {
    const int n = std::vsnprintf(buffer, size, format, args);
    return n >= 0 && static_cast<size_t>(n) < size ? n : -1;
}

CRT_IMPL int Snprintf_Msvcrt(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Vsnprintf_Msvcrt(buffer, size, format, args);
    va_end(args);
    return n;
}

CRT_IMPL int Sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

CRT_IMPL int Remove(const char* path) {
    return std::remove(path);
}

// msvcrt's struct lconv begins with these three texts; the DLL's printf reads no further.
struct MsvcrtLconv {
    const char* Decimal_Point;
    const char* Thousands_Sep;
    const char* Grouping;
    const char* Rest[7];
    char Numbers[10];
};
MsvcrtLconv c_locale{".", "", "", {"", "", "", "", "", "", ""}, {}};

CRT_IMPL MsvcrtLconv* Localeconv() {
    return &c_locale;
}

CRT_IMPL const char* Setlocale(int, const char* locale) {
    // Only the "C" locale exists here.
    return !locale || !*locale || std::strcmp(locale, "C") == 0 ? "C" : nullptr;
}

int mb_cur_max = 1;

CRT_IMPL int* Errno() {
    return &errno;
}

CRT_IMPL void* Malloc(size_t size) {
    return std::malloc(size);
}
CRT_IMPL void* Calloc(size_t count, size_t size) {
    return std::calloc(count, size);
}
CRT_IMPL void* Realloc(void* block, size_t size) {
    return std::realloc(block, size);
}
CRT_IMPL void Free(void* block) {
    std::free(block);
}
CRT_IMPL void* Memcpy(void* to, const void* from, size_t n) {
    return std::memcpy(to, from, n);
}
CRT_IMPL void* Memmove(void* to, const void* from, size_t n) {
    return std::memmove(to, from, n);
}
CRT_IMPL void* Memset(void* to, int c, size_t n) {
    return std::memset(to, c, n);
}
CRT_IMPL int Memcmp(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n);
}
CRT_IMPL const void* Memchr(const void* p, int c, size_t n) {
    return std::memchr(p, c, n);
}
CRT_IMPL size_t Strlen(const char* s) {
    return std::strlen(s);
}
CRT_IMPL int Strcmp(const char* a, const char* b) {
    return std::strcmp(a, b);
}
CRT_IMPL int Strncmp(const char* a, const char* b, size_t n) {
    return std::strncmp(a, b, n);
}
CRT_IMPL int Stricmp(const char* a, const char* b) {
    return strcasecmp(a, b);
}
CRT_IMPL int Strnicmp(const char* a, const char* b, size_t n) {
    return strncasecmp(a, b, n);
}
CRT_IMPL char* Strcpy(char* to, const char* from) {
    return std::strcpy(to, from);
}
CRT_IMPL char* Strncpy(char* to, const char* from, size_t n) {
    return std::strncpy(to, from, n);
}
CRT_IMPL const char* Strchr(const char* s, int c) {
    return std::strchr(s, c);
}
CRT_IMPL const char* Strrchr(const char* s, int c) {
    return std::strrchr(s, c);
}
CRT_IMPL const char* Strstr(const char* s, const char* t) {
    return std::strstr(s, t);
}
CRT_IMPL char* Strerror(int error) {
    return std::strerror(error);
}
CRT_IMPL int Atoi(const char* s) {
    return std::atoi(s);
}
CRT_IMPL long Strtol(const char* s, char** end, int base) {
    return std::strtol(s, end, base);
}
CRT_IMPL int Tolower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
CRT_IMPL int Toupper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
CRT_IMPL size_t Wcslen(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}
CRT_IMPL void Abort() {
    std::abort();
}
CRT_IMPL void Amsg_Exit(int code) {
    std::fprintf(stderr, "runtime error %d in a loaded DLL\n", code);
    std::abort();
}

// msvcrt's lock numbers guard its own tables; one recursive lock serves them all.
pthread_mutex_t crt_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
CRT_IMPL void Lock(int) {
    pthread_mutex_lock(&crt_lock);
}
CRT_IMPL void Unlock(int) {
    pthread_mutex_unlock(&crt_lock);
}

using Init_Fn = void (*)();
CRT_IMPL void Initterm(Init_Fn* begin, Init_Fn* end) {
    for (; begin < end; ++begin)
        if (*begin)
            (*begin)();
}
using Init_E_Fn = int (*)();
CRT_IMPL int Initterm_E(Init_E_Fn* begin, Init_E_Fn* end) {
    for (; begin < end; ++begin)
        if (*begin)
            if (const int failed = (*begin)())
                return failed;
    return 0;
}

std::vector<Init_Fn> exit_functions;

// The C runtime's hook for maths errors (domain errors of sqrt and the like); this
// loader reports none, so the handler is never called.
using Matherr_Fn = int (*)(void* exception);
CRT_IMPL void Setusermatherr(Matherr_Fn) {}

CRT_IMPL Init_Fn Onexit(Init_Fn function) {
    exit_functions.push_back(function);
    return function;
}
CRT_IMPL int Atexit(Init_Fn function) {
    exit_functions.push_back(function);
    return 0;
}
// The DLL keeps this table itself (begin and end pointers into a block of msvcrt's
// heap) and runs it when it detaches.
CRT_IMPL Init_Fn Dllonexit(Init_Fn function, Init_Fn** begin, Init_Fn** end) {
    const size_t count = static_cast<size_t>(*end - *begin);
    auto* grown = static_cast<Init_Fn*>(std::realloc(*begin, (count + 1) * sizeof(Init_Fn)));
    if (!grown)
        return nullptr;
    grown[count] = function;
    *begin = grown;
    *end = grown + count + 1;
    return function;
}

// 64-bit and 32-bit time; struct tm is the same nine ints in both runtimes, and this
// process's struct tm begins with them.
CRT_IMPL int64_t Time64(int64_t* out) {
    const int64_t now = std::time(nullptr);
    if (out)
        *out = now;
    return now;
}
CRT_IMPL int32_t Time32(int32_t* out) {
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    if (out)
        *out = now;
    return now;
}
thread_local std::tm local_tm;
CRT_IMPL std::tm* Localtime64(const int64_t* t) {
    const time_t value = static_cast<time_t>(*t);
    return localtime_r(&value, &local_tm);
}
CRT_IMPL std::tm* Localtime32(const int32_t* t) {
    const time_t value = *t;
    return localtime_r(&value, &local_tm);
}

// Runs, last registered first, and forgets the functions registered through `_onexit` or
// `atexit` that lie in [image_begin, image_end): those of a DLL being unloaded, which on
// Windows run when the DLL's C runtime shuts down.
void Run_Exit_Functions(const void* image_begin, const void* image_end) {
    const auto* begin = static_cast<const unsigned char*>(image_begin);
    const auto* end = static_cast<const unsigned char*>(image_end);
    for (size_t i = exit_functions.size(); i-- > 0;) {
        const auto* at = static_cast<const unsigned char*>(Address(exit_functions[i]));
        if (at >= begin && at < end) {
            const Init_Fn function = exit_functions[i];
            exit_functions.erase(exit_functions.begin() + static_cast<long>(i));
            function();
        }
    }
}

// ---------------------------------------------------------------------------------------
// The table

const ServedImport Msvcrt_Imports[] = {
    {"__dllonexit", Address(&Dllonexit)},
    {"__iob_func", Address(&Iob_Func)},
    {"__mb_cur_max", &mb_cur_max},
    {"__setusermatherr", Address(&Setusermatherr)},
    {"_amsg_exit", Address(&Amsg_Exit)},
    {"_errno", Address(&Errno)},
    {"_initterm", Address(&Initterm)},
    {"_initterm_e", Address(&Initterm_E)},
    {"_iob", iob},
    {"_localtime32", Address(&Localtime32)},
    {"_localtime64", Address(&Localtime64)},
    {"_lock", Address(&Lock)},
    {"_onexit", Address(&Onexit)},
    {"_snprintf", Address(&Snprintf_Msvcrt)},
    {"_stricmp", Address(&Stricmp)},
    {"_strnicmp", Address(&Strnicmp)},
    {"_time32", Address(&Time32)},
    {"_time64", Address(&Time64)},
    {"_unlink", Address(&Remove)},
    {"_unlock", Address(&Unlock)},
    {"_vsnprintf", Address(&Vsnprintf_Msvcrt)},
    {"abort", Address(&Abort)},
    {"atexit", Address(&Atexit)},
    {"atoi", Address(&Atoi)},
    {"calloc", Address(&Calloc)},
    {"fclose", Address(&Fclose)},
    {"fflush", Address(&Fflush)},
    {"fopen", Address(&Fopen)},
    {"fprintf", Address(&Fprintf)},
    {"fputc", Address(&Fputc)},
    {"fputs", Address(&Fputs)},
    {"fread", Address(&Fread)},
    {"free", Address(&Free)},
    {"fwrite", Address(&Fwrite)},
    {"localeconv", Address(&Localeconv)},
    {"malloc", Address(&Malloc)},
    {"memchr", Address(&Memchr)},
    {"memcmp", Address(&Memcmp)},
    {"memcpy", Address(&Memcpy)},
    {"memmove", Address(&Memmove)},
    {"memset", Address(&Memset)},
    {"printf", Address(&Printf)},
    {"putchar", Address(&Putchar)},
    {"puts", Address(&Puts)},
    {"realloc", Address(&Realloc)},
    {"remove", Address(&Remove)},
    {"setlocale", Address(&Setlocale)},
    {"sprintf", Address(&Sprintf)},
    {"strchr", Address(&Strchr)},
    {"strcmp", Address(&Strcmp)},
    {"strcpy", Address(&Strcpy)},
    {"strerror", Address(&Strerror)},
    {"strlen", Address(&Strlen)},
    {"strncmp", Address(&Strncmp)},
    {"strncpy", Address(&Strncpy)},
    {"strrchr", Address(&Strrchr)},
    {"strstr", Address(&Strstr)},
    {"strtol", Address(&Strtol)},
    {"tolower", Address(&Tolower)},
    {"toupper", Address(&Toupper)},
    {"vfprintf", Address(&Vfprintf)},
    {"vprintf", Address(&Vprintf)},
    {"wcslen", Address(&Wcslen)},
};

} // namespace

extern const ServedDll Msvcrt_Shim = Serve_Dll("msvcrt", Msvcrt_Imports, &Run_Exit_Functions);

} // namespace winload
