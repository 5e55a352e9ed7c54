// The language a run shows its texts in, chosen once before its first
// window from the user's UI language and the languages the author packed
// (what it asks of the windows is ui/language_look.h's). Settings are never
// read in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/string_resources.h"
#include "res/string_table.h"

namespace varnox::report {

inline constexpr std::uint16_t kBaseLanguage = VARNOX_BASE_LANGUAGE;

// |user| exactly when |table| has its texts (the base always counts); else
// the same language of another region, the neutral one first, then the primary
// region (SUBLANG_DEFAULT), then the lowest id (Simplified and Traditional
// Chinese are different languages; Croatian, Serbian and Bosnian, which
// share one primary id, match only exactly); else the default language
// |defaultSetting| names (four hexadecimal digits) when it is packed; else
// the base.
std::uint16_t ChooseTextLanguage(std::uint16_t user, const platform::IStringResources& table,
                                 std::wstring_view defaultSetting);

// The string table as a run reads it: texts in the chosen language (an
// entry that language lacks in the base's), build settings in the base's.
class TextsInLanguage final : public platform::IStringResources {
 public:
  explicit TextsInLanguage(const platform::IStringResources& table) : m_table(table) {}

  // Chosen before the first window, and never changed while one is up.
  void Use(std::uint16_t language) { m_language = language; }
  // The windows' direction and the user's decimal separator, chosen with
  // the language.
  void UseStyle(toolkit::FormatStyle style) { m_style = std::move(style); }

  std::wstring Load(std::uint32_t id) const override;
  std::wstring LoadIn(std::uint16_t language, std::uint32_t id) const override { return m_table.LoadIn(language, id); }
  bool HasTexts(std::uint16_t language) const override { return m_table.HasTexts(language); }
  toolkit::FormatStyle TextStyle() const override { return m_style; }

 private:
  const platform::IStringResources& m_table;
  std::uint16_t m_language = kBaseLanguage;
  toolkit::FormatStyle m_style;
};

}  // namespace varnox::report
