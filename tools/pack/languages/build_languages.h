// The languages a build packs: every translation read and checked, the
// texts one lacks filled in when the author asks for it, and the default
// language's setting, all before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/languages/translation.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// A translation to pack: a file, or the text of one a project file holds.
struct LanguageSource {
  std::string tag;  // as given: it decides the language's id
  std::optional<std::filesystem::path> file;
  std::string text;      // the translation itself, when there is no file
  // The shipped translation of this tag (canonical), when it names one
  // rather than a file; the command line finds it.
  std::optional<std::string> shipped;
  std::string givenAs;   // "--language de=texts/de.json", "installer.json: languages.de"
};

// The languages a build asks for.
struct LanguageChoice {
  std::vector<LanguageSource> sources;
  std::optional<std::string> defaultTag;  // none: the stub's own language
  std::string defaultTagGivenAs = "--default-language";
  bool fillMissingTexts = false;  // a text a translation lacks: the default language's, with a warning
};

struct LanguagePlan {
  std::vector<Translation> translations;
  // Setting 155's text ("0407"); none: the entry stays as it is.
  std::optional<std::string> defaultSetting;
  std::vector<std::string> warnings;  // texts filled in from the default language
};

// Reads the chosen languages against the base string table in |types|
// (language |base|, after the build's settings); |defaultSettingGiven|:
// the build sets string-table entry 155 itself. Throws PackError naming
// the translation and what is wrong: a bad tag, a language given twice, the
// base language itself, a text refused, texts missing without
// fillMissingTexts, a default language that is not packed.
LanguagePlan PlanLanguages(const LanguageChoice& choice, bool defaultSettingGiven, const TypeMap& types,
                           std::uint16_t base);

}  // namespace varnox::pack
