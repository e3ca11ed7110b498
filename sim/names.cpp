/*
 * Puts scenario names in single quotes for messages, and gives each charge kind its scenario word,
 * or "unknown" for any other value.
 */
#include "sim/names.h"

namespace sim {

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
    return "unknown";
}

} // namespace sim
