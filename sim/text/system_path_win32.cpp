// Windows: narrow paths are in the ANSI code page, the one the command line and the
// narrow file functions (fopen, LoadLibraryA) use; the path itself holds UTF-16.
#include "sim/text/system_path.h"

#include "sim/text/system_text.h"

#include <windows.h>

namespace sim {

std::filesystem::path Path_From_System(const std::string& text) {
    return std::filesystem::path(Wide_Text(text, CP_ACP));
}

std::string System_Text(const std::filesystem::path& path) {
    return Narrow_Text(path.native(), CP_ACP);
}

PathKind Kind_Of_Path(const std::string& path) {
    const std::wstring wide = Path_From_System(path).native();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return PathKind::Folder;
    // NUL, CON, COM1 and their like, with any extension ("nul.scenario"), are devices
    // in every folder: only the handle tells.
    HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return attributes == INVALID_FILE_ATTRIBUTES ? PathKind::Missing : PathKind::File;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_CHAR ? PathKind::Device : PathKind::File;
}

} // namespace sim
