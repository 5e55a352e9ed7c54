// Language tags (BCP 47, as authors write them: "de", "pt-BR", "sr-Latn-RS")
// and the Windows language ids (LANGID) the installer's string tables are
// written in, for the languages Windows knows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnox::pack {

struct LanguageTag {
  const char* tag;  // canonical: "de-AT", "zh-Hant", "sr-Latn-RS"
  std::uint16_t langid;
};

// Every tag the packer maps, neutral ones ("de") and regional ones ("de-AT").
std::span<const LanguageTag> LanguageTags();

// Whether |tag| is well formed as BCP 47 says (language, script, region,
// variants, extensions, private use), whatever Windows makes of it.
bool IsWellFormedLanguageTag(std::string_view tag);

// The entry for |tag| in any case ("DE-at" is "de-AT"); nothing for a tag
// Windows does not know.
std::optional<LanguageTag> FindLanguageTag(std::string_view tag);

// The canonical tag of |langid|; nothing for one the table lacks.
std::optional<std::string> TagOfLanguage(std::uint16_t langid);

// The entry for |tag|; throws PackError naming |givenAs| and the tag when it
// is not well formed or Windows does not know it.
LanguageTag RequireLanguageTag(std::string_view tag, const std::string& givenAs);

// Whether |a| and |b| (well-formed tags) name one language, whatever the
// region: "de" and "de-AT" do, "hr" and "sr" do not (though Windows gives
// them one primary language), nor Chinese in its two scripts ("zh-CN" and
// "zh-TW"). A tag that names no script (a bare "zh") matches either.
bool IsSameLanguage(std::string_view a, std::string_view b);

// "0407": how setting 155 and inspect write a LANGID.
std::string LanguageIdText(std::uint16_t langid);

}  // namespace varnox::pack
