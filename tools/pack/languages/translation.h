// A translation of the installer's texts, as a translator writes it (UTF-8
// JSON) and as a build packs it:
//
//   {"language": "de",
//    "texts": {"button.cancel": {"english": "Cancel", "note": "...", "text": "Abbrechen"}, ...}}
//
// Only "text" is packed; "english" and "note" are there for the translator.
// Every text is checked before anything is written: the key exists, the
// text is not empty, holds no control or bidi override characters, fits its
// window, and has the same printf conversions as the English, in the same
// order and of the same types.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnox::pack {

struct Translation {
  std::string tag;  // the tag it is packed as, canonical ("de-AT")
  std::uint16_t langid = 0;
  std::string source;  // how messages name it: the file, or the project file's key
  std::string language;  // the file's own "language"
  std::map<std::uint32_t, std::u16string> texts;  // by string-table id
  std::vector<std::uint32_t> missing;             // ids the file has no text for, in table order
  // Keys whose "english" is not the installer's: translated from an older
  // English, perhaps.
  std::vector<std::string> otherEnglish;
};

// Reads |json|, the text of a translation file that |source| names, as the
// translation packed for |tag| (a tag the table knows). Throws PackError
// naming |source| and the key for anything wrong with it; a missing text is
// not refused here but listed in |missing|.
Translation ReadTranslation(std::string_view json, const std::string& tag, const std::string& source);

// Why |text| cannot stand for |english| (a table text), or empty: its printf
// conversions differ in number, order or type, or use what the installer's
// formatter never takes ("%*d", "%1$s").
std::string ConversionProblem(std::u16string_view text, std::u16string_view english);

// Why |text| cannot be shown, or empty: a control character other than tab
// and line breaks, or a bidi embedding, override or isolate.
std::string CharacterProblem(std::u16string_view text);

// The translator's file of the English texts: every key in table order,
// "text" equal to "english".
std::string TranslationTemplate();

}  // namespace varnox::pack
