// Elsewhere a path is its bytes, on both sides.
#include "sim/system_path.h"

namespace sim {

std::filesystem::path Path_From_System(const std::string& text) {
    return std::filesystem::path(text);
}

std::string System_Text(const std::filesystem::path& path) {
    return path.native();
}

} // namespace sim
