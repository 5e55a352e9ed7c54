// The languages a build packs: every translation read and checked, the
// texts one lacks filled in when the author asks for it, and the default
// language's setting, all before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/commands.h"
#include "tools/pack/resource_tree.h"
#include "tools/pack/translation.h"

namespace varnox::pack {

struct LanguagePlan {
  std::vector<Translation> translations;
  // Setting 155's text ("0407"); none: the entry stays as it is.
  std::optional<std::string> defaultSetting;
  std::vector<std::string> warnings;  // texts filled in from the default language
};

// Reads |options|' languages against the base string table in |types|
// (language |base|, after the build's settings). Throws PackError naming
// the translation and what is wrong: a bad tag, a language given twice, the
// base language itself, a text refused, texts missing without
// fillMissingTexts, a default language that is not packed.
LanguagePlan PlanLanguages(const BuildOptions& options, const TypeMap& types, std::uint16_t base);

}  // namespace varnox::pack
