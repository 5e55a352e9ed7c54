// The running executable's own path, read at whatever length it has. Header
// only, so that the packer's Windows build reads its path the same way
// without linking the installer's platform layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/system_result.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

// Fails with the system's code when the path cannot be read, or is longer
// than any path Windows can start a program from.
inline SystemResult<std::wstring> ReadModulePath() {
  constexpr std::size_t kLongestPath = 32768;
  std::vector<wchar_t> buffer(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit comes back cut to the buffer's size.
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return SystemError{::GetLastError()};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    if (buffer.size() >= kLongestPath) return SystemError{ERROR_INSUFFICIENT_BUFFER};
    buffer.assign(std::min(buffer.size() * 2, kLongestPath), L'\0');
  }
}

}  // namespace varnox::platform
