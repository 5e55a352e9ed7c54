#include "tools/pack/languages/translation.h"

#include <cstdio>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "toolkit/format.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"

namespace varnox::pack {

namespace {

using Json = nlohmann::json;

// One printf conversion as the installer's formatter reads it.
struct Conversion {
  std::u16string written;  // "%.1f"
  char kind = 0;           // 'd' signed, 'u' unsigned, 'f', 's', 'c', 'p'
  bool wide64 = false;     // ll or I64: a 64-bit argument
};

char KindOf(wchar_t letter) {
  switch (letter) {
    case L'd':
    case L'i':
      return 'd';
    case L'u':
    case L'x':
    case L'X':
      return 'u';
    case L'f':
    case L's':
    case L'c':
    case L'p':
      return static_cast<char>(letter);
    default:
      return 0;
  }
}

// The conversions of |text| in order, read by the installer's own
// formatter; throws std::string for one it does not take as it stands.
std::vector<Conversion> Conversions(std::u16string_view text) {
  const std::wstring wide(text.begin(), text.end());
  std::vector<Conversion> found;
  for (const toolkit::FormatConversion& read : toolkit::FormatConversions(wide)) {
    Conversion conversion;
    conversion.written = std::u16string(text.substr(read.start, read.length));
    conversion.wide64 = read.wide64;
    conversion.kind = KindOf(read.letter);
    const std::string written = Utf16ToUtf8(conversion.written);
    if (read.letter == 0) {
      throw "a % that starts no conversion at \"" + Utf16ToUtf8(text.substr(read.start, 8)) +
          "\" (a percent sign is written %%)";
    }
    if (read.letter == L'$') {
      throw "numbered argument \"" + Utf16ToUtf8(text.substr(read.start, read.length + 1)) +
          "\": the installer takes its arguments in order only";
    }
    if (read.letter == L'*') {
      throw "width or precision from an argument (\"*\" in \"" +
          Utf16ToUtf8(text.substr(read.start, read.length + 1)) + "\"): the installer gives none";
    }
    if (!conversion.kind) throw "\"" + written + "\" is no conversion the installer formats (d i u x X s c p f)";
    found.push_back(std::move(conversion));
  }
  return found;
}

// "08" of "%08x", ".1" of "%.1f", "" of "%s".
std::u16string FlagsWidthAndPrecision(std::u16string_view written) {
  const std::size_t end = written.find_first_not_of(u"-+ #0123456789.", 1);
  return std::u16string(written.substr(1, end == std::u16string_view::npos ? written.npos : end - 1));
}

std::string List(const std::vector<Conversion>& conversions) {
  if (conversions.empty()) return "none";
  std::string list;
  for (const Conversion& conversion : conversions) list += (list.empty() ? "" : " ") + Utf16ToUtf8(conversion.written);
  return list;
}

// The parser keeps the last of two equal keys; the translator meant one of
// them, and a build cannot tell which.
Json::parser_callback_t RefusingKeysGivenTwice(const std::string& source) {
  auto open = std::make_shared<std::vector<std::set<std::string>>>();
  return [open, source](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
      open->emplace_back();
    } else if (event == Json::parse_event_t::object_end || event == Json::parse_event_t::array_end) {
      open->pop_back();
    } else if (event == Json::parse_event_t::key) {
      const std::string key = parsed.get<std::string>();
      if (!open->back().insert(key).second) throw PackError(source + ": \"" + TerminalSafe(key) + "\" given twice");
    }
    return true;
  };
}

class TranslationReader {
 public:
  TranslationReader(const std::string& tag, const std::string& source) : m_source(source) {
    const LanguageTag entry = RequireLanguageTag(tag, source);
    m_translation.tag = entry.tag;
    m_translation.langid = entry.langid;
    m_translation.source = source;
  }

  Translation Read(std::string_view text) {
    Json root;
    try {
      root = Json::parse(text.begin(), text.end(), RefusingKeysGivenTwice(m_source));
    } catch (const Json::exception& error) {
      throw PackError(m_source + ": not valid JSON (" + error.what() + ")");
    }
    if (!root.is_object()) throw PackError(m_source + ": a translation is one JSON object");
    for (const auto& [key, value] : root.items()) {
      if (key == "language") {
        Language(value);
      } else if (key == "texts") {
        if (!value.is_object()) Fail(key, "expected an object of texts by key");
        for (const auto& [name, entry] : value.items()) Entry(name, entry);
      } else {
        Fail(key, "unknown key; a translation has \"language\" and \"texts\"");
      }
    }
    if (m_translation.language.empty()) Fail("language", "missing: the tag of the file's language (\"de\")");
    for (const TranslatableText& entry : TranslatableTexts()) {
      if (!m_translation.texts.count(entry.id)) m_translation.missing.push_back(entry.id);
    }
    return std::move(m_translation);
  }

 private:
  [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
    throw PackError(m_source + ": " + TerminalSafe(key) + ": " + why);
  }

  void Language(const Json& value) {
    if (!value.is_string()) Fail("language", "expected a language tag");
    const std::string language = value.get<std::string>();
    if (!IsWellFormedLanguageTag(language)) {
      Fail("language", "\"" + TerminalSafe(language) + "\" is not a language tag (such as de, pt-BR)");
    }
    if (!IsSameLanguage(language, m_translation.tag)) {
      Fail("language", "the file is in \"" + TerminalSafe(language) + "\", not in " + m_translation.tag +
                           ", as it is packed: a file mixed up with another?");
    }
    m_translation.language = language;
  }

  void Entry(const std::string& key, const Json& entry) {
    const std::string path = "texts." + key;
    const TranslatableText* known = FindTranslatableText(key);
    if (!known) Fail(path, "unknown key; varnox-pack texts --template lists every text");
    if (!entry.is_object()) Fail(path, "expected an object with \"text\"");
    std::u16string text;
    bool given = false;
    for (const auto& [field, value] : entry.items()) {
      if (field != "text" && field != "english" && field != "note") {
        Fail(path + "." + field, "unknown key; a text has \"text\" (and \"english\" and \"note\" for the translator)");
      }
      if (!value.is_string()) Fail(path + "." + field, "expected a string");
      if (field == "english" && Utf8ToUtf16(value.get<std::string>()) != known->english) {
        m_translation.otherEnglish.push_back(key);
      }
      if (field == "text") {
        text = Utf8ToUtf16(value.get<std::string>());
        given = true;
      }
    }
    if (!given) Fail(path, "no \"text\"");
    if (text.empty()) Fail(path, "empty; translate it, or leave the key out and build with --fill-missing-texts");
    if (const std::string problem = CharacterProblem(text); !problem.empty()) Fail(path, problem);
    if (text.size() > known->maxLength) {
      Fail(path, std::to_string(text.size()) + " characters (UTF-16 units); its window takes at most " +
                     std::to_string(known->maxLength));
    }
    if (const std::string problem = ConversionProblem(text, known->english); !problem.empty()) Fail(path, problem);
    m_translation.texts[known->id] = std::move(text);
  }

  std::string m_source;
  Translation m_translation;
};

}  // namespace

std::string ConversionProblem(std::u16string_view text, std::u16string_view english) {
  std::vector<Conversion> ours;
  try {
    ours = Conversions(text);
  } catch (const std::string& problem) {
    return problem;
  }
  const std::vector<Conversion> theirs = Conversions(english);
  if (ours.size() != theirs.size()) {
    return "its conversions (" + List(ours) + ") are not the English text's (" + List(theirs) + ")";
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].kind != theirs[i].kind || ours[i].wide64 != theirs[i].wide64) {
      return "conversion " + std::to_string(i + 1) + " is \"" + Utf16ToUtf8(ours[i].written) +
             "\" where the English has \"" + Utf16ToUtf8(theirs[i].written) + "\" (the installer passes " +
             "arguments in the English order: " + List(theirs) + ")";
    }
    // A precision of 0 hides a name or a code, a wide field pushes the
    // text out of its window.
    if (FlagsWidthAndPrecision(ours[i].written) != FlagsWidthAndPrecision(theirs[i].written)) {
      return "conversion " + std::to_string(i + 1) + " is \"" + Utf16ToUtf8(ours[i].written) +
             "\" where the English has \"" + Utf16ToUtf8(theirs[i].written) +
             "\": a translation keeps the English's flags, width and precision";
    }
  }
  return {};
}

std::string CharacterProblem(std::u16string_view text) {
  for (char16_t unit : text) {
    const bool control = (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') ||
                         (unit >= 0x7F && unit <= 0x9F);
    const bool bidi = (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    // Breaks that are no line break, characters that show nothing and hide
    // what follows or joins it (the zero-width joiner and non-joiner stay:
    // Persian and the Indic scripts write with them), and deprecated format
    // controls.
    const bool invisible = unit == 0x2028 || unit == 0x2029 || unit == 0x200B || (unit >= 0x2060 && unit <= 0x2064) ||
                           (unit >= 0x206A && unit <= 0x206F) || unit == 0xFEFF || unit == 0x180E ||
                           (unit >= 0xFFF9 && unit <= 0xFFFB);
    if (control || bidi || invisible) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(unit));
      const char* what = control ? "the control character" : bidi ? "the bidi embedding, override or isolate"
                                                                   : "the invisible or format character";
      return std::string("holds ") + what + " U+" + code +
             (bidi ? " (U+200E and U+200F mark a direction and are fine)" : "");
    }
  }
  return {};
}

Translation ReadTranslation(std::string_view json, const std::string& tag, const std::string& source) {
  return TranslationReader(tag, source).Read(json);
}

std::string TranslationTemplate() {
  nlohmann::ordered_json texts = nlohmann::ordered_json::object();
  for (const TranslatableText& text : TranslatableTexts()) {
    const std::string english = Utf16ToUtf8(text.english);
    texts[text.key] = {{"english", english}, {"note", text.note}, {"text", english}};
  }
  const nlohmann::ordered_json document = {{"language", "en"}, {"texts", texts}};
  return document.dump(2) + "\n";
}

}  // namespace varnox::pack
