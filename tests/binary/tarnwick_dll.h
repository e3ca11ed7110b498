// The Tarnwick.dll of the win32 build, which the binary tests load.
#pragma once

#include "winload/pe_loader.h"

#include <cstring>

constexpr char Tarnwick_Dll_Path[] = TARNWICK_DLL;
