// What every fuzz target stands on: a fresh stand-in server for each input, bound to the
// plugin's own code as unit tests bind it, and at the end of the input the same proof a
// unit test gives (every block back, every INI object released, no call the stand-in does
// not serve). A broken promise is a finding: the target says what broke and aborts, so
// libFuzzer saves the input and the replay names the file.
#pragma once

#include "standin/world.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

// Reports a finding and stops the process.
[[noreturn]] void Fail(const std::string& what);

inline void Check(bool holds, const std::string& what) {
    if (!holds)
        Fail(what);
}

// The fuzzer's bytes as text, NULs included.
inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits the input at its first NUL: the part before, and the rest after it (empty when
// there is no NUL).
std::pair<std::string, std::string> Split_At_Nul(const std::string& input);

// One input's stand-in server: allocator, command table, INI objects, a world and an
// image of build 0 the plugin's code is bound to; checked and taken down at the end.
class StandinSession {
  public:
    StandinSession();
    ~StandinSession();
    StandinSession(const StandinSession&) = delete;
    StandinSession& operator=(const StandinSession&) = delete;

    standin::World& World() { return *world_; }

  private:
    std::unique_ptr<standin::World> world_;
};

// The process's server working directory: a temporary folder with its data/ folder, made
// the current directory at the first use and removed at exit. Files an input leaves in it
// are removed by Clear.
class ServerDirectory {
  public:
    static void Enter();
    static void Clear();
};

// Writes a whole file, byte for byte; reads one back ("" for none).
void Write_File(const std::string& path, const std::string& bytes);
std::string Read_File(const std::string& path);

} // namespace fuzz
