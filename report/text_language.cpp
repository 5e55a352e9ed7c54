#include "report/text_language.h"

#include "res/texts.h"

namespace varnox::report {

namespace {

constexpr std::uint16_t kPrimaryMask = 0x3FF;
constexpr std::uint16_t kChinese = 0x04;
constexpr std::uint16_t kSerbianCroatianBosnian = 0x1A;
constexpr std::uint16_t kChineseTraditionalNeutral = 0x7C04;  // zh-Hant

constexpr std::uint8_t kShiftJis = 128, kHangul = 129, kGb2312 = 134, kBig5 = 136, kHebrew = 177, kArabic = 178,
                       kThai = 222;

struct LanguageScript {
  std::uint8_t primary;
  std::uint8_t charset;
  bool rightToLeft;
};
// Primary language ids; Chinese, whose two scripts share one, apart.
// Greek and Cyrillic are left out: Tahoma, the templates' face, has them
// on every system.
constexpr LanguageScript kScripts[] = {
    {0x01, kArabic, true}, {0x0D, kHebrew, true}, {0x20, kArabic, true},    {0x29, kArabic, true},
    {0x3D, kHebrew, true}, {0x5A, 0, true},       {0x63, kArabic, true},    {0x65, 0, true},
    {0x80, kArabic, true}, {0x8C, kArabic, true}, {0x92, kArabic, true},    {0x11, kShiftJis, false},
    {0x12, kHangul, false}, {0x1E, kThai, false},
};

struct UiFont {
  std::uint8_t charset;
  const wchar_t* face;
};
// The faces East Asian Windows draws its windows with (since Windows 7 and
// 8); Tahoma, the templates' face, has the other scripts.
constexpr UiFont kUiFonts[] = {
    {kShiftJis, L"Meiryo UI"},
    {kGb2312, L"Microsoft YaHei UI"},
    {kBig5, L"Microsoft JhengHei UI"},
    {kHangul, L"Malgun Gothic"},
};

const LanguageScript* ScriptOf(std::uint16_t language) {
  for (const LanguageScript& script : kScripts) {
    if (script.primary == (language & kPrimaryMask)) return &script;
  }
  return nullptr;
}

bool IsTraditionalChinese(std::uint16_t language) {
  const unsigned region = language >> 10;  // TW 1, HK 3, MO 5
  return region == 1 || region == 3 || region == 5 || language == kChineseTraditionalNeutral;
}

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

bool IsRightToLeft(std::uint16_t language) {
  // Punjabi and Sindhi as written in Pakistan, in Arabic script.
  if (language == 0x0846 || language == 0x0859) return true;
  const LanguageScript* script = ScriptOf(language);
  return script && script->rightToLeft;
}

std::uint8_t ScriptCharset(std::uint16_t language) {
  if ((language & kPrimaryMask) == kChinese) return IsTraditionalChinese(language) ? kBig5 : kGb2312;
  if (language == 0x0846 || language == 0x0859) return kArabic;
  const LanguageScript* script = ScriptOf(language);
  return script ? script->charset : 0;
}

void TypefaceChoice::Consider(std::wstring_view face) {
  if (face == L"Tahoma") m_tahoma = true;
  bool own = false;
  for (const UiFont& font : kUiFonts) own |= font.charset == m_charset && face == font.face;
  if (m_chosen.empty() || (own && !m_own)) {
    m_own = own;
    m_chosen = face;
  }
}

std::wstring TextsInLanguage::Load(std::uint32_t id) const {
  if (m_language != kBaseLanguage && res::IsTranslatableText(id)) {
    std::wstring text = m_table.LoadIn(m_language, id);
    if (!text.empty()) return text;
  }
  return m_table.Load(id);
}

}  // namespace varnox::report
