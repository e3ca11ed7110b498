// The settings checker: the value the plugin will use for each key and where it comes
// from, and what it reports about a file.
#include "sim/check/check_report.h"
#include "sim/check/settings_check.h"
#include "sim/program/commands.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::string_literals;

namespace {

// Parses the text as an INI file from memory and checks it. An empty `section` names no map, so
// the report lists every other section as a possible override instead of resolving one.
sim::SettingsReport Check(const std::string& text, const std::string& section = "") {
    std::istringstream in(text);
    return sim::Check_Settings(standin::Parse_Ini(in), section);
}

// The findings as "level line: text" for matching.
std::vector<std::string> Findings(const sim::SettingsReport& report) {
    std::vector<std::string> out;
    for (const sim::Finding& f : report.Findings)
        out.push_back(std::string(f.Level == sim::Severity::Error     ? "error"
                                  : f.Level == sim::Severity::Warning ? "warning"
                                                                      : "note") +
                      " " + std::to_string(f.Line) + ": " + f.Text);
    return out;
}

// ASCII text as UTF-16, little- or big-endian.
std::string Utf16(const std::string& text, bool big_endian) {
    // Each character becomes two bytes, with the zero byte first for big-endian. "A" becomes "\0A"
    // (BE) or "A\0" (LE). The `s` suffix matters: a plain "\0" literal would make an empty string
    // and drop the zero byte. Only ASCII input gives real UTF-16.
    std::string bytes;
    for (char c : text)
        bytes += big_endian ? "\0"s + c : std::string(1, c) + '\0';
    return bytes;
}

// Lines giving the text keys a value, but for one of them.
std::string Texts(const std::string& value, const std::string& but = "") {
    std::string keys;
    for (const char* key : {"PPAGE_Message", "RemoteC4Stacked_Message", "TimedC4Stacked_Message",
                            "RemoteC4Limit_Message", "TimedC4Limit_Message"})
        if (key != but)
            keys += std::string(key) + "=" + value + "\n";
    return keys;
}

} // namespace

TEST(SettingsCheck, each_value_comes_from_the_override_section_then_General_then_the_default) {
    const sim::SettingsReport r =
        Check("[General]\n"
              "TimedC4Limit=3\n"
              "RemoteC4Limit=4\n"
              "PPAGE_Message=-1\n"
              "[general]\n"
              "TimedC4Limit=9\n" // a section given twice: first key counts
              "[C&C_Field.mix]\n"
              "remotec4limit=7\n"
              "PPAGE_Message=Stop it\n",
              "c&c_field.MIX");
    EXPECT_TRUE(r.Section_Found);
    // One expected value: its text, where it came from, and its line (0 when the default applies).
    struct Row {
        const char* Key;
        std::string Text;
        sim::ValueSource Source;
        size_t Line;
    };
    for (const Row& row : {Row{"TimedC4Limit", "3", sim::ValueSource::General, 2},
                           Row{"RemoteC4Limit", "7", sim::ValueSource::Override, 8},
                           Row{"PPAGE_Message", "Stop it", sim::ValueSource::Override, 9},
                           Row{"TimedC4Stacked", "1", sim::ValueSource::Default, 0},
                           Row{"TimedC4Limit_Message", "null", sim::ValueSource::Default, 0}}) {
        SCOPED_TRACE(row.Key);
        const sim::EffectiveSetting& v = r.Value(row.Key);
        EXPECT_EQ(v.Text, row.Text);
        EXPECT_EQ(v.Source, row.Source);
        EXPECT_EQ(v.Line, row.Line);
    }
    // Integer keys also carry the parsed Number beside their Text.
    EXPECT_EQ(r.Value("RemoteC4Limit").Number, 7);
    // The report always holds all ten keys, in a fixed order from TimedC4Limit to
    // ActivationWaitTime, whether or not the file sets them.
    ASSERT_EQ(r.Values.size(), 10u);
    EXPECT_STREQ(r.Values.front().Key->Name, "TimedC4Limit");
    EXPECT_STREQ(r.Values.back().Key->Name, "ActivationWaitTime");
}

// Each row gives a raw value, the number the plugin ends up with, and the one warning or error
// expected.
TEST(SettingsCheck, numbers_read_as_the_servers_reader_reads_them) {
    struct Row {
        const char* Value;
        int32_t Number;
        const char* Finding; // empty for none
    };
    // Leading digits count and the rest is dropped: "12abc" gives 12. "0x10" stops at the x and
    // gives 0, and an empty value also gives 0. Overflow is clamped to INT32_MAX with a range
    // finding. INT32_MIN is accepted without one.
    for (const Row& row : {Row{"12", 12, ""}, Row{" -3 ", -3, ""}, Row{"+5", 5, ""},
                           Row{"12abc", 12, "is not a number: the plugin reads it as 12"},
                           Row{"2 // two", 2,
                               "is not a number: the plugin reads it as 2 (write the number "
                               "alone, and any comment on a line of its own: RemoteC4Stacked=2)"},
                           Row{"0x10", 0, "is not a number: the plugin reads it as 0"},
                           Row{"", 0, "is not a number: the plugin reads it as 0"},
                           Row{"99999999999", 2147483647, "beyond the 32-bit range"},
                           Row{"-2147483648", INT32_MIN, ""}}) {
        SCOPED_TRACE(row.Value);
        // Texts("x") fills every text key, so only the RemoteC4Stacked line can give warnings or
        // errors.
        const sim::SettingsReport r =
            Check("[General]\n" + Texts("x") + "RemoteC4Stacked=" + row.Value + "\n");
        EXPECT_EQ(r.Value("RemoteC4Stacked").Number, row.Number);
        std::vector<std::string> problems;
        // Notes are dropped (rfind at 0 tests the prefix), so only warnings and errors are
        // compared.
        for (const std::string& f : Findings(r))
            if (f.rfind("note", 0) != 0)
                problems.push_back(f);
        // A non-empty Finding expects exactly one problem containing it. An empty one expects
        // none.
        if (*row.Finding)
            EXPECT_THAT(problems, testing::ElementsAre(HasSubstr(row.Finding)));
        else
            EXPECT_THAT(problems, testing::IsEmpty());
    }
}

TEST(SettingsCheck, a_file_is_reported_on_line_by_line) {
    const sim::SettingsReport r = Check("RemoteC4Limit=1\n"  // 1: before any section
                                        "[General]\n"        // 2
                                        "RemoteC4Limt=2\n"   // 3: misspelt
                                        "Colour=red\n"       // 4: nothing like it
                                        "TimedC4Limit=two\n" // 5: not a number
                                        "TimedC4Limit=2\n"   // 6: given again
                                        "just words\n"       // 7
                                        "[Broken\n"          // 8
                                        "=5\n" +             // 9
                                        Texts("x"));
    EXPECT_THAT(
        Findings(r),
        testing::ElementsAre(
            "warning 1: ignored: a key before the first section",
            "warning 3: unknown key \"RemoteC4Limt\" in [General]: the plugin does not read it "
            "(did you mean RemoteC4Limit?)",
            "warning 4: unknown key \"Colour\" in [General]: the plugin does not read it",
            "error 5: TimedC4Limit = \"two\" in [General] is not a number: the plugin reads it as "
            "0",
            "note 5: TimedC4Limit is 0: every charge that this limit counts is removed",
            "warning 6: TimedC4Limit is given again in [General]; the first one, at line 5, counts",
            "warning 7: ignored: no '=' in the line",
            "warning 8: ignored: a section name without ']'", "warning 9: ignored: an empty key"));
    // Only the non-number is an error; everything else is a warning or a note.
    EXPECT_EQ(r.Count(sim::Severity::Error), 1u);
}

// Each row pairs a PPAGE_Message length with the expected length finding.
TEST(SettingsCheck, texts_too_long_to_page_and_missing_ones_are_warned_about) {
    struct Row {
        size_t Length;
        const char* Finding;
    };
    // "ppage <id> <text>": 7 characters and the id's digits around the text.
    for (const Row& row :
         {Row{244, ""}, Row{245, "is not sent to players whose id has more than 3 digits"},
          Row{247, "is not sent to players whose id has more than 1 digit "},
          Row{248, "is too long ever to be sent (248 characters"},
          Row{600, "is too long ever to be sent (499 characters"}}) {
        SCOPED_TRACE(row.Length);
        // The other four texts are -1, and PPAGE_Message comes last with no newline after it, so
        // it is given once.
        const sim::SettingsReport r = Check("[General]\n" + Texts("-1", "PPAGE_Message") +
                                            "PPAGE_Message=" + std::string(row.Length, 'a'));
        std::vector<std::string> found;
        // Only the findings about PPAGE_Message's own length are kept.
        for (const std::string& f : Findings(r))
            if (f.find("PPAGE_Message is") != std::string::npos)
                found.push_back(f);
        if (*row.Finding)
            EXPECT_THAT(found, testing::ElementsAre(HasSubstr(row.Finding)));
        else
            EXPECT_THAT(found, testing::IsEmpty());
    }
    // No other text key is set here, so each one also raises a missing-key warning.
    const sim::SettingsReport cut = Check("[General]\nPPAGE_Message=" + std::string(600, 'a'));
    // The plugin reads only the first 499 characters, and the checker's value is cut to match.
    EXPECT_EQ(cut.Value("PPAGE_Message").Text.size(), 499u);
    EXPECT_THAT(Findings(cut), testing::Contains(HasSubstr("is 600 characters long: the plugin "
                                                           "reads only its first 499")));
    EXPECT_THAT(Findings(cut), testing::Contains("warning 0: TimedC4Limit_Message is missing: its "
                                                 "page reads \"null\" (give it a text, or -1 for "
                                                 "none)"));
}

// A section that is missing and a file with no [General] each get their own warning.
TEST(SettingsCheck, a_section_that_is_not_there_and_a_file_without_General_are_warned_about) {
    const sim::SettingsReport r = Check("[C&C_Field.mix]\n" + Texts("x"), "C&C_Hourglass.mix");
    EXPECT_FALSE(r.Section_Found);
    EXPECT_THAT(Findings(r), testing::IsSupersetOf({HasSubstr("no [General] section"),
                                                    HasSubstr("no section [C&C_Hourglass.mix]")}));
    // Nothing in the file is suggested for C&C_Hourglass.mix.
    EXPECT_EQ(r.Nearest_Section, "");
}

// "c" is what is left of C&C_Field.mix when an unquoted & ends the shell command. [C&C_Field.mix]
// is the only section beginning "C&", so it is suggested along with the quoting hint.
TEST(SettingsCheck, a_section_name_cut_at_its_ampersand_by_the_shell_gets_the_whole_name_quoted) {
    const std::string one = "[General]\n" + Texts("x") + "[C&C_Field.mix]\n[Other]\n";
    const sim::SettingsReport r = Check(one, "c");
    EXPECT_EQ(r.Nearest_Section, "C&C_Field.mix");
    EXPECT_THAT(Findings(r),
                testing::Contains(HasSubstr(
                    "no section [c] in the file (did you mean [C&C_Field.mix]? a name with & must "
                    "stand in double quotes on the command line: --section \"C&C_Field.mix\")")));
    // Three headers begin "C&", but [c&c_field.mix] counts as the same name as [C&C_Field.mix], so
    // two names are reported. With two names there is no single nearest, yet the quoting example
    // still shows C&C_Field.mix. The upper-case "C" matches as "c" does.
    const sim::SettingsReport two = Check(one + "[C&C_Islands.mix]\n[c&c_field.mix]\n", "C");
    EXPECT_EQ(two.Nearest_Section, "");
    EXPECT_THAT(Findings(two), testing::Contains(HasSubstr(
                                   "(a name with & must stand in double quotes on the command "
                                   "line: --section \"C&C_Field.mix\"; the file has 2 sections "
                                   "whose names begin C&)")));
}

// Each row gives an asked section name and the file's section expected as nearest.
TEST(SettingsCheck, a_section_not_in_the_file_is_matched_with_the_nearest_name_there) {
    const std::string file = "[Genral]\n" + Texts("x") + "[C&C_Field.mix]\n[C&C_Hourglass.mix]\n";
    struct Row {
        const char* Asked;
        const char* Nearest; // empty for none
    };
    // A swapped "ie" with a different case and a dropped letter each find their section. Neither
    // C&C_Islands.mix nor the bare "Field" finds one.
    for (const Row& row :
         {Row{"c&c_feild.MIX", "C&C_Field.mix"}, Row{"C&C_Hourglas.mix", "C&C_Hourglass.mix"},
          Row{"C&C_Islands.mix", ""}, Row{"Field", ""}}) {
        SCOPED_TRACE(row.Asked);
        const sim::SettingsReport r = Check(file, row.Asked);
        EXPECT_EQ(r.Nearest_Section, row.Nearest);
        // With a nearest name the message goes on with the hint; without one it goes straight on
        // with ":".
        const std::string hint = " (did you mean [" + std::string(row.Nearest) + "]?)";
        EXPECT_THAT(Findings(r),
                    testing::Contains(HasSubstr("no section [" + std::string(row.Asked) +
                                                "] in the file" + (*row.Nearest ? hint : ":"))));
        EXPECT_THAT(Findings(r), testing::Contains(HasSubstr(
                                     "no [General] section, which the plugin reads on every map: "
                                     "[Genral] on line 1: did you mean [General]?")));
    }
}

TEST(SettingsCheck, texts_that_look_like_a_comment_quotes_or_nothing_are_warned_about) {
    struct Row {
        std::string Value;
        const char* Finding; // empty for none
    };
    // The warned rows cover a trailing "; " or "# " comment, a value that is all comment, double
    // or single quotes, an empty value, and -1 followed by more text. Among the quiet rows, "-10
    // seconds", "a;b#c", a lone quote and unmatched quotes draw no warning.
    for (const Row& row : {
             Row{"-1 ; off", "seems to end in a comment (\"; off\"): the simulator's reader has no "
                             "comments at the end of a line, so the page is not switched off but "
                             "reads \"-1 ; off\""},
             Row{"Stop it\t# note", "Put the comment on a line of its own: "
                                    "TimedC4Limit_Message=Stop it"},
             Row{"# all of it", "Write a text, or -1 for no page, and put the comment on a line"},
             Row{"\"-1\"", "is in quotes: the simulator's reader keeps them, so the page is not "
                           "switched off but reads \"-1\" with its quotes"},
             Row{"'Stop it'", "Write it without them: TimedC4Limit_Message=Stop it"},
             Row{"", "is empty: the simulator's reader gives an empty text, and the page is a "
                     "bare \"ppage <id> \""},
             Row{"-1 // off", "starts with -1 and goes on (\"-1 // off\"): only a text of "
                              "exactly -1 switches the page off"},
             Row{"-1off", "write -1 alone and any comment on a line of its own: "
                          "TimedC4Limit_Message=-1"},
             Row{"-1", ""},
             Row{"-10 seconds", ""},
             Row{"a;b#c", ""},
             Row{"\"", ""},
             Row{"'Stop\"", ""},
         }) {
        SCOPED_TRACE(row.Value);
        const sim::SettingsReport r = Check("[General]\n" + Texts("x", "TimedC4Limit_Message") +
                                            "TimedC4Limit_Message=" + row.Value + "\n");
        std::vector<std::string> found;
        for (const std::string& f : Findings(r))
            if (f.find("TimedC4Limit_Message in [General]") != std::string::npos)
                found.push_back(f);
        // One finding must contain all three pieces: the row's text, the mention of the server's
        // INI reader, and that its behaviour "is not known".
        if (*row.Finding) {
            EXPECT_THAT(found, testing::ElementsAre(HasSubstr(row.Finding)));
            // The server's own reader may read it otherwise; the warning says so.
            EXPECT_THAT(found, testing::ElementsAre(HasSubstr("INI reader")));
            EXPECT_THAT(found, testing::ElementsAre(HasSubstr("is not known")));
        } else {
            EXPECT_THAT(found, testing::IsEmpty());
        }
    }
    // For a number, a trailing "; two" is read past, giving 2, and the finding suggests moving the
    // comment.
    const sim::SettingsReport number =
        Check("[General]\n" + Texts("x") + "RemoteC4Stacked=2 ; two\n");
    EXPECT_THAT(Findings(number),
                testing::Contains(HasSubstr("is not a number: the plugin reads it as 2 (a comment "
                                            "goes on a line of its own: RemoteC4Stacked=2)")));
}

// Each row gives the encoding's name, as the error must state it, and the file's bytes.
TEST(SettingsCheck, a_file_not_saved_as_ansi_or_utf8_is_an_error_naming_its_encoding) {
    const std::string text = "[General]\nTimedC4Limit=3\n" + Texts("x");
    struct Row {
        const char* Name;
        std::string Bytes;
    };
    // A UTF-16 LE file without a byte order mark is still named UTF-16 LE.
    for (const Row& row :
         {Row{"UTF-16 LE", "\xff\xfe" + Utf16(text, false)},
          Row{"UTF-16 BE", "\xfe\xff" + Utf16(text, true)}, Row{"UTF-16 LE", Utf16(text, false)},
          Row{"UTF-8 byte order mark", "\xef\xbb\xbf" + text}}) {
        SCOPED_TRACE(row.Name);
        // What the operator meant is checked, so every other mistake shows at once; the
        // encoding comes first.
        const sim::SettingsReport meant =
            sim::Check_Settings_Bytes(row.Bytes, "Map", sim::SettingsReading::As_Meant);
        EXPECT_TRUE(meant.Read_As_Meant);
        EXPECT_EQ(meant.Value("TimedC4Limit").Number, 3);
        EXPECT_EQ(meant.Count(sim::Severity::Error), 1u);
        EXPECT_THAT(Findings(meant),
                    testing::ElementsAre(
                        testing::AllOf(testing::StartsWith("error"), HasSubstr(row.Name),
                                       HasSubstr("save it as ANSI or UTF-8 without a byte order "
                                                 "mark")),
                        HasSubstr("no section [Map]")));
        // A match plays what the simulator's reader makes of the bytes.
        const sim::SettingsReport written =
            sim::Check_Settings_Bytes(row.Bytes, "", sim::SettingsReading::As_Written);
        EXPECT_FALSE(written.Read_As_Meant);
        EXPECT_EQ(written.Value("TimedC4Limit").Number, 1);
        EXPECT_EQ(written.Count(sim::Severity::Error), 1u);
    }
}

TEST(SettingsCheck, bytes_that_are_not_text_are_summarised_and_never_printed) {
    // The `s` suffix keeps the embedded zero bytes that a C string would stop at. Terminal escape
    // sequences follow them.
    std::string junk = "MZ\x90\0\x03\0\0\0\x1b[2J\x1b]0;owned\x07"s;
    // 300 more bytes stepping by 7 through every value from 0 to 255, control bytes included.
    for (int i = 0; i < 300; ++i)
        junk += static_cast<char>(i * 7 % 256);
    junk += "\nKey=value\x1b[5m\n";
    const sim::SettingsReport r =
        sim::Check_Settings_Bytes(junk, "", sim::SettingsReading::As_Meant);
    // The file is judged not text at all. The report holds one error that counts the control bytes
    // and gives the first 8 bytes in hex.
    EXPECT_TRUE(r.Not_Read);
    EXPECT_THAT(Findings(r),
                testing::ElementsAre(testing::AllOf(
                    HasSubstr("error 0: the file is not text: "),
                    HasSubstr("control bytes, and it starts 4d 5a 90 00 03 00 00 00"))));
    std::ostringstream out;
    sim::Print_Check_Text(out, "junk.bin", false, r);
    // The printed report must contain no control byte except tab (0x09) and newline (0x0a).
    EXPECT_THAT(out.str(), testing::Not(testing::ContainsRegex("[\x01-\x08\x0b-\x1f\x7f]")));
    // The summary line still comes last, with one error.
    EXPECT_THAT(out.str(), testing::EndsWith("result: 1 error, 0 warnings\n"));

    // A text file with a control byte in a value: read, and the byte shown as \xNN.
    const sim::SettingsReport text = sim::Check_Settings_Bytes(
        "[General]\n" + Texts("x", "PPAGE_Message") + "PPAGE_Message=red\x1b[31m\n", "",
        sim::SettingsReading::As_Meant);
    std::ostringstream shown;
    sim::Print_Check_Text(shown, "text.ini", false, text);
    EXPECT_THAT(shown.str(), HasSubstr("\"red\\x1b[31m\""));
    EXPECT_THAT(shown.str(), HasSubstr("warning: text.ini:6: control bytes in the file (1, the "
                                       "first on this line; shown as \\xNN)"));
}

TEST(SettingsCheck, text_lengths_are_in_characters_and_in_bytes_where_they_differ) {
    // ö in UTF-8 takes two bytes, so each character and byte count below differs.
    const std::string o_umlaut = "\xc3\xb6";
    std::string long_text;
    for (int i = 0; i < 124; ++i)
        long_text += o_umlaut;
    const sim::SettingsReport r = sim::Check_Settings_Bytes(
        "[General]\n" + Texts("x", "PPAGE_Message") + "PPAGE_Message=" + long_text + "\n" +
            "[Map]\nRemoteC4Limit_Message=J" + o_umlaut + "rg\n",
        "Map", sim::SettingsReading::As_Meant);
    // 124 characters take 248 bytes, and 7 + 1 + 248 = 256 bytes is over the 255-byte line, so the
    // limit is judged in bytes.
    EXPECT_THAT(Findings(r), testing::Contains(HasSubstr(
                                 "PPAGE_Message is too long ever to be sent (124 characters, 248 "
                                 "bytes; a page line holds at most 255 bytes)")));
    std::ostringstream out;
    sim::Print_Check_Text(out, "t.ini", true, r);
    EXPECT_THAT(out.str(), HasSubstr("from [Map], line 8, 4 characters, 5 bytes\n"));
    EXPECT_THAT(out.str(), HasSubstr("from [General], line 6, 124 characters, 248 bytes\n"));
}

TEST(SettingsCheck, a_key_given_again_is_found_among_thousands_and_named_with_the_first) {
    std::string file = "[General]\n";
    for (int i = 0; i < 20000; ++i)
        file += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    file += "[GENERAL]\nkey19999=again\nKEY7=again\nKey20000=new\n";
    const sim::SettingsReport r =
        sim::Check_Settings_Bytes(file, "", sim::SettingsReading::As_Meant);
    std::vector<std::string> again;
    for (const std::string& f : Findings(r))
        if (f.find("is given again") != std::string::npos)
            again.push_back(f);
    EXPECT_THAT(again, testing::ElementsAre(
                           "warning 20003: key19999 is given again in [GENERAL]; the first one, at "
                           "line 20001, counts",
                           "warning 20004: KEY7 is given again in [GENERAL]; the first one, at "
                           "line 9, counts"));
}

TEST(SettingsCheck, the_readable_report_shows_the_first_findings_and_every_error) {
    std::string file = "[General]\n" + Texts("x");
    for (size_t i = 0; i < sim::Findings_Shown + 50; ++i)
        file += "Colour" + std::to_string(i) + "=red\n";
    file += "TimedC4Limit=two\n";
    const sim::SettingsReport r =
        sim::Check_Settings_Bytes(file, "", sim::SettingsReading::As_Meant);
    std::ostringstream out;
    sim::Print_Check_Text(out, "many.ini", false, r);
    const std::string text = out.str();
    // Colour99 shows and Colour100 does not, so 100 findings are shown.
    EXPECT_THAT(text, HasSubstr("unknown key \"Colour99\""));
    EXPECT_THAT(text, testing::Not(HasSubstr("unknown key \"Colour100\"")));
    // The error is printed although it comes after the cut-off.
    EXPECT_THAT(text, HasSubstr("error: many.ini:157: TimedC4Limit = \"two\""));
    // 150 unknown-key warnings plus the note for "two" read as 0 make 151 findings; after the 100
    // shown, 51 remain.
    EXPECT_THAT(text, HasSubstr("... and 51 more warnings and notes (--json lists every one)\n"
                                "result: 1 error, 150 warnings\n"));
}

// A missing path, a folder and a device each make Read_Settings_Bytes return false with the path
// at the head of the error.
TEST(SettingsCheck, a_missing_file_a_folder_or_a_device_is_an_error_with_its_path) {
    struct Row {
        const char* Path;
        const char* Error;
    };
    for (const Row& row : {Row{"no/such/tarnwick.ini", "no/such/tarnwick.ini: cannot be read"},
                           Row{".", ".: is a folder, not a settings file"},
                           Row{"/dev/null", "/dev/null: is a device, not a settings file"}}) {
        SCOPED_TRACE(row.Path);
        std::string bytes, error;
        EXPECT_FALSE(sim::Read_Settings_Bytes(row.Path, bytes, error));
        EXPECT_THAT(error, HasSubstr(row.Error));
    }
}

// Each row gives a file and the one error it must raise, or an empty string for none.
TEST(SettingsCheck, a_file_without_General_is_an_error_naming_the_likely_misspelling_and_its_keys) {
    struct Row {
        std::string File;
        const char* Error; // empty for none
    };
    // [Genral] gets a suggestion plus the keys that only its own map would read. A file without
    // any [General] falls back to defaults. A file with only a comment raises no error, and
    // neither does a lower-case [general].
    for (const Row& row : {
             Row{"[Genral]\nTimedC4Limit=3\n" + Texts("x"),
                 "no [General] section, which the plugin reads on every map: [Genral] on line 1: "
                 "did you mean [General]? Its keys are read only on a map whose override section "
                 "is [Genral]: TimedC4Limit (line 2), PPAGE_Message (line 3), "},
             Row{"[C&C_Field.mix]\n" + Texts("x"),
                 "no [General] section, which the plugin reads on every map: wherever no "
                 "override section sets a key, it takes its default"},
             // Nothing set at all: every key at its default, as the warnings say.
             Row{"; nothing yet\n", ""},
             Row{"[general]\n" + Texts("x"), ""},
         }) {
        SCOPED_TRACE(row.File);
        const sim::SettingsReport r =
            sim::Check_Settings_Bytes(row.File, "", sim::SettingsReading::As_Meant);
        std::vector<std::string> errors;
        // Only findings starting "error" are compared.
        for (const std::string& f : Findings(r))
            if (f.rfind("error", 0) == 0)
                errors.push_back(f);
        if (*row.Error)
            EXPECT_THAT(errors, testing::ElementsAre(HasSubstr(row.Error)));
        else
            EXPECT_THAT(errors, testing::IsEmpty());
    }
}

TEST(SettingsCheck, sections_given_twice_and_sections_not_read_on_the_map_are_named_with_lines) {
    const std::string file = "[General]\n" + Texts("x") + // 1-6
                             "[C&C_Field.mix]\n"          // 7
                             "RemoteC4Limit=2\n"          // 8
                             "[C&C_Islands.mix]\n"        // 9
                             "TimedC4Limit=4\n"           // 10
                             "[GENERAL]\n"                // 11
                             "TimedC4Limit=3\n";          // 12
    const sim::SettingsReport r = Check(file, "C&C_Field.mix");
    EXPECT_THAT(
        Findings(r),
        testing::IsSupersetOf(std::vector<testing::Matcher<std::string>>{
            "note 9: [C&C_Islands.mix] is not read on this map, whose override section is "
            "[C&C_Field.mix]: its keys count only where the plugin host names [C&C_Islands.mix]: "
            "TimedC4Limit (line 10)",
            testing::AllOf(
                testing::StartsWith("warning 11: [GENERAL] repeats the section of line 1: the "
                                    "simulator's reader takes both as one section"),
                HasSubstr("what the server's own INI reader does with a section given twice is "
                          "not known. Put every key of [General] under one header, on line 1"))}));
    EXPECT_EQ(r.Value("TimedC4Limit").Number, 3);
    // Overrides lists other sections only when no section is named.
    EXPECT_TRUE(r.Overrides.empty()) << "a named section narrows the check to its map";
    // A section named wrong: its nearest is suggested in the warning, not noted again.
    const sim::SettingsReport misspelt = Check(file, "C&C_Feild.mix");
    EXPECT_EQ(misspelt.Nearest_Section, "C&C_Field.mix");
    EXPECT_THAT(Findings(misspelt), Not(testing::Contains(HasSubstr("note 7:"))));
    EXPECT_THAT(Findings(misspelt), testing::Contains(HasSubstr("note 9: [C&C_Islands.mix]")));
    // Repeats and unread sections are warnings and notes, never errors.
    EXPECT_EQ(r.Count(sim::Severity::Error), 0u);
}

TEST(SettingsCheck, without_a_section_named_every_other_section_is_shown_as_a_possible_map) {
    const std::string file = "[General]\n" + Texts("x") + // 1-6
                             "[C&C_Field.mix]\n"          // 7
                             "RemoteC4Limit=0\n"          // 8
                             "Colour=red\n"               // 9
                             "[C&C_Islands.mix]\n"        // 10
                             "[c&c_field.mix]\n"          // 11
                             "PPAGE_Message=" +
                             std::string(247, 'a') + "\n"; // 12
    const sim::SettingsReport r = Check(file);
    ASSERT_EQ(r.Overrides.size(), 2u);
    const sim::OverrideSection& field = r.Overrides[0];
    EXPECT_EQ(field.Name, "C&C_Field.mix");
    EXPECT_EQ(field.Line, 7u);
    ASSERT_EQ(field.Values.size(), 2u);
    EXPECT_STREQ(field.Values[0].Key->Name, "RemoteC4Limit");
    EXPECT_EQ(field.Values[0].Number, 0);
    EXPECT_EQ(field.Values[1].Line, 12u);
    std::vector<size_t> lines;
    for (const sim::Finding* f : r.Findings_Within(field))
        lines.push_back(f->Line);
    EXPECT_THAT(lines, testing::ElementsAre(8, 9, 11, 12))
        << "its two parts, not [C&C_Islands.mix]";
    // [C&C_Islands.mix] sets nothing, so its value list is empty.
    EXPECT_TRUE(r.Overrides[1].Values.empty());
    // A map's values are judged as the plugin would judge them there.
    EXPECT_THAT(Findings(r), testing::IsSupersetOf(std::vector<testing::Matcher<std::string>>{
                                 "note 8: RemoteC4Limit in [C&C_Field.mix] is 0: every charge "
                                 "that this limit counts is removed",
                                 HasSubstr("warning 12: PPAGE_Message in [C&C_Field.mix] is not "
                                           "sent to players whose id has more than 1 digit")}));

    std::ostringstream text;
    sim::Print_Check_Text(text, "maps.ini", false, r);
    EXPECT_THAT(text.str(),
                HasSubstr("pages switched off (-1): none\n\n"
                          "other sections, each a map's possible override section (--section NAME "
                          "shows one map):\n"
                          "  [C&C_Field.mix], line 7\n"
                          "    RemoteC4Limit            0           line 8\n"
                          "    PPAGE_Message            text        line 12, 247 "
                          "characters\n"));
    EXPECT_THAT(text.str(), HasSubstr("    findings: 3 warnings, 1 note, on lines 8, 9, 11, 12 "
                                      "(below)\n"
                                      "  [C&C_Islands.mix], line 10\n"
                                      "    sets no key the plugin reads\n"
                                      "    findings: none\n\n"));
    // The JSON form puts each override's values first, then its findings, and an empty section has
    // empty arrays.
    std::ostringstream json;
    sim::Print_Check_Json(json, "maps.ini", false, r);
    EXPECT_THAT(
        json.str(),
        HasSubstr("\"overrides\":[\n  {\"section\":\"C&C_Field.mix\",\"line\":7,\"values\":[\n"
                  "    {\"key\":\"RemoteC4Limit\",\"kind\":\"integer\",\"value\":0,"
                  "\"source\":\"override\",\"line\":8},"));
    EXPECT_THAT(json.str(), HasSubstr("],\"findings\":[\n    {\"level\":\"note\",\"line\":8,"));
    EXPECT_THAT(json.str(), HasSubstr("{\"section\":\"C&C_Islands.mix\",\"line\":10,"
                                      "\"values\":[],\"findings\":[]}]"));

    // Narrowed to one map, neither form lists the others.
    const sim::SettingsReport one = Check(file, "C&C_Field.mix");
    // A section is named here and the third argument is true, unlike the full report above.
    std::ostringstream narrowed_text, narrowed_json;
    sim::Print_Check_Text(narrowed_text, "maps.ini", true, one);
    sim::Print_Check_Json(narrowed_json, "maps.ini", true, one);
    // Neither form, narrowed to one map, shows the other sections.
    EXPECT_THAT(narrowed_text.str(), Not(HasSubstr("other sections")));
    EXPECT_THAT(narrowed_json.str(), Not(HasSubstr("\"overrides\"")));
}
