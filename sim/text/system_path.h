// Paths in the form the system gives them to this program (its command line, the file
// names it reports): narrow text in the system's own encoding, which on Windows is the
// ANSI code page and elsewhere is bytes taken as they are. The simulator keeps every path
// in that form and hands it so to every open call. std::filesystem::path reads narrow text
// otherwise on Windows (and gives it back as UTF-8), so a path that needs its operations
// crosses into it and back only through these two functions.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

std::filesystem::path Path_From_System(const std::string& text);
std::string System_Text(const std::filesystem::path& path);

// What a path names. A device (/dev/null, NUL on Windows) reads as empty or without end,
// so the simulator never takes one for a file.
enum class PathKind { Missing, File, Folder, Device };
PathKind Kind_Of_Path(const std::string& path);

} // namespace sim
