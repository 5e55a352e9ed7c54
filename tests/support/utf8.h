// UTF-16 to UTF-8 for the Windows test helpers' output, and texts escaped
// to one line of it.
#pragma once

#include <string>

#include "toolkit/win32/windows_api.h"

namespace varnox::testing {

inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

// |text| on one line: line breaks, tabs and backslashes escaped C-style.
inline std::string Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      case L'\\': out += L"\\\\"; break;
      default: out += c;
    }
  }
  return Utf8(out);
}

}  // namespace varnox::testing
