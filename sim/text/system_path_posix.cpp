// Elsewhere a path is its bytes, on both sides.
#include "sim/text/system_path.h"

#include <sys/stat.h>

namespace sim {

std::filesystem::path Path_From_System(const std::string& text) {
    return std::filesystem::path(text);
}

std::string System_Text(const std::filesystem::path& path) {
    return path.native();
}

PathKind Kind_Of_Path(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    // A pipe is a stream with an end (a shell's <(...)): it reads as a file does.
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))
        return PathKind::File;
    return PathKind::Device;
}

} // namespace sim
