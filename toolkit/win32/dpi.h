// The pixels per inch a window is shown at, and sizes scaled to them. The
// installer declares per-monitor awareness: Windows scales nothing of ours,
// so every size drawn in pixels (fonts made in code, pictures, margins) is
// given at 96 DPI and scaled here.
#pragma once

#include "toolkit/win32/windows_api.h"

namespace varnox::toolkit {

inline constexpr UINT kDefaultDpi = 96;
// Sent by Windows 8.1 and later; the headers name it only for newer targets
// than ours.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// The DPI of the monitor |window| is on; on systems older than Windows 10
// (1607), the screen's.
UINT WindowDpi(HWND window);

// |pixelsAt96| pixels at |dpi|, rounded to the nearest.
inline int ScaleToDpi(int pixelsAt96, UINT dpi) {
  return ::MulDiv(pixelsAt96, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

// The work area of the monitor |window| is on: the screen without the
// taskbar.
RECT WorkAreaOf(HWND window);

}  // namespace varnox::toolkit
