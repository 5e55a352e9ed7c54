#include "report/text_language.h"

#include "res/texts.h"
#include "toolkit/language_id.h"

namespace varnox::report {

namespace {

using toolkit::IsTraditionalChinese;
using toolkit::kChinese;
using toolkit::kChineseTraditionalNeutral;
using toolkit::kPrimaryMask;

constexpr std::uint16_t kSerbianCroatianBosnian = 0x1A;

bool SameLanguage(std::uint16_t a, std::uint16_t b) {
  if ((a & kPrimaryMask) != (b & kPrimaryMask)) return false;
  return (a & kPrimaryMask) != kChinese || IsTraditionalChinese(a) == IsTraditionalChinese(b);
}

// Four hexadecimal digits, or 0.
std::uint16_t ParseLanguage(std::wstring_view text) {
  if (text.size() != 4) return 0;
  unsigned value = 0;
  for (const wchar_t c : text) {
    unsigned digit = static_cast<unsigned>(c - L'0');
    if (digit > 9) {
      digit = static_cast<unsigned>((c | 0x20) - L'a');
      if (digit > 5) return 0;
      digit += 10;
    }
    value = value * 16 + digit;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::uint16_t ChooseTextLanguage(std::uint16_t user, const platform::IStringResources& table,
                                 std::wstring_view defaultSetting) {
  auto isPacked = [&table](std::uint16_t language) { return language == kBaseLanguage || table.HasTexts(language); };
  if (isPacked(user)) return user;
  const std::uint16_t primary = user & kPrimaryMask;
  if (primary != kSerbianCroatianBosnian) {
    // The neutral language first (Traditional Chinese's has an id of its
    // own), then the primary region (the first), then the lowest id.
    if (primary == kChinese && IsTraditionalChinese(user) && isPacked(kChineseTraditionalNeutral)) {
      return kChineseTraditionalNeutral;
    }
    for (unsigned region = 0; region < 64; ++region) {
      const auto language = static_cast<std::uint16_t>(region << 10 | primary);
      if (SameLanguage(language, user) && isPacked(language)) return language;
    }
  }
  const std::uint16_t fallback = ParseLanguage(defaultSetting);
  return fallback != 0 && isPacked(fallback) ? fallback : kBaseLanguage;
}

std::wstring TextsInLanguage::Load(std::uint32_t id) const {
  if (m_language != kBaseLanguage && res::IsTranslatableText(id)) {
    std::wstring text = m_table.LoadIn(m_language, id);
    if (!text.empty()) return text;
  }
  return m_table.Load(id);
}

}  // namespace varnox::report
