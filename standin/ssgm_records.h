// The plugin host's records that the plugin reads or writes, as raw bytes laid out where
// SSGM keeps its fields: the version record (the host interface's version the plugin
// writes), the plugin record (its title and version), the settings object (FileLogAll,
// ConsoleEcho, LogFilePrefix) and the context object that names the override section.
// The offsets are written out here on their own, so a slip on the plugin's side shows up
// in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct PluginHostSettings;
struct PluginHostContext;

namespace standin {

namespace ssgm_layout {
// SSGM's text form: a word left alone, the text in place up to 15 characters (else the
// address of a block of the server's allocator), the length and the capacity.
constexpr size_t Host_String_Text = 4;
constexpr size_t Host_String_Length = 20;
constexpr size_t Host_String_Capacity = 24;
constexpr size_t Host_String_Size = 28;
constexpr uint32_t Host_String_In_Place = 15; // the capacity of a text kept in place
constexpr size_t Version_Record_Version = 64; // host string
constexpr size_t Version_Record_Flag = 92;    // one byte
constexpr size_t Version_Record_Size = 128;
constexpr size_t Plugin_Record_Title = 4;    // host string
constexpr size_t Plugin_Record_Version = 36; // host string
constexpr size_t Plugin_Record_Size = 128;
constexpr size_t Settings_File_Log_All = 150;
constexpr size_t Settings_Console_Echo = 151;
constexpr size_t Settings_Log_File_Prefix = 196; // host string
constexpr size_t Settings_Size = 256;
constexpr size_t Context_Section_Name = 4; // NUL-terminated characters in place
constexpr size_t Context_Size = 260;
// What the records hold where the plugin has no business reading or writing.
constexpr unsigned char Unused_Fill = 0xA5;
} // namespace ssgm_layout

// A record's bytes: filler at first, where the plugin has no business reading or writing.
template <size_t Size> class RecordBytes {
  public:
    RecordBytes(const RecordBytes&) = delete;
    RecordBytes& operator=(const RecordBytes&) = delete;

    unsigned char Byte(size_t offset) const { return bytes_[offset]; }

  protected:
    RecordBytes() { std::memset(bytes_, ssgm_layout::Unused_Fill, Size); }
    ~RecordBytes() = default;

    alignas(4) unsigned char bytes_[Size];
};

// A host string the plugin wrote, as SSGM reads it back.
struct HostText {
    std::string Text;
    bool In_Block = false; // kept in a block of the server's allocator, not in place
};

// What SSGM_Check_Version fills in: the version of the host interface and a flag.
class HostVersionRecord : public RecordBytes<ssgm_layout::Version_Record_Size> {
  public:
    HostVersionRecord(); // an empty version text
    // SSGM frees the record: a text the plugin put into a block gives the block back to
    // the server's allocator.
    ~HostVersionRecord();

    HostText Version() const;

    void* Record() { return bytes_; }
};

// What SSGM_Plugin_Load fills in: the plugin's title and version.
class HostPluginRecord : public RecordBytes<ssgm_layout::Plugin_Record_Size> {
  public:
    HostPluginRecord();  // empty texts
    ~HostPluginRecord(); // as SSGM frees it: blocks of the texts given back

    HostText Title() const;
    HostText Version() const;

    void* Record() { return bytes_; }
};

class HostSettingsRecord : public RecordBytes<ssgm_layout::Settings_Size> {
  public:
    HostSettingsRecord(); // FileLogAll and ConsoleEcho clear, an empty prefix

    void Set_File_Log_All(bool on);
    void Set_Console_Echo(bool on);
    // Longer prefixes are kept in a block of the record's own, as SSGM keeps them.
    void Set_Log_File_Prefix(const std::string& prefix);

    PluginHostSettings* Record() { return reinterpret_cast<PluginHostSettings*>(bytes_); }

  private:
    std::string long_prefix_;
};

class HostContextRecord : public RecordBytes<ssgm_layout::Context_Size> {
  public:
    explicit HostContextRecord(const std::string& section_name = "");

    // Names longer than the record holds are cut to fit.
    void Set_Section_Name(const std::string& name);

    PluginHostContext* Record() { return reinterpret_cast<PluginHostContext*>(bytes_); }
};

} // namespace standin
