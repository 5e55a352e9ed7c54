// The string tables of the packed languages: for each, its own copy of the
// blocks that hold translatable texts (7, 8, 9 and 11), in its language,
// beside the base table the stub was written with. The texts come from the
// translation; every other entry of those blocks (the build settings among
// them) is the base table's, so that a language can change no setting.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/languages/translation.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// Takes out the blocks of every language but |base| that a build writes
// for its languages: a packed installer packed again keeps none of its old
// ones.
void RemoveLanguageTables(TypeMap& types, std::uint16_t base);

// Writes each translation's blocks, built on the base table's blocks as
// they are now (after the build's settings).
void WriteLanguageTables(TypeMap& types, std::uint16_t base, const std::vector<Translation>& translations);

// The entries of the base table's block |block|, as written now.
std::map<std::uint32_t, std::u16string> BaseBlockEntries(const TypeMap& types, std::uint16_t base,
                                                         std::uint16_t block);

struct CarriedLanguage {
  std::uint16_t langid = 0;
  std::optional<std::string> tag;  // none: a language this tool does not pack
  std::map<std::uint32_t, std::u16string> texts;  // the translatable texts only, by id
};

// The languages other than |base| an installer's blocks carry, in LANGID
// order.
std::vector<CarriedLanguage> CarriedLanguages(const TypeMap& types, std::uint16_t base);

}  // namespace varnox::pack
