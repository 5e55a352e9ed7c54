// The system's error of a Win32 call that reports failure as FALSE (or a
// null handle) and its cause in GetLastError. Call at the failing line,
// before anything else can change the last error.
#pragma once

#include "platform/system_result.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

inline SystemError LastError() { return SystemError{::GetLastError()}; }

inline SystemStatus StatusOf(BOOL succeeded) {
  if (!succeeded) return LastError();
  return {};
}

}  // namespace varnox::platform
