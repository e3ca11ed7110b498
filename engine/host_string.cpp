/*
 * Reads and assigns SSGM host strings: Capacity tells where the text lives, inline up to
 * Host_String_Inline_Capacity and otherwise in a Plugin_Alloc block, and a null text is assigned
 * as empty.
 */
#include "engine/host_string.h"

#include "engine/host_memory.h"

#include <cstring>

const char* Host_String_Text(const HostString& s) {
    return s.Capacity <= Host_String_Inline_Capacity ? s.Storage.Inline : s.Storage.Block;
}

bool Host_String_Assign(HostString& s, const char* text) {
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    char* old_block = s.Capacity > Host_String_Inline_Capacity ? s.Storage.Block : nullptr;
    if (length <= Host_String_Inline_Capacity) {
        std::memcpy(s.Storage.Inline, text, length + 1);
        s.Capacity = Host_String_Inline_Capacity;
    } else {
        char* block = static_cast<char*>(Plugin_Alloc(length + 1));
        if (!block)
            return false;
        std::memcpy(block, text, length + 1);
        s.Storage.Block = block;
        // Capacity records the length, not the block size, so Host_String_Text picks Block for any
        // length above the inline limit.
        s.Capacity = static_cast<uint32_t>(length);
    }
    s.Length = static_cast<uint32_t>(length);
    // Freed only after the copy, so text may lie in the old block itself; a failed allocation
    // returns before anything is changed or freed.
    Plugin_Free(old_block);
    return true;
}
