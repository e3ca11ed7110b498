#include "fuzz/fuzz_support.h"

#include "harness/standin_binding.h"
#include "standin/allocator.h"
#include "standin/command_table_model.h"
#include "standin/ini.h"
#include "standin/working_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fuzz {

void Fail(const std::string& what) {
    // Flushed before abort, so the finding is printed even though the process stops at once.
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::pair<std::string, std::string> Split_At_Nul(const std::string& input) {
    // "ab\0cd" splits into "ab" and "cd"; "ab\0" gives "ab" and "", the same as having no NUL.
    const size_t nul = input.find('\0');
    if (nul == std::string::npos)
        return {input, ""};
    return {input.substr(0, nul), input.substr(nul + 1)};
}

StandinSession::StandinSession() {
    standin::Reset_Allocator();
    standin::Reset_Command_Table();
    standin::Reset_Ini();
    world_ = std::make_unique<standin::World>();
    Check(harness::Install_Host_Routines(), "no server image in this process");
}

StandinSession::~StandinSession() {
    // Objects are destroyed first so that blocks freed during their destruction are counted before
    // the allocator is checked.
    world_->Destroy_All_Objects();
    const standin::AllocatorCounts counts = standin::Allocator_Counts();
    Check(counts.Live == counts.Kept,
          "blocks the plugin did not give back: " + std::to_string(counts.Live - counts.Kept));
    Check(counts.Unknown_Frees == 0, "blocks given back that were never handed out");
    Check(counts.Double_Frees == 0, "blocks given back twice");
    Check(world_->Unexpected_Calls.empty(),
          "unexpected slot call: " + (world_->Unexpected_Calls.empty()
                                          ? std::string()
                                          : world_->Unexpected_Calls[0].Where));
    Check(standin::Trap_Calls().empty(), "a command the stand-in does not serve was called");
    const standin::IniCounts ini = standin::Ini_Counts();
    Check(ini.Live == 0, "INI objects the plugin did not release");
    Check(ini.Bad_Handle_Calls == 0, "INI calls with null or a released handle");
    // The allocator is reset last, after the world that may still hold its blocks is gone.
    harness::Clear_Host_Routines();
    standin::Reset_Ini();
    world_.reset();
    standin::Reset_Allocator();
}

namespace {
standin::WorkingDirectory* directory = nullptr;

void Leave_Directory() {
    delete directory;
    directory = nullptr;
}
} // namespace

void ServerDirectory::Enter() {
    // A second Enter does nothing, so the directory is made and atexit is registered only once.
    if (directory)
        return;
    directory = new standin::WorkingDirectory("tarnwick-fuzz-");
    std::string why;
    Check(directory->Ready(why), why);
    std::atexit(&Leave_Directory);
}

void ServerDirectory::Clear() {
    std::error_code ignored;
    // The error_code overloads ignore a missing folder or a failed removal instead of throwing.
    // "data" itself is kept and only emptied.
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
        if (entry.path().filename() != "data")
            std::filesystem::remove_all(entry.path(), ignored);
    for (const auto& entry : std::filesystem::directory_iterator("data", ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void Write_File(const std::string& path, const std::string& bytes) {
    // The temporary stream writes in binary mode, keeping NULs, and is closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened supplies no characters, so the result is "".
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace fuzz
