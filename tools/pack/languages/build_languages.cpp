#include "tools/pack/languages/build_languages.h"

#include <map>

#include "res/string_table.h"
#include "res/texts.h"
#include "toolkit/language_id.h"
#include "tools/pack/base/small_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/languages/language_tables.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/resources/payload_plan.h"

namespace varnox::pack {

namespace {

// Far more than every text at its longest, with notes.
constexpr std::size_t kMaxTranslationFile = 1 << 20;

Translation Read(const LanguageSource& source) {
  if (source.file) {
    const std::vector<std::uint8_t> bytes = ReadSmallFile(*source.file, kMaxTranslationFile, source.givenAs);
    return ReadTranslation(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), source.tag,
                           source.givenAs);
  }
  return ReadTranslation(source.text, source.tag, source.givenAs);
}

std::string Keys(const std::vector<std::uint32_t>& ids) {
  std::string keys;
  for (std::uint32_t id : ids) keys += (keys.empty() ? "" : ", ") + std::string(FindTranslatableText(id)->key);
  return keys;
}

// The base table's translatable texts as the build writes them, the table's
// English where an entry was emptied.
std::map<std::uint32_t, std::u16string> BaseTexts(const TypeMap& types, std::uint16_t base) {
  std::map<std::uint32_t, std::u16string> texts;
  for (std::uint16_t block : res::kTextBlocks) {
    for (auto& [id, text] : BaseBlockEntries(types, base, block)) texts[id] = std::move(text);
  }
  for (const TranslatableText& text : TranslatableTexts()) texts.try_emplace(text.id, text.english);
  return texts;
}

// Fills what |translation| lacks from |fallback|, which names itself
// |fallbackName| in the warning.
void Fill(Translation& translation, const std::map<std::uint32_t, std::u16string>& fallback,
          const std::string& fallbackName, std::vector<std::string>& warnings) {
  if (translation.missing.empty()) return;
  for (std::uint32_t id : translation.missing) translation.texts[id] = fallback.at(id);
  warnings.push_back(translation.source + ": no text for " + Keys(translation.missing) + "; packed with the texts of " +
                     fallbackName);
  translation.missing.clear();
}

}  // namespace

LanguagePlan PlanLanguages(const LanguageChoice& choice, bool defaultSettingGiven, const TypeMap& types,
                           std::uint16_t base) {
  LanguagePlan plan;
  const std::string baseTag = TagOfLanguage(base).value_or(LanguageIdText(base));
  std::map<std::uint16_t, std::string> givenBy;
  for (const LanguageSource& source : choice.sources) {
    const LanguageTag tag = RequireLanguageTag(source.tag, source.givenAs);
    // The system's loader may take the base language's neutral form for the
    // base itself: no translation goes there.
    if (tag.langid == base || tag.langid == toolkit::NeutralOf(base)) {
      throw PackError(source.givenAs + ": " + tag.tag + " is the stub's own language; its texts are the stub's, " +
                      "changed with --set");
    }
    const auto [previous, added] = givenBy.emplace(tag.langid, source.givenAs);
    if (!added) {
      throw PackError(source.givenAs + ": " + tag.tag + " (" + LanguageIdText(tag.langid) + ") is given twice: " +
                      previous->second + " packs it already");
    }
    plan.translations.push_back(Read(source));
    const Translation& read = plan.translations.back();
    if (!read.otherEnglish.empty()) {
      std::string keys;
      for (const std::string& key : read.otherEnglish) keys += (keys.empty() ? "" : ", ") + key;
      plan.warnings.push_back(read.source + ": " + keys + ": translated from another English than the " +
                              "installer's (varnox-pack texts --template shows it); check the translation");
    }
  }

  Translation* defaultTranslation = nullptr;
  if (choice.defaultTag) {
    const LanguageTag tag = RequireLanguageTag(*choice.defaultTag, choice.defaultTagGivenAs);
    for (Translation& translation : plan.translations) {
      if (translation.langid == tag.langid) defaultTranslation = &translation;
    }
    if (defaultSettingGiven) {
      throw PackError(choice.defaultTagGivenAs + " and string-table entry " +
                      std::to_string(IDS_DEFAULT_LANGUAGE) + " both set the default language; give one");
    }
    if (defaultTranslation) {
      plan.defaultSetting = LanguageIdText(tag.langid);
    } else if (!IsSameLanguage(tag.tag, baseTag)) {
      throw PackError(choice.defaultTagGivenAs + ": " + tag.tag + " is not packed; pack it with --language " +
                      tag.tag + " too, or name a packed one");
    }
  }

  for (const Translation& translation : plan.translations) {
    if (!translation.missing.empty() && !choice.fillMissingTexts) {
      throw PackError(translation.source + ": no text for " + Keys(translation.missing) +
                      "; translate them, or build with --fill-missing-texts to show the default language's");
    }
  }
  const std::map<std::uint32_t, std::u16string> baseTexts = BaseTexts(types, base);
  const std::string baseName = "the stub's own language (" + baseTag + ")";
  if (defaultTranslation) Fill(*defaultTranslation, baseTexts, baseName, plan.warnings);
  for (Translation& translation : plan.translations) {
    if (defaultTranslation && &translation != defaultTranslation) {
      Fill(translation, defaultTranslation->texts, "the default language (" + defaultTranslation->tag + ")",
           plan.warnings);
    } else {
      Fill(translation, baseTexts, baseName, plan.warnings);
    }
  }
  return plan;
}

}  // namespace varnox::pack
