#include "ui/language_look.h"

#include "toolkit/language_id.h"

namespace varnox::ui {

namespace {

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
    if (script.primary == toolkit::PrimaryLanguage(language)) return &script;
  }
  return nullptr;
}

}  // namespace

bool IsRightToLeft(std::uint16_t language) {
  // Punjabi and Sindhi as written in Pakistan, in Arabic script.
  if (language == 0x0846 || language == 0x0859) return true;
  const LanguageScript* script = ScriptOf(language);
  return script && script->rightToLeft;
}

std::uint8_t ScriptCharset(std::uint16_t language) {
  if (toolkit::PrimaryLanguage(language) == toolkit::kChinese) return toolkit::IsTraditionalChinese(language) ? kBig5 : kGb2312;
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

}  // namespace varnox::ui
