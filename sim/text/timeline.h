// What the simulator reports, one event at a time, printed either as readable lines or as
// JSON lines (one object per event, the same facts).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

// A text as a JSON string of a document the program writes, which is UTF-8: a text that
// is not UTF-8 (ANSI letters of a settings file, a path on Windows) is converted from the
// system's form (sim/text/system_text.h), its letters beyond ASCII written as escapes.
std::string Json_Quoted(const std::string& text);

// One named fact of an event, its value already in JSON form. Texts are kept byte for
// byte (a byte that is no part of UTF-8 as the escape of its value), so that a reader of
// the events gets the very bytes back; Print_Json converts them as Json_Quoted does.
struct Field {
    std::string Name;
    std::string Json;
};
Field Text_Field(const std::string& name, const std::string& value);
Field Number_Field(const std::string& name, double value);
Field Flag_Field(const std::string& name, bool value);
Field Texts_Field(const std::string& name, const std::vector<std::string>& values);
// The texts of a field made by Text_Field or Texts_Field, byte for byte as they were given.
std::vector<std::string> Field_Texts(const Field& field);

struct Event {
    std::string Type;   // "plugin", "placed", "judged", "summary", ...
    double Time = -1;   // seconds into the match; negative for events outside it
    std::string Text{}; // the readable form; further lines are details
    std::vector<Field> Fields{};
};

// Where the events go as they happen: printed, or kept by a test.
using Event_Sink = std::function<void(const Event& event)>;

// Seconds as the timeline shows them: "0", "1.5", "2.25".
std::string Seconds_Text(double seconds);

// The readable form; control bytes are shown as \xNN, never sent to the terminal.
void Print_Text(std::ostream& out, const Event& event);
void Print_Json(std::ostream& out, const Event& event);

} // namespace sim
