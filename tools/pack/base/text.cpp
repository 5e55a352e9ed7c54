#include "tools/pack/base/text.h"

#include <cstdint>
#include <cstdio>

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

namespace {

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// The code point at |i|, joining a surrogate pair (|i| then points at its
// second half); a lone surrogate stands for itself.
char32_t CodePointAt(std::u16string_view text, std::size_t& i) {
  char32_t code = text[i];
  if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    ++i;
  }
  return code;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      throw PackError("text is not valid UTF-8");
    }
    if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0) throw PackError("text is not valid UTF-8");
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) throw PackError("text is not valid UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) throw PackError("text is not valid UTF-8");
    AppendUtf16(out, code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = CodePointAt(text, i);
    // A lone surrogate has no UTF-8 form: the replacement character says so.
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::u32string out;
  for (std::size_t i = 0; i < wide.size(); ++i) out += CodePointAt(wide, i);
  return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
  if constexpr (sizeof(wchar_t) == 2) {
    return std::wstring(text.begin(), text.end());
  } else {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) out += static_cast<wchar_t>(CodePointAt(text, i));
    return out;
  }
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string out;
  for (wchar_t c : text) AppendUtf16(out, static_cast<char32_t>(c));
  return out;
}

std::string WideToUtf8(std::wstring_view text) { return Utf16ToUtf8(WideToUtf16(text)); }

namespace {

// The code point of the UTF-8 sequence at |at| and its length; a length of 0
// when the bytes there are not UTF-8 (overlong, a surrogate, cut short).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

bool ActsOnTheTerminal(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 || code == 0x200E ||
         code == 0x200F || code == 0x061C || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  char escaped[16];
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = DecodeUtf8(text, at);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
      out += escaped;
      ++at;
      continue;
    }
    if (code == '\n') out += "\\n";
    else if (code == '\r') out += "\\r";
    else if (code == '\t') out += "\\t";
    else if (!ActsOnTheTerminal(code)) out.append(text.substr(at, length));
    else {
      std::snprintf(escaped, sizeof escaped, code < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(code));
      out += escaped;
    }
    at += length;
  }
  return out;
}

std::string TerminalSafeJson(std::string_view json) {
  std::string out;
  char escaped[16];
  for (std::size_t at = 0; at < json.size();) {
    const auto [code, length] = DecodeUtf8(json, at);
    if (length == 0 || code < 0x20 || !ActsOnTheTerminal(code)) {
      out += json[at++];
      continue;
    }
    // Only inside a string can such a character stand, where the escape
    // reads as the character itself.
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
    out += escaped;
    at += length;
  }
  return out;
}

std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string CountOf(std::uint64_t count, std::string_view noun, std::string_view plural) {
  std::string text = std::to_string(count) + " ";
  if (count == 1) return text.append(noun);
  return plural.empty() ? text.append(noun).append("s") : text.append(plural);
}

}  // namespace varnox::pack
