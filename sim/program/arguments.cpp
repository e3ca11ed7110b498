#include "sim/program/arguments.h"

#include "sim/text/names.h"
#include "sim/text/system_path.h"

#include <filesystem>

namespace sim {

namespace {

bool Is_Option(const std::string& arg) {
    return arg.rfind("--", 0) == 0;
}

} // namespace

bool Asks_For_Help(const std::string& arg) {
    return arg == "--help" || arg == "-h" || arg == "/?";
}

std::string Dll_Argument(const std::string& arg) {
    std::error_code ignored;
    return System_Text(
        std::filesystem::absolute(Path_From_System(arg), ignored).lexically_normal());
}

std::string Unexpected_Argument(const std::vector<std::string>& args, size_t at) {
    const std::string& arg = args[at];
    std::string text = "tarnwick-sim: unexpected '" + arg + "' for " + args[0];
    // A path or a map's name with a blank in it, not in quotes, reaches the program as two
    // arguments: a second one that looks like a path or a file's name is likely the rest of
    // the first.
    const bool rest_of_path = at > 1 && !Is_Option(arg) && !Is_Option(args[at - 1]) &&
                              arg.find_first_of("/\\.") != std::string::npos;
    if (rest_of_path)
        text += " (is it the rest of a path or name with a blank in it? Put all of it in double "
                "quotes: " +
                Quoted_Argument(args[at - 1] + " " + arg) + ")";
    return text + "\n";
}

} // namespace sim
