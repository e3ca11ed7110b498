/*
 * Helpers for the text the simulator prints: names in single quotes, charge kinds as scenario
 * words, shell arguments, and name comparison that ignores ASCII case.
 */
#include "sim/text/names.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

const char* Kind_Name(C4Kind kind) {
    switch (kind) {
    case C4_Remote:
        return "remote";
    case C4_Timed:
        return "timed";
    case C4_Third:
        return "proximity";
    }
    // This is reached only for a value outside the three enumerators.
    return "unknown";
}

bool Equal_Ignoring_Case(const char* a, const char* b) {
    // Lengths are compared first, so std::equal never reads past the end of b.
    const size_t length = std::strlen(a);
    return length == std::strlen(b) &&
           std::equal(a, a + length, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Quoted_Argument(const std::string& arg) {
    // An empty argument is quoted too, so it still reaches the program as one argument.
    if (!arg.empty() && arg.find_first_of(" \t&|<>^()%!;'`$*?[]{}~#=,") == std::string::npos)
        return arg;
    return "\"" + arg + "\"";
}

} // namespace sim
