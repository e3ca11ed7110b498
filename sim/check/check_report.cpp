/*
 * Renders a SettingsReport for the check command, either as aligned readable lines or as a single
 * JSON object. Both printers share the value helpers: Print_Value_Text and Print_Value_Json turn
 * one EffectiveSetting into a line or an object, Pages_Off picks the text keys set to Page_Off,
 * and Findings_Within ties findings to a possible override section. The values, switched-off pages
 * and override sections appear only when the report's bytes were read; findings and their counts
 * always appear. Print_Check_Failure_Json covers a file that gave no report at all and keeps the
 * same findings-and-counts tail.
 */
#include "sim/check/check_report.h"

#include "sim/text/text_encoding.h"
#include "sim/text/timeline.h"

namespace sim {

namespace {

// Note, and any value outside the three cases, falls through to the closing return, so every level
// yields a name.
const char* Level_Name(Severity level) {
    switch (level) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        break;
    }
    return "note";
}

// Pads to a fixed column: Padded("abc", 5) gives "abc  ". A text at or past the width gets one
// trailing space instead, so the next column never touches it.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Bytes that are not text are not read: nothing of them is shown but the error.
bool Values_Shown(const SettingsReport& report) {
    return !report.Not_Read;
}

// Only text keys can be switched off; an integer key never appears here, whatever its value.
std::vector<std::string> Pages_Off(const SettingsReport& report) {
    std::vector<std::string> off;
    for (const EffectiveSetting& v : report.Values)
        if (v.Key->Kind == KeyKind::Text && v.Text == Page_Off)
            off.push_back(v.Key->Name);
    return off;
}

// An integer value fits in the value column. For a text value that column reads "text", with its
// length after the source, and the text itself follows quoted on a second line, indented past the
// 25-character key column.
void Print_Value_Text(std::ostream& out, const char* indent, const EffectiveSetting& v,
                      const std::string& from) {
    if (v.Key->Kind == KeyKind::Integer)
        out << indent << Padded(v.Key->Name, 25) << Padded(v.Text, 12) << from << "\n";
    else
        out << indent << Padded(v.Key->Name, 25) << Padded("text", 12) << from << ", "
            << Length_Text(v.Text) << "\n"
            << indent << std::string(25, ' ') << "\"" << Printable(v.Text) << "\"\n";
}

// A source other than Default or General is reported as "override". Text values also carry a
// character count and their byte size; an integer value is the bare number.
void Print_Value_Json(std::ostream& out, const EffectiveSetting& v) {
    const bool text = v.Key->Kind == KeyKind::Text;
    out << "{\"key\":" << Json_Quoted(v.Key->Name)
        << ",\"kind\":" << (text ? "\"text\"" : "\"integer\"")
        << ",\"value\":" << (text ? Json_Quoted(v.Text) : std::to_string(v.Number))
        << ",\"source\":"
        << (v.Source == ValueSource::Default   ? "\"default\""
            : v.Source == ValueSource::General ? "\"General\""
                                               : "\"override\"")
        << ",\"line\":" << v.Line;
    if (text)
        out << ",\"characters\":" << Character_Count(v.Text) << ",\"bytes\":" << v.Text.size();
    out << "}";
}

void Print_Finding_Json(std::ostream& out, const Finding& f) {
    out << "{\"level\":\"" << Level_Name(f.Level) << "\",\"line\":" << f.Line
        << ",\"text\":" << Json_Quoted(f.Text) << "}";
}

// Each section that may be a map's override section, with the keys it sets there and a
// count of the findings on its lines (printed in full below, with the others).
void Print_Overrides_Text(std::ostream& out, const SettingsReport& report) {
    // When the report found no other sections, nothing is printed, not even the heading.
    if (report.Overrides.empty())
        return;
    out << "\nother sections, each a map's possible override section (--section NAME shows "
           "one map):\n";
    for (const OverrideSection& o : report.Overrides) {
        out << "  [" << Printable(o.Name) << "], line " << o.Line << "\n";
        if (o.Values.empty())
            out << "    sets no key the plugin reads\n";
        for (const EffectiveSetting& v : o.Values)
            Print_Value_Text(out, "    ", v, "line " + std::to_string(v.Line));
        size_t counts[3] = {0, 0, 0};
        std::string lines;
        size_t listed = 0, last = 0;
        for (const Finding* f : report.Findings_Within(o)) {
            ++counts[static_cast<int>(f->Level)];
            if (f->Line != last && listed++ < 10)
                lines += (lines.empty() ? "" : ", ") + std::to_string(f->Line);
            last = f->Line;
        }
        const size_t errors = counts[static_cast<int>(Severity::Error)];
        const size_t warnings = counts[static_cast<int>(Severity::Warning)];
        const size_t notes = counts[static_cast<int>(Severity::Note)];
        std::string found;
        for (const std::string& count : {errors ? Counted(errors, "error", "errors") : "",
                                         warnings ? Counted(warnings, "warning", "warnings") : "",
                                         notes ? Counted(notes, "note", "notes") : ""})
            if (!count.empty())
                found += (found.empty() ? "" : ", ") + count;
        out << "    findings: "
            << (found.empty() ? "none"
                              : found + (listed == 1 ? ", on line " : ", on lines ") + lines +
                                    (listed > 10 ? ", ..." : "") + " (below)")
            << "\n";
    }
    out << "\n";
}

} // namespace

std::string Counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Print_Check_Text(std::ostream& out, const std::string& path, bool section_given,
                      const SettingsReport& report) {
    out << "settings file: " << Printable(path) << "\n";
    // An unread file shows only its path, its findings and the result line.
    if (Values_Shown(report)) {
        if (!section_given)
            out << "override section: none given (--section NAME names the one the plugin "
                   "host gives, e.g. the map's)\n";
        else
            out << "override section: [" << Printable(report.Section) << "]"
                << (report.Section_Found ? ""
                    : report.Nearest_Section.empty()
                        ? " (not in the file)"
                        : " (not in the file; did you mean [" + Printable(report.Nearest_Section) +
                              "]?)")
                << "\n";
        out << "\n";
        for (const EffectiveSetting& v : report.Values) {
            // A value that came from neither the default nor General is credited to
            // report.Section, the section named on the command line.
            const std::string from =
                v.Source == ValueSource::Default
                    ? std::string("default")
                    : "[" +
                          Printable(v.Source == ValueSource::General ? std::string("General")
                                                                     : report.Section) +
                          "], line " + std::to_string(v.Line);
            Print_Value_Text(out, "  ", v, "from " + from);
        }
        std::string off;
        for (const std::string& key : Pages_Off(report))
            off += (off.empty() ? "" : ", ") + key;
        out << "\npages switched off (-1): " << (off.empty() ? "none" : off) << "\n";
        Print_Overrides_Text(out, report);
    }
    // Once Findings_Shown findings are printed, further warnings and notes are only counted.
    // Errors are printed regardless, so shown can pass the limit.
    size_t shown = 0, hidden = 0;
    for (const Finding& f : report.Findings) {
        if (shown >= Findings_Shown && f.Level != Severity::Error) {
            ++hidden;
            continue;
        }
        ++shown;
        out << Level_Name(f.Level) << ": "
            << Printable((f.Line ? path + ":" + std::to_string(f.Line) + ": " : "") + f.Text)
            << "\n";
    }
    if (hidden)
        out << "... and " << Counted(hidden, "more warning or note", "more warnings and notes")
            << " (--json lists every one)\n";
    // Notes are left out of the result line; the JSON form gives all three totals.
    out << "result: " << Counted(report.Count(Severity::Error), "error", "errors") << ", "
        << Counted(report.Count(Severity::Warning), "warning", "warnings") << "\n";
}

void Print_Check_Json(std::ostream& out, const std::string& path, bool section_given,
                      const SettingsReport& report) {
    out << "{\"file\":" << Json_Quoted(path)
        << ",\"encoding\":" << Json_Quoted(Encoding_Name(report.File_Encoding.Kind))
        << ",\"read_as_meant\":" << (report.Read_As_Meant ? "true" : "false")
        << ",\"section\":" << (section_given ? Json_Quoted(report.Section) : "null")
        << ",\"section_found\":" << (report.Section_Found ? "true" : "false");
    // nearest_section is written whenever the report has one, even when section_found is true. The
    // readable form shows it only for a named section that is missing.
    if (!report.Nearest_Section.empty())
        out << ",\"nearest_section\":" << Json_Quoted(report.Nearest_Section);
    if (Values_Shown(report)) {
        out << ",\n\"values\":[";
        for (size_t i = 0; i < report.Values.size(); ++i) {
            out << (i ? ",\n  " : "\n  ");
            Print_Value_Json(out, report.Values[i]);
        }
        out << "],\n\"pages_off\":" << Texts_Field("", Pages_Off(report)).Json;
        // Override sections are listed only when no section was named, whereas the readable form
        // prints them in either case.
        if (!section_given) {
            out << ",\n\"overrides\":[";
            for (size_t i = 0; i < report.Overrides.size(); ++i) {
                const OverrideSection& o = report.Overrides[i];
                out << (i ? ",\n  " : "\n  ") << "{\"section\":" << Json_Quoted(o.Name)
                    << ",\"line\":" << o.Line << ",\"values\":[";
                for (size_t v = 0; v < o.Values.size(); ++v) {
                    out << (v ? ",\n    " : "\n    ");
                    Print_Value_Json(out, o.Values[v]);
                }
                out << "],\"findings\":[";
                bool first = true;
                // These findings appear again in the top-level findings array, which lists every
                // finding.
                for (const Finding* f : report.Findings_Within(o)) {
                    out << (first ? "\n    " : ",\n    ");
                    Print_Finding_Json(out, *f);
                    first = false;
                }
                out << "]}";
            }
            out << "]";
        }
    }
    out << ",\n\"findings\":[";
    for (size_t i = 0; i < report.Findings.size(); ++i) {
        out << (i ? ",\n  " : "\n  ");
        Print_Finding_Json(out, report.Findings[i]);
    }
    out << "],\n\"errors\":" << report.Count(Severity::Error)
        << ",\"warnings\":" << report.Count(Severity::Warning)
        << ",\"notes\":" << report.Count(Severity::Note) << "}\n";
}

// Has the same tail shape as Print_Check_Json, with no encoding, section or values, so a reader
// can take errors and findings from either form.
void Print_Check_Failure_Json(std::ostream& out, const std::string& path,
                              const std::string& error) {
    out << "{\"file\":" << Json_Quoted(path)
        << ",\n\"findings\":[\n  {\"level\":\"error\",\"line\":0,"
        << "\"text\":" << Json_Quoted(error) << "}],\n\"errors\":1,\"warnings\":0,\"notes\":0}\n";
}

} // namespace sim
