#include "toolkit/format.h"

#include <charconv>
#include <cstddef>

namespace varnox::toolkit {

std::int64_t FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::kSigned: return signed_;
    case Kind::kFloating: return static_cast<std::int64_t>(floating_);
    case Kind::kUnsigned:
    case Kind::kPointer: return static_cast<std::int64_t>(unsigned_);
    case Kind::kText: break;
  }
  return 0;
}

std::uint64_t FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::kSigned: return static_cast<std::uint64_t>(signed_);
    case Kind::kFloating: return static_cast<std::uint64_t>(static_cast<std::int64_t>(floating_));
    case Kind::kUnsigned:
    case Kind::kPointer: return unsigned_;
    case Kind::kText: break;
  }
  return 0;
}

double FormatArg::AsFloating() const {
  switch (kind_) {
    case Kind::kSigned: return static_cast<double>(signed_);
    case Kind::kFloating: return floating_;
    case Kind::kUnsigned:
    case Kind::kPointer: return static_cast<double>(unsigned_);
    case Kind::kText: break;
  }
  return 0.0;
}

namespace {

struct Spec {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;
  bool wide64 = false;  // ll or I64: the argument is read as 64 bits
  wchar_t conversion = 0;
};

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring Digits(std::uint64_t value, int base, bool upper) {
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

// Pads |body| (with its sign already in |sign|) to the width of |spec|.
std::wstring Pad(const Spec& spec, std::wstring sign, std::wstring body, bool numeric) {
  const std::size_t length = sign.size() + body.size();
  const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  if (length >= width) return sign + body;
  const std::size_t fill = width - length;
  if (spec.leftAlign) return sign + body + std::wstring(fill, L' ');
  if (spec.zeroPad && numeric) return sign + std::wstring(fill, L'0') + body;
  return std::wstring(fill, L' ') + sign + body;
}

std::wstring FormatInteger(const Spec& spec, const FormatArg& arg) {
  const bool isSigned = spec.conversion == L'd' || spec.conversion == L'i';
  std::wstring sign;
  std::uint64_t magnitude = 0;
  if (isSigned) {
    std::int64_t value = arg.AsSigned();
    if (!spec.wide64) value = static_cast<std::int32_t>(value);
    if (value < 0) {
      sign = L"-";
      magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
    } else {
      magnitude = static_cast<std::uint64_t>(value);
    }
  } else {
    magnitude = arg.AsUnsigned();
    if (!spec.wide64) magnitude = static_cast<std::uint32_t>(magnitude);
  }
  const int base = (spec.conversion == L'x' || spec.conversion == L'X') ? 16 : 10;
  std::wstring digits = Digits(magnitude, base, spec.conversion == L'X');
  if (spec.precision >= 0) {
    if (spec.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(spec.precision)) {
      digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), L'0');
    }
  }
  Spec padding = spec;
  if (spec.precision >= 0) padding.zeroPad = false;  // as printf: precision disables '0'
  return Pad(padding, sign, digits, true);
}

std::wstring FormatFloating(const Spec& spec, const FormatArg& arg) {
  const double value = arg.AsFloating();
  const int precision = spec.precision >= 0 ? spec.precision : 6;
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value,
                                    std::chars_format::fixed, precision);
  std::wstring body = error == std::errc() ? Widen(std::string_view(buffer, static_cast<std::size_t>(end - buffer)))
                                           : std::wstring();
  return Pad(spec, value < 0 ? L"-" : L"", body, true);
}

std::wstring FormatPointer(const Spec& spec, const FormatArg& arg) {
  std::wstring digits = Digits(arg.AsUnsigned(), 16, true);
  const std::size_t pointerDigits = sizeof(void*) * 2;
  if (digits.size() < pointerDigits) digits.insert(0, pointerDigits - digits.size(), L'0');
  return Pad(spec, L"", digits, false);
}

std::wstring FormatText(const Spec& spec, const FormatArg& arg) {
  std::wstring body;
  if (arg.kind() == FormatArg::Kind::kText) {
    body = std::wstring(arg.text());
  } else if (arg.kind() == FormatArg::Kind::kFloating) {
    Spec plain;
    plain.conversion = L'f';
    body = FormatFloating(plain, arg);
  } else {
    Spec plain;
    plain.conversion = arg.kind() == FormatArg::Kind::kSigned ? L'd' : L'u';
    plain.wide64 = true;
    body = FormatInteger(plain, arg);
  }
  if (spec.precision >= 0 && body.size() > static_cast<std::size_t>(spec.precision)) {
    body.resize(static_cast<std::size_t>(spec.precision));
  }
  return Pad(spec, L"", body, false);
}

// Reads a conversion specification starting just after '%'. Returns false when
// the text after '%' is not a complete specification.
bool ParseSpec(std::wstring_view format, std::size_t& pos, Spec& spec) {
  for (; pos < format.size(); ++pos) {
    if (format[pos] == L'-') {
      spec.leftAlign = true;
    } else if (format[pos] == L'0') {
      spec.zeroPad = true;
    } else if (format[pos] != L'+' && format[pos] != L' ' && format[pos] != L'#') {
      break;
    }
  }
  for (; pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9'; ++pos) {
    if (spec.width < 10000) spec.width = spec.width * 10 + (format[pos] - L'0');
  }
  if (pos < format.size() && format[pos] == L'.') {
    ++pos;
    spec.precision = 0;
    for (; pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9'; ++pos) {
      if (spec.precision < 10000) spec.precision = spec.precision * 10 + (format[pos] - L'0');
    }
  }
  if (format.substr(pos, 3) == L"I64") {
    spec.wide64 = true;
    pos += 3;
  } else if (format.substr(pos, 3) == L"I32") {
    pos += 3;
  } else if (format.substr(pos, 2) == L"ll") {
    spec.wide64 = true;
    pos += 2;
  } else if (pos < format.size() && (format[pos] == L'l' || format[pos] == L'h' || format[pos] == L'w')) {
    ++pos;
  }
  if (pos >= format.size()) return false;
  spec.conversion = format[pos++];
  return true;
}

}  // namespace

std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args) {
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
    Spec spec;
    if (!ParseSpec(format, pos, spec)) {
      out.append(format.substr(start));
      break;
    }
    const bool known = std::wstring_view(L"diuxXscpf").find(spec.conversion) != std::wstring_view::npos;
    if (!known) {
      out.append(format.substr(start, pos - start));
      continue;
    }
    if (next >= args.size()) continue;  // missing argument: nothing
    const FormatArg& arg = args[next++];
    switch (spec.conversion) {
      case L'd':
      case L'i':
      case L'u':
      case L'x':
      case L'X': out += FormatInteger(spec, arg); break;
      case L'f': out += FormatFloating(spec, arg); break;
      case L'p': out += FormatPointer(spec, arg); break;
      case L'c': {
        const wchar_t ch = arg.kind() == FormatArg::Kind::kText
                               ? (arg.text().empty() ? L'\0' : arg.text().front())
                               : static_cast<wchar_t>(arg.AsUnsigned());
        out += Pad(spec, L"", std::wstring(1, ch), false);
        break;
      }
      default: out += FormatText(spec, arg); break;
    }
  }
  return out;
}

}  // namespace varnox::toolkit
