/*
 * Converts between UTF-16 and the calling thread's ANSI code page, with AskSizeThenFill measuring
 * in a first pass and writing in a second. Empty input, input over the length limit and a failed
 * conversion all give an empty string, so a caller cannot tell them apart.
 */
#include "platform/win32/win32_text_codec.h"

#include <limits>

#include "platform/win32/win32_sized_buffer.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

std::string Win32TextCodec::ToAnsi(std::wstring_view text) const {
  // Byte counts of either form must fit the calls' int and DWORD sizes.
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 4)) return {};
  const int length = static_cast<int>(text.size());
  const FilledBuffer out = AskSizeThenFill([&](void* buffer, DWORD& size) {
    // The length is passed explicitly, so no terminator is written or counted and out.size covers
    // exactly the text.
    const int written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), length, static_cast<char*>(buffer),
                                              static_cast<int>(size), nullptr, nullptr);
    size = written > 0 ? static_cast<DWORD>(written) : 0;
    return written > 0;
  });
  if (!out) return {};
  return std::string(reinterpret_cast<const char*>(out.bytes.get()), out.size);
}

std::wstring Win32TextCodec::FromAnsi(std::string_view text) const {
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 4)) return {};
  const int length = static_cast<int>(text.size());
  const FilledBuffer out = AskSizeThenFill([&](void* buffer, DWORD& size) {
    // The system counts characters here and the helper counts bytes: three characters are reported
    // as 6 bytes, and the second pass hands 6 / 2 = 3 back as the capacity.
    const int written = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, static_cast<wchar_t*>(buffer),
                                              static_cast<int>(size / sizeof(wchar_t)));
    size = written > 0 ? static_cast<DWORD>(written) * sizeof(wchar_t) : 0;
    return written > 0;
  });
  if (!out) return {};
  return std::wstring(reinterpret_cast<const wchar_t*>(out.bytes.get()), out.size / sizeof(wchar_t));
}

}  // namespace varnox::platform
