// A settings file read the way the plugin reads it: every key looked up in "General" and
// then in the override section, whose value wins, through the server's INI reader (the
// stand-in's, standin/ini.h); a key in neither takes its default. On top, what an
// operator should hear about: pages switched off, pages too long to be sent, unknown or
// repeated keys, numbers that are not numbers.
//
// The keys and their defaults are written out here on their own, not taken from the
// plugin, so that a slip on either side shows up in the example scenarios.
#pragma once

#include "sim/text/text_encoding.h"
#include "standin/ini.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

enum class KeyKind { Integer, Text };

struct SettingKey {
    const char* Name;
    KeyKind Kind;
    const char* Default; // "1" or "null"
};

// The ten keys, in the order the plugin reads them.
extern const SettingKey Setting_Keys[10];
const SettingKey* Find_Setting_Key(const std::string& name); // any letter case

// The texts the plugin reads are cut to this many characters (its read buffer is 500
// bytes), and a page line longer than this is never sent.
constexpr size_t Text_Value_Limit = 499;
constexpr size_t Page_Line_Limit = 255;
// The text that switches a page off.
constexpr char Page_Off[] = "-1";

enum class ValueSource { General, Override, Default };

struct EffectiveSetting {
    const SettingKey* Key;
    std::string Text;   // the text the plugin holds (text keys), or the number in decimal
    int32_t Number = 0; // integer keys
    ValueSource Source = ValueSource::Default;
    size_t Line = 0; // where the value stands in the file; 0 for a default
};

enum class Severity { Note, Warning, Error };

struct Finding {
    Severity Level;
    size_t Line; // 0 when it concerns no one line
    std::string Text;
};

// A section other than [General], seen as the override section of a map whose plugin host
// names it: the keys it sets and the value each takes there. A name given more than once
// is one section to the reader; `Lines` holds the lines of every part of it.
struct OverrideSection {
    std::string Name;                             // as first written
    size_t Line = 0;                              // of its first header
    std::vector<EffectiveSetting> Values;         // the known keys it sets, in reading order
    std::vector<std::pair<size_t, size_t>> Lines; // [first, last] of each part
};

struct SettingsReport {
    std::string Section; // the override section's name
    bool Section_Found = false;
    // The section of the file whose name is nearest to the override section's, when that
    // one is not in the file and one comes close; empty otherwise.
    std::string Nearest_Section;
    EncodingFound File_Encoding;
    // The text the file holds was checked, not its bytes as they stand (UTF-16, or UTF-8
    // behind a byte order mark): what the operator meant, once the file is saved right.
    bool Read_As_Meant = false;
    // Bytes that are not text, checked as meant, are not read at all: the values are the
    // defaults, and the one finding is the error.
    bool Not_Read = false;
    std::vector<EffectiveSetting> Values; // the ten keys, in reading order
    std::vector<Finding> Findings;        // in line order, those of no line first
    // When no override section is named: every other section of the file, in file order,
    // as a possible one. Their findings are those of the lines they hold.
    std::vector<OverrideSection> Overrides;

    const EffectiveSetting& Value(const char* key) const;
    // The findings on the lines of an override section, in line order.
    std::vector<const Finding*> Findings_Within(const OverrideSection& section) const;
    size_t Count(Severity level) const;
};

SettingsReport Check_Settings(const standin::IniDocument& ini, const std::string& section);

// How a file's bytes are read when they are not what the INI reader takes.
enum class SettingsReading {
    As_Written, // as the simulator's reader takes them: what a match is played with
    As_Meant,   // UTF-16 decoded, a UTF-8 byte order mark dropped: every other mistake of
                // the file found at once (bytes that are not text are not read at all)
};
// A settings file's bytes: first whether they are text the reader takes, ANSI or UTF-8
// without a byte order mark (where they are not, an error names what they are and how to
// save the file), then the settings as Check_Settings finds them.
SettingsReport Check_Settings_Bytes(const std::string& bytes, const std::string& section,
                                    SettingsReading reading);

// The page line of a text for a player id, as the plugin composes it.
std::string Page_Line(int32_t player_id, const std::string& text);
// The longest player id, in digits, whose page line of this text is sent: 0 when none is.
// Ids of up to four digits are what a server gives.
size_t Longest_Id_Paged(const std::string& text);
// A text no player is paged with: switched off, or too long for any id.
bool Paged_To_Nobody(const std::string& text);
// Which players a page of this text under `key` misses by the length of their id, as the
// checker's finding reads it ("... is not sent to players whose id has more than 1 digit
// (...)", or "... is too long ever to be sent (...)"); empty when every id a server gives
// gets it.
std::string Page_Reach(const std::string& key, const std::string& text);

// Whether bytes read as a settings file rather than anything else: a section header and a
// known key set in it, as a tarnwick.ini has.
bool Looks_Like_Settings(const std::string& bytes);

// Reads a settings file's bytes; false, with the reason and the path, when it is missing,
// cannot be read, or is a folder or a device.
bool Read_Settings_Bytes(const std::string& path, std::string& bytes, std::string& error);

} // namespace sim
