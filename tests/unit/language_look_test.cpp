// What a language asks of the windows: direction, character set, typeface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/language_look.h"

namespace varnox::ui {
namespace {

constexpr std::uint16_t kEnglishUs = 0x0409, kGermanGermany = 0x0407, kFrenchCanada = 0x0C0C, kJapanese = 0x0411,
                        kChineseHans = 0x0004, kChineseTaiwan = 0x0404, kChinaChinese = 0x0804, kChineseHant = 0x7C04,
                        kArabicSaudi = 0x0401;

TEST(LanguageLook, ScriptsDecideDirectionAndCharset) {
  struct Case {
    std::uint16_t language;
    bool rightToLeft;
    std::uint8_t charset;
  };
  const Case cases[] = {
      {kArabicSaudi, true, 178},  {0x040D, true, 177},    {0x0429, true, 178},         {0x0420, true, 178},
      {kJapanese, false, 128},    {0x0412, false, 129},   {kChinaChinese, false, 134}, {kChineseHans, false, 134},
      {kChineseTaiwan, false, 136}, {kChineseHant, false, 136}, {0x0419, false, 0},  {0x0408, false, 0},
      {kGermanGermany, false, 0}, {kEnglishUs, false, 0}, {kFrenchCanada, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRightToLeft(c.language), c.rightToLeft) << std::hex << c.language;
    EXPECT_EQ(ScriptCharset(c.language), c.charset) << std::hex << c.language;
  }
}

std::wstring ChooseTypeface(std::uint8_t charset, const std::vector<std::wstring>& families) {
  TypefaceChoice choice(charset);
  for (const std::wstring& face : families) choice.Consider(face);
  return choice.Chosen();
}

TEST(LanguageLook, TypefaceIsOneTheSystemHasForTheScript) {
  const std::vector<std::wstring> japanese = {L"Noto Sans CJK JP", L"MS Gothic", L"Meiryo UI", L"Malgun Gothic"};
  EXPECT_EQ(ChooseTypeface(128, japanese), L"Meiryo UI");  // the language's own
  EXPECT_EQ(ChooseTypeface(134, japanese), L"Noto Sans CJK JP");  // none is Chinese Windows' own
  const std::vector<std::wstring> unknown = {L"Droid Sans Fallback", L"Noto Sans CJK JP"};
  EXPECT_EQ(ChooseTypeface(128, unknown), L"Droid Sans Fallback");
  const std::vector<std::wstring> withTahoma = {L"Noto Sans Arabic", L"Tahoma"};
  EXPECT_EQ(ChooseTypeface(178, withTahoma), L"");  // the templates' face has the glyphs
  EXPECT_EQ(ChooseTypeface(128, {}), L"");  // nothing better: as the templates say
}

}  // namespace
}  // namespace varnox::ui
