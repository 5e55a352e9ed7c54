// The one place that owns the "try a buffer, grow it and try again" loop of
// Win32 functions that copy a string into the caller's buffer.
#pragma once

#include <string>
#include <vector>

#include "platform/system_result.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

// |fill(buffer, capacity)| behaves like GetTempPathW: it returns the length
// written (terminator excluded) when the string fits, the capacity needed
// (terminator included) when it does not, and 0 on failure, with the error
// in GetLastError.
template <typename Fill>
SystemResult<std::wstring> ReadGrowingString(Fill fill, DWORD capacity = MAX_PATH) {
  std::vector<wchar_t> buffer(capacity, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      const DWORD error = ::GetLastError();
      // An empty value is a value, not a failure.
      if (error != ERROR_SUCCESS) return SystemError{error};
      return std::wstring();
    }
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.assign(length, L'\0');
  }
}

}  // namespace varnox::platform
