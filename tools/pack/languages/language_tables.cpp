#include "tools/pack/languages/language_tables.h"

#include <algorithm>

#include "res/texts.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/pe/reading_limits.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {

namespace {

template <typename Tree>
auto Block(Tree& types, std::uint16_t block) -> decltype(&types.begin()->second.begin()->second) {
  const auto table = types.find(ResourceKey::Id(kTypeString));
  if (table == types.end()) return nullptr;
  const auto found = table->second.find(ResourceKey::Id(block));
  return found == table->second.end() ? nullptr : &found->second;
}

StringBlock Decode(const ResourceData& data) {
  // Only what 16 entries can take is read, however large the block claims to be.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(data.size, kMaxStringBlockBytes)));
  bytes.resize(data.ReadAt(0, bytes));
  return DecodeStringBlock(bytes);
}

std::uint32_t FirstId(std::uint16_t block) { return (block - 1u) * 16; }

}  // namespace

void RemoveLanguageTables(TypeMap& types, std::uint16_t base) {
  for (std::uint16_t block : res::kTextBlocks) {
    LanguageMap* languages = Block(types, block);
    if (!languages) continue;
    std::erase_if(*languages, [base](const auto& entry) { return entry.first != base; });
    if (languages->empty()) types[ResourceKey::Id(kTypeString)].erase(ResourceKey::Id(block));
  }
}

std::map<std::uint32_t, std::u16string> BaseBlockEntries(const TypeMap& types, std::uint16_t base,
                                                         std::uint16_t block) {
  std::map<std::uint32_t, std::u16string> entries;
  const LanguageMap* languages = Block(types, block);
  if (!languages || !languages->count(base)) return entries;
  const StringBlock decoded = Decode(languages->at(base));
  for (std::uint32_t i = 0; i < 16; ++i) {
    if (!decoded[i].empty()) entries[FirstId(block) + i] = decoded[i];
  }
  return entries;
}

void WriteLanguageTables(TypeMap& types, std::uint16_t base, const std::vector<Translation>& translations) {
  for (std::uint16_t block : res::kTextBlocks) {
    const std::map<std::uint32_t, std::u16string> baseEntries = BaseBlockEntries(types, base, block);
    for (const Translation& translation : translations) {
      StringBlock written;
      for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t id = FirstId(block) + i;
        if (FindTranslatableText(id)) {
          const auto text = translation.texts.find(id);
          if (text != translation.texts.end()) written[i] = text->second;
        } else if (const auto entry = baseEntries.find(id); entry != baseEntries.end()) {
          written[i] = entry->second;
        }
      }
      if (std::all_of(written.begin(), written.end(), [](const std::u16string& text) { return text.empty(); })) {
        continue;
      }
      types[ResourceKey::Id(kTypeString)][ResourceKey::Id(block)][translation.langid] =
          ResourceData::FromBytes(EncodeStringBlock(written));
    }
  }
}

std::vector<CarriedLanguage> CarriedLanguages(const TypeMap& types, std::uint16_t base) {
  std::map<std::uint16_t, CarriedLanguage> carried;
  for (std::uint16_t block : res::kTextBlocks) {
    const LanguageMap* languages = Block(types, block);
    if (!languages) continue;
    for (const auto& [langid, data] : *languages) {
      if (langid == base) continue;
      CarriedLanguage& language = carried[langid];
      language.langid = langid;
      language.tag = TagOfLanguage(langid);
      const StringBlock decoded = Decode(data);
      for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t id = FirstId(block) + i;
        if (!decoded[i].empty() && FindTranslatableText(id)) language.texts[id] = decoded[i];
      }
    }
  }
  std::vector<CarriedLanguage> list;
  for (auto& [langid, language] : carried) list.push_back(std::move(language));
  return list;
}

}  // namespace varnox::pack
