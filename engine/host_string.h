// Reading and writing SSGM's host strings (host/ssgm.h), whose longer texts live in
// blocks of the server's allocator.
#pragma once

#include "host/ssgm.h"

// The text of a host string, wherever it is kept.
const char* Host_String_Text(const HostString& s);

// Assigns a text: short texts in place, longer ones in a block from Host_Alloc, the old
// block given back. Returns false, leaving the string as it was, when no block can be had.
bool Host_String_Assign(HostString& s, const char* text);
