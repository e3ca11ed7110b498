/*
 * Rereads all of the plugin host's log files on each call, treating them as one list in name
 * order, and reports only the lines beyond the count already reported.
 */
#include "sim/match/host_log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sim {

namespace {

// The lines of the plugin host's daily log files in the working directory.
std::vector<std::string> Log_Lines() {
    std::vector<std::string> lines;
    std::vector<std::filesystem::path> files;
    // An unreadable directory is ignored and gives no lines.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(std::string(HostLog::Prefix) + "_", 0) == 0 &&
            entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Drops the carriage return of CRLF line endings.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

void HostLog::Report_New_Lines(const Event_Sink& report) {
    const std::vector<std::string> lines = Log_Lines();
    for (size_t i = seen_; i < lines.size(); ++i)
        report({"log", -1, "log: " + lines[i], {Text_Field("line", lines[i])}});
    // Taking the max keeps seen_ from falling when fewer lines are found, so no index already
    // passed is reported again.
    seen_ = std::max(seen_, lines.size());
}

} // namespace sim
