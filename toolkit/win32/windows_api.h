// The one place that includes <windows.h>, with the settings the whole
// project builds against.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // Windows Vista, the oldest system the manifest names
#endif
#ifndef WINVER
#define WINVER _WIN32_WINNT
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>
