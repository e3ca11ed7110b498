#include "sim/text/timeline.h"

#include "sim/text/system_text.h"
#include "sim/text/text_encoding.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// The code point of the UTF-8 sequence of `length` bytes at `i`.
unsigned long Code_Point(const std::string& text, size_t i, size_t length) {
    static const unsigned char lead_bits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    unsigned long code = static_cast<unsigned char>(text[i]) & lead_bits[length];
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    return code;
}

void Append_Escaped(std::string& out, unsigned long code) {
    char escaped[16];
    if (code >= 0x10000) {
        code -= 0x10000;
        std::snprintf(escaped, sizeof escaped, "\\u%04lx\\u%04lx", 0xd800 + (code >> 10),
                      0xdc00 + (code & 0x3ff));
    } else {
        std::snprintf(escaped, sizeof escaped, "\\u%04lx", code);
    }
    out += escaped;
}

// A text as a JSON string, byte for byte: UTF-8 sequences as they are, and every other byte
// beyond ASCII as the escape of its value, so that the string reads back to the very bytes.
std::string Bytes_Quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                Append_Escaped(out, c);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (const size_t length = Utf8_Sequence(text, i)) {
                out.append(text, i, length);
                i += length - 1;
            } else {
                Append_Escaped(out, c);
            }
        }
    }
    return out + "\"";
}

// The bytes of a string that Bytes_Quoted wrote, from its opening quote at `i`; `i` ends
// on its closing quote.
std::string Quoted_Bytes(const std::string& json, size_t& i) {
    std::string bytes;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\' || i + 1 == json.size()) {
            bytes += json[i];
            continue;
        }
        const char c = json[++i];
        if (c == 'n')
            bytes += '\n';
        else if (c == 'r')
            bytes += '\r';
        else if (c == 't')
            bytes += '\t';
        else if (c == 'u' && i + 4 < json.size()) {
            bytes += static_cast<char>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else
            bytes += c;
    }
    return bytes;
}

// A field's JSON as a document takes it: every string that holds bytes of no UTF-8 text
// converted as Json_Quoted converts them.
std::string Converted_Json(const std::string& json) {
    if (json.find("\\u00") == std::string::npos)
        return json;
    std::string out;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '"') {
            out += json[i];
            continue;
        }
        out += Json_Quoted(Quoted_Bytes(json, i));
    }
    return out;
}

} // namespace

std::vector<std::string> Field_Texts(const Field& field) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < field.Json.size(); ++i)
        if (field.Json[i] == '"')
            texts.push_back(Quoted_Bytes(field.Json, i));
    return texts;
}

std::string Json_Quoted(const std::string& bytes) {
    // A text that is not UTF-8 is converted from the system's form (sim/text/system_text.h),
    // and its letters beyond ASCII are written as escapes, so that the line shows what was
    // converted; a UTF-8 text's letters stand as they are.
    if (Is_Utf8(bytes))
        return Bytes_Quoted(bytes);
    const std::string text = Utf8_From_Ansi(bytes);
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 0 : Utf8_Sequence(text, i);
        if (length) {
            Append_Escaped(out, Code_Point(text, i, length));
            i += length - 1;
        } else {
            const std::string quoted = Bytes_Quoted(std::string(1, static_cast<char>(c)));
            out.append(quoted, 1, quoted.size() - 2);
        }
    }
    return out + "\"";
}

Field Text_Field(const std::string& name, const std::string& value) {
    return {name, Bytes_Quoted(value)};
}

Field Number_Field(const std::string& name, double value) {
    char text[40];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    return {name, text};
}

Field Flag_Field(const std::string& name, bool value) {
    return {name, value ? "true" : "false"};
}

Field Texts_Field(const std::string& name, const std::vector<std::string>& values) {
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i)
        json += (i ? "," : "") + Bytes_Quoted(values[i]);
    return {name, json + "]"};
}

std::string Seconds_Text(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

void Print_Text(std::ostream& out, const Event& event) {
    // Moments of the match stand behind a column of times; everything else at the left.
    std::string first, more = "  ";
    if (event.Time >= 0) {
        first = Seconds_Text(event.Time) + "s";
        first = std::string(first.size() < 7 ? 7 - first.size() : 0, ' ') + first + "  ";
        more = std::string(first.size() + 2, ' ');
    }
    size_t start = 0;
    for (bool head = true;; head = false) {
        const size_t end = event.Text.find('\n', start);
        out << (head ? first : more) << Printable(event.Text.substr(start, end - start)) << '\n';
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void Print_Json(std::ostream& out, const Event& event) {
    out << "{\"event\":" << Json_Quoted(event.Type);
    if (event.Time >= 0)
        out << ",\"time\":" << Number_Field("time", event.Time).Json;
    for (const Field& field : event.Fields)
        out << "," << Json_Quoted(field.Name) << ":" << Converted_Json(field.Json);
    out << ",\"text\":" << Json_Quoted(event.Text) << "}\n";
}

} // namespace sim
