// The Win32 headers as the Windows layer and its tests include them: without min/max macros
// and the rarely used parts, and without the macros that would rename the layer's methods.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// windows.h maps these names to its own A/W functions (and GetCurrentTime to GetTickCount),
// which would rename the layer's methods.
#undef CreateDirectory
#undef GetEnvironmentVariable
#undef GetCurrentTime
