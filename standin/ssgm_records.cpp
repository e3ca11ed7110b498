/*
 * Builds and reads fixed byte records for SSGM, with every field placed at an ssgm_layout offset.
 * Text fields use the host string form: a length word, a capacity word, and either the characters
 * in place or a pointer to a block. The capacity word tells the two apart. Version and plugin
 * records start with empty strings for the plugin to fill, and on destruction release any block
 * the plugin allocated.
 */
#include "standin/ssgm_records.h"

#include "standin/allocator.h"

#include <cstring>

namespace standin {

using namespace ssgm_layout;

namespace {

void Put_Word(unsigned char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

uint32_t Word_At(const unsigned char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

char* Pointer_At(const unsigned char* at) {
    char* pointer;
    std::memcpy(&pointer, at, sizeof pointer);
    return pointer;
}

// The host string at `s` holding `text`: in place when it fits, else at `block`, which
// the caller keeps. The word before the text is left alone.
void Put_Host_String(unsigned char* s, const std::string& text, const char* block) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    // Clears the bytes from the text area up to the length word, so no old text or pointer bytes
    // remain beside the new value.
    std::memset(s + Host_String_Text, 0, Host_String_Length - Host_String_Text);
    // A text of up to Host_String_In_Place characters goes in place with its terminator, and its
    // capacity is set to exactly that limit.
    if (length <= Host_String_In_Place) {
        std::memcpy(s + Host_String_Text, text.c_str(), length + 1);
        Put_Word(s + Host_String_Capacity, Host_String_In_Place);
    } else {
        // Only the pointer is stored, so the caller's block must stay valid for as long as the
        // record is read.
        std::memcpy(s + Host_String_Text, &block, sizeof block);
        Put_Word(s + Host_String_Capacity, length);
    }
    Put_Word(s + Host_String_Length, length);
}

// An empty host string, as SSGM hands one to the plugin to fill in.
void Put_Empty_Host_String(unsigned char* s) {
    std::memset(s, 0, Host_String_Size);
    Put_Host_String(s, "", nullptr);
}

bool Host_String_In_Block(const unsigned char* s) {
    // A capacity equal to the in-place limit still means in place; only a larger capacity means a
    // pointer.
    return Word_At(s + Host_String_Capacity) > Host_String_In_Place;
}

HostText Read_Host_String(const unsigned char* s) {
    HostText text;
    text.In_Block = Host_String_In_Block(s);
    const char* characters = text.In_Block ? Pointer_At(s + Host_String_Text)
                                           : reinterpret_cast<const char*>(s + Host_String_Text);
    // Copies exactly the length word's count of characters, so the result does not depend on a
    // terminator.
    text.Text.assign(characters, Word_At(s + Host_String_Length));
    return text;
}

// A text the plugin put into a block of the server's allocator: SSGM frees it there.
void Release_Host_String(const unsigned char* s) {
    if (Host_String_In_Block(s))
        Release(Pointer_At(s + Host_String_Text));
}

} // namespace

HostVersionRecord::HostVersionRecord() {
    Put_Empty_Host_String(bytes_ + Version_Record_Version);
}

// Releases the text only when the capacity marks it as a block, since text held in place owns no
// memory.
HostVersionRecord::~HostVersionRecord() {
    Release_Host_String(bytes_ + Version_Record_Version);
}

HostText HostVersionRecord::Version() const {
    return Read_Host_String(bytes_ + Version_Record_Version);
}

HostPluginRecord::HostPluginRecord() {
    Put_Empty_Host_String(bytes_ + Plugin_Record_Title);
    Put_Empty_Host_String(bytes_ + Plugin_Record_Version);
}

HostPluginRecord::~HostPluginRecord() {
    Release_Host_String(bytes_ + Plugin_Record_Title);
    Release_Host_String(bytes_ + Plugin_Record_Version);
}

HostText HostPluginRecord::Title() const {
    return Read_Host_String(bytes_ + Plugin_Record_Title);
}

HostText HostPluginRecord::Version() const {
    return Read_Host_String(bytes_ + Plugin_Record_Version);
}

HostSettingsRecord::HostSettingsRecord() {
    Set_File_Log_All(false);
    Set_Console_Echo(false);
    Set_Log_File_Prefix("");
}

void HostSettingsRecord::Set_File_Log_All(bool on) {
    bytes_[Settings_File_Log_All] = on ? 1 : 0;
}

void HostSettingsRecord::Set_Console_Echo(bool on) {
    bytes_[Settings_Console_Echo] = on ? 1 : 0;
}

void HostSettingsRecord::Set_Log_File_Prefix(const std::string& prefix) {
    // A long prefix is copied into long_prefix_ so that the stored pointer outlives the caller's
    // string; a short prefix ignores the block argument.
    if (prefix.size() > Host_String_In_Place)
        long_prefix_ = prefix;
    Put_Host_String(bytes_ + Settings_Log_File_Prefix, prefix, long_prefix_.c_str());
}

HostContextRecord::HostContextRecord(const std::string& section_name) {
    Set_Section_Name(section_name);
}

void HostContextRecord::Set_Section_Name(const std::string& name) {
    // One byte is kept for the terminator; for example, with 10 bytes after the offset, a
    // 12-character name keeps 9 characters.
    const size_t room = Context_Size - Context_Section_Name - 1;
    const size_t length = name.size() < room ? name.size() : room;
    std::memcpy(bytes_ + Context_Section_Name, name.data(), length);
    bytes_[Context_Section_Name + length] = '\0';
}

} // namespace standin
