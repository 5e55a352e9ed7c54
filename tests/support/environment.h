// An environment variable for the Windows test helpers, which are steered
// by the environment the tests hand them.
#pragma once

#include <string>
#include <vector>

#include "toolkit/win32/windows_api.h"

namespace varnox::testing {

// The variable's value; empty when it is not set.
inline std::wstring Environment(const wchar_t* name) {
  std::vector<wchar_t> buffer(32768, L'\0');  // the largest value the system allows
  const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : std::wstring();
}

}  // namespace varnox::testing
