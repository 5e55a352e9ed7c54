// Wide printf-style formatting that gives the same text on every platform.
//
// The log lines and message texts are written in the conventions of the
// Windows wide printf family ("%s" is a wide string, "%I64d" a 64-bit
// integer, "%p" upper-case hex). This formatter implements those conventions
// itself instead of relying on either C runtime, and it is type-safe: every
// argument carries its kind, so a format string that asks for more arguments
// than were given (a message text changed by a packer, say) cannot read
// garbage; missing arguments format as nothing.
//
// Supported: flags '-' and '0', a width, a precision, the length prefixes
// h, l, ll, I32, I64 (accepted and mostly ignored since each argument knows
// its own size), the conversions d i u x X s c p f and "%%".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace varnox::toolkit {

class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kFloating, kText, kPointer };

  template <typename T>
    requires(std::is_integral_v<T> && std::is_signed_v<T> &&
             !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>)
  FormatArg(T value) : m_kind(Kind::kSigned), m_signed(value) {}

  template <typename T>
    requires(std::is_integral_v<T> && std::is_unsigned_v<T> &&
             !std::is_same_v<T, bool> && !std::is_same_v<T, wchar_t>)
  FormatArg(T value) : m_kind(Kind::kUnsigned), m_unsigned(value) {}

  FormatArg(bool value) : m_kind(Kind::kSigned), m_signed(value ? 1 : 0) {}
  FormatArg(double value) : m_kind(Kind::kFloating), m_floating(value) {}
  FormatArg(const wchar_t* text)
      : m_kind(Kind::kText), m_text(text ? std::wstring_view(text) : std::wstring_view()) {}
  FormatArg(std::wstring_view text) : m_kind(Kind::kText), m_text(text) {}
  FormatArg(const std::wstring& text) : m_kind(Kind::kText), m_text(text) {}
  FormatArg(const void* pointer)
      : m_kind(Kind::kPointer), m_unsigned(reinterpret_cast<std::uintptr_t>(pointer)) {}
  // Narrow text has no meaning in a wide format: refuse it at compile time.
  FormatArg(const char*) = delete;

  Kind kind() const { return m_kind; }
  std::int64_t AsSigned() const;
  std::uint64_t AsUnsigned() const;
  double AsFloating() const;
  std::wstring_view text() const { return m_text; }

 private:
  Kind m_kind;
  std::int64_t m_signed = 0;
  std::uint64_t m_unsigned = 0;
  double m_floating = 0.0;
  std::wstring_view m_text;
};

// What a text for a window asks of the formatter that a log line does not.
// The default is the log's: a point, no marks.
struct FormatStyle {
  // Between the whole and the fractional digits of %f: the user's
  // locale's separator in a window.
  std::wstring decimalSeparator = L".";
  // In a right-to-left window a substituted value that does not begin in
  // a right-to-left script (a drive, a path, a number, a Latin name) is put
  // between two LRM marks, so that a drive's colon, a path's backslashes
  // and a number's separators stay where they belong. A value in Arabic or
  // Hebrew letters (a translated unit) is left to the window's direction.
  bool rightToLeft = false;
};

// Formats |format| with |args|. Arguments beyond those the format asks for are
// ignored; conversions without an argument produce no text.
std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args);
std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args, const FormatStyle& style);

// One conversion of a format as FormatArgs reads it: |format|'s units from
// |start| for |length|, and the letter that ends it (any unit, known or not),
// or 0 when the format ends before the conversion does. "%%" is none.
struct FormatConversion {
  std::size_t start = 0;
  std::size_t length = 0;
  wchar_t letter = 0;
  bool wide64 = false;  // ll or I64
};

// The conversions of |format| in order, read exactly as FormatArgs reads
// them: whoever checks a text before it reaches the formatter sees what the
// formatter will see.
std::vector<FormatConversion> FormatConversions(std::wstring_view format);

template <typename... Args>
std::wstring Format(std::wstring_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(format, {});
  } else {
    const FormatArg packed[] = {FormatArg(args)...};
    return FormatArgs(format, packed);
  }
}

template <typename... Args>
std::wstring FormatIn(const FormatStyle& style, std::wstring_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(format, {}, style);
  } else {
    const FormatArg packed[] = {FormatArg(args)...};
    return FormatArgs(format, packed, style);
  }
}

}  // namespace varnox::toolkit
