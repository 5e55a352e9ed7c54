#include "toolkit/format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

#include "toolkit/fixed_notation.h"

namespace varnox::toolkit {

namespace {

// A double as the nearest 64-bit integer the conversion can give: NaN as 0,
// values beyond the range as its limits (converting those is undefined).
std::int64_t ClampToInt64(double value) {
  // 2^63 is exact as a double but one past the largest result, hence >= here; -2^63 itself is in
  // range, hence < below.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // NaN must go first: both range tests are false for it, so it would reach the cast.
  if (value != value) return 0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t FormatArg::AsSigned() const {
  switch (m_kind) {
    case Kind::kSigned: return m_signed;
    case Kind::kFloating: return ClampToInt64(m_floating);
    case Kind::kUnsigned:
    case Kind::kPointer: return static_cast<std::int64_t>(m_unsigned);
    case Kind::kText: break;
  }
  return 0;
}

std::uint64_t FormatArg::AsUnsigned() const {
  switch (m_kind) {
    case Kind::kSigned: return static_cast<std::uint64_t>(m_signed);
    case Kind::kFloating: return static_cast<std::uint64_t>(ClampToInt64(m_floating));
    case Kind::kUnsigned:
    case Kind::kPointer: return m_unsigned;
    case Kind::kText: break;
  }
  return 0;
}

double FormatArg::AsFloating() const {
  switch (m_kind) {
    case Kind::kSigned: return static_cast<double>(m_signed);
    case Kind::kFloating: return m_floating;
    case Kind::kUnsigned:
    case Kind::kPointer: return static_cast<double>(m_unsigned);
    case Kind::kText: break;
  }
  return 0.0;
}

namespace {

struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  // -1 means none was given, which differs from 0: "%f" then gives six places, "%.0f" none.
  int precision = -1;
  bool wide64 = false;  // ll or I64: the argument is read as 64 bits
  wchar_t letter = 0;  // d i u x X s c p f
};

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring Digits(std::uint64_t value, int base, bool upper) {
  // Room enough for 64 bits (20 decimal or 16 hex digits), so the conversion cannot run out of
  // space.
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::wstring digits = Widen(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  if (upper) {
    for (wchar_t& c : digits) {
      if (c >= L'a' && c <= L'f') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
  }
  return digits;
}

// Pads |body| (with its sign already in |sign|) to the width of |conversion|.
std::wstring Pad(const Conversion& conversion, std::wstring sign, std::wstring body, bool numeric) {
  const std::size_t length = sign.size() + body.size();
  const std::size_t width = conversion.width > 0 ? static_cast<std::size_t>(conversion.width) : 0;
  if (length >= width) return sign + body;
  const std::size_t fill = width - length;
  // Tested before zeroPad, so '-' wins over '0'.
  if (conversion.leftAlign) return sign + body + std::wstring(fill, L' ');
  // Zeros go between sign and digits: "%05d" of -42 gives "-0042". This is why the sign travels
  // apart from the body.
  if (conversion.zeroPad && numeric) return sign + std::wstring(fill, L'0') + body;
  return std::wstring(fill, L' ') + sign + body;
}

std::wstring FormatInteger(const Conversion& conversion, const FormatArg& arg) {
  const bool isSigned = conversion.letter == L'd' || conversion.letter == L'i';
  std::wstring sign;
  std::uint64_t magnitude = 0;
  if (isSigned) {
    std::int64_t value = arg.AsSigned();
    // Without a 64-bit prefix only the low 32 bits count: 4294967295 under "%d" prints -1.
    if (!conversion.wide64) value = static_cast<std::int32_t>(value);
    if (value < 0) {
      sign = L"-";
      // Negating the smallest value directly would overflow. Adding 1 first avoids that: -5
      // becomes 4, then 5, and the minimum becomes 2^63.
      magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
    } else {
      magnitude = static_cast<std::uint64_t>(value);
    }
  } else {
    magnitude = arg.AsUnsigned();
    // Keeps a negative 32-bit argument at eight hex digits: -1 under "%x" is "ffffffff".
    if (!conversion.wide64) magnitude = static_cast<std::uint32_t>(magnitude);
  }
  const int base = (conversion.letter == L'x' || conversion.letter == L'X') ? 16 : 10;
  std::wstring digits = Digits(magnitude, base, conversion.letter == L'X');
  if (conversion.precision >= 0) {
    // As printf: zero at precision 0 has no digits, though a width still pads.
    if (conversion.precision == 0 && magnitude == 0) digits.clear();
    // For integers the precision is a minimum digit count: "%.3d" of -7 gives "-007".
    if (digits.size() < static_cast<std::size_t>(conversion.precision)) {
      digits.insert(0, static_cast<std::size_t>(conversion.precision) - digits.size(), L'0');
    }
  }
  Conversion padding = conversion;
  if (conversion.precision >= 0) padding.zeroPad = false;  // as printf: precision disables '0'
  return Pad(padding, sign, digits, true);
}

std::wstring FormatFloating(const Conversion& conversion, const FormatArg& arg, std::wstring_view separator) {
  const double value = arg.AsFloating();
  const int precision = conversion.precision >= 0 ? conversion.precision : 6;
  const bool negative = std::signbit(value) && !std::isnan(value);
  std::wstring body = Widen(FixedNotation(negative ? -value : value, precision));
  if (const std::size_t point = body.find(L'.'); point != std::wstring::npos) body.replace(point, 1, separator);
  return Pad(conversion, negative ? L"-" : L"", body, true);
}

std::wstring FormatPointer(const Conversion& conversion, const FormatArg& arg) {
  std::wstring digits = Digits(arg.AsUnsigned(), 16, true);
  // Filled to the full pointer size, 16 digits in a 64-bit build. The '0' flag has no effect, as
  // Pad is told this is not a number.
  const std::size_t pointerDigits = sizeof(void*) * 2;
  if (digits.size() < pointerDigits) digits.insert(0, pointerDigits - digits.size(), L'0');
  return Pad(conversion, L"", digits, false);
}

std::wstring FormatText(const Conversion& conversion, const FormatArg& arg, std::wstring_view separator) {
  std::wstring body;
  if (arg.kind() == FormatArg::Kind::kText) {
    body = std::wstring(arg.text());
  } else if (arg.kind() == FormatArg::Kind::kFloating) {
    Conversion plain;
    plain.letter = L'f';
    body = FormatFloating(plain, arg, separator);
  } else {
    Conversion plain;
    plain.letter = arg.kind() == FormatArg::Kind::kSigned ? L'd' : L'u';
    plain.wide64 = true;
    body = FormatInteger(plain, arg);
  }
  if (conversion.precision >= 0 && body.size() > static_cast<std::size_t>(conversion.precision)) {
    body.resize(static_cast<std::size_t>(conversion.precision));
  }
  return Pad(conversion, L"", body, false);
}

// Whether the first letter of |text| that has a direction of its own is of
// a right-to-left script (Hebrew, Arabic, Syriac, Thaana, NKo and their
// presentation forms) rather than a left-to-right one (Latin, Greek,
// Cyrillic, the Indic, Thai and East Asian scripts). Digits and
// punctuation have none of their own.
bool StartsRightToLeft(std::wstring_view text) {
  for (const wchar_t c : text) {
    // Arabic digits and their separators are numbers, not letters.
    const bool arabicNumber =
        (c >= 0x0600 && c <= 0x0605) || (c >= 0x0660 && c <= 0x066C) || (c >= 0x06F0 && c <= 0x06F9);
    if (arabicNumber) continue;
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE)) return true;
    const bool ascii = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    const bool otherLetter = (c >= 0x00C0 && c < 0x0590 && c != 0x00D7 && c != 0x00F7) || (c >= 0x0900 && c < 0x2000) ||
                             (c >= 0x3040 && c < 0xD800) || (c >= 0xF900 && c < 0xFB1D);
    if (ascii || otherLetter) return false;
  }
  return false;
}

// Reads a conversion starting just after '%'. Returns false when the text
// after '%' is not a complete one.
bool ParseConversion(std::wstring_view format, std::size_t& pos, Conversion& conversion) {
  // Zeros are taken as flags here, so a width starts at a nonzero digit: "%08d" is zeroPad with
  // width 8. '+', ' ' and '#' are skipped without effect.
  for (; pos < format.size(); ++pos) {
    if (format[pos] == L'-') {
      conversion.leftAlign = true;
    } else if (format[pos] == L'0') {
      conversion.zeroPad = true;
    } else if (format[pos] != L'+' && format[pos] != L' ' && format[pos] != L'#') {
      break;
    }
  }
  for (; pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9'; ++pos) {
    // Stops growing at five digits, 99999 at most, so a long run of digits cannot overflow; the
    // rest are still consumed.
    if (conversion.width < 10000) conversion.width = conversion.width * 10 + (format[pos] - L'0');
  }
  if (pos < format.size() && format[pos] == L'.') {
    ++pos;
    // A '.' without digits means precision 0.
    conversion.precision = 0;
    for (; pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9'; ++pos) {
      if (conversion.precision < 10000) conversion.precision = conversion.precision * 10 + (format[pos] - L'0');
    }
  }
  if (format.substr(pos, 3) == L"I64") {
    conversion.wide64 = true;
    pos += 3;
  } else if (format.substr(pos, 3) == L"I32") {
    // "ll" has to be tried before the single 'l', or the second 'l' of "%lld" would be taken for
    // the conversion letter.
    pos += 3;
  } else if (format.substr(pos, 2) == L"ll") {
    conversion.wide64 = true;
    pos += 2;
  } else if (pos < format.size() && (format[pos] == L'l' || format[pos] == L'h' || format[pos] == L'w')) {
    ++pos;
  }
  if (pos >= format.size()) return false;
  conversion.letter = format[pos++];
  return true;
}

}  // namespace

std::vector<FormatConversion> FormatConversions(std::wstring_view format) {
  std::vector<FormatConversion> found;
  std::size_t pos = 0;
  while (pos < format.size()) {
    if (format[pos++] != L'%') continue;
    if (pos < format.size() && format[pos] == L'%') {
      ++pos;
      continue;
    }
    const std::size_t start = pos - 1;
    Conversion conversion;
    const bool complete = ParseConversion(format, pos, conversion);
    found.push_back({start, (complete ? pos : format.size()) - start, complete ? conversion.letter : L'\0',
                     conversion.wide64});
    if (!complete) break;
  }
  return found;
}

std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args) {
  return FormatArgs(format, args, FormatStyle{});
}

std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args, const FormatStyle& style) {
  constexpr wchar_t kLeftToRightMark = L'\u200E';
  std::wstring out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t next = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const wchar_t c = format[pos++];
    if (c != L'%') {
      out += c;
      continue;
    }
    if (pos < format.size() && format[pos] == L'%') {
      out += L'%';
      ++pos;
      continue;
    }
    const std::size_t start = pos - 1;
    Conversion conversion;
    if (!ParseConversion(format, pos, conversion)) {
      out.append(format.substr(start));
      break;
    }
    const bool known = std::wstring_view(L"diuxXscpf").find(conversion.letter) != std::wstring_view::npos;
    if (!known) {
      out.append(format.substr(start, pos - start));
      continue;
    }
    if (next >= args.size()) continue;  // missing argument: nothing
    const FormatArg& arg = args[next++];
    const std::size_t valueStart = out.size();
    switch (conversion.letter) {
      case L'd':
      case L'i':
      case L'u':
      case L'x':
      case L'X': out += FormatInteger(conversion, arg); break;
      case L'f': out += FormatFloating(conversion, arg, style.decimalSeparator); break;
      case L'p': out += FormatPointer(conversion, arg); break;
      case L'c': {
        const wchar_t ch = arg.kind() == FormatArg::Kind::kText
                               ? (arg.text().empty() ? L'\0' : arg.text().front())
                               : static_cast<wchar_t>(arg.AsUnsigned());
        out += Pad(conversion, L"", std::wstring(1, ch), false);
        break;
      }
      default: out += FormatText(conversion, arg, style.decimalSeparator); break;
    }
    // A number is held whatever its digits; a text unless it reads right to
    // left itself.
    const bool text = conversion.letter == L's' || conversion.letter == L'c';
    if (style.rightToLeft && !(text && StartsRightToLeft(std::wstring_view(out).substr(valueStart)))) {
      out.insert(valueStart, 1, kLeftToRightMark);
      out += kLeftToRightMark;
    }
  }
  return out;
}

}  // namespace varnox::toolkit
