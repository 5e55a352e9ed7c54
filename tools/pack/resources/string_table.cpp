/*
 * Reads and edits string tables, whose entries are packed sixteen to a resource block.
 * DecodeStringBlock and EncodeStringBlock convert one block; ReadStringTable gathers the blocks of
 * the one language StringTableLanguage picks, and SetString rewrites a single block in a language
 * its caller names.
 */
#include "tools/pack/resources/string_table.h"

#include <algorithm>

#include "res/texts.h"
#include "toolkit/string_block.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/reading_limits.h"

namespace varnox::pack {

namespace {
constexpr std::uint16_t kBaseLanguage = VARNOX_BASE_LANGUAGE;
}

StringBlock DecodeStringBlock(const std::vector<std::uint8_t>& bytes) {
  // An odd last byte is dropped, as it makes no whole unit.
  std::vector<std::uint16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = ReadU16(&bytes[2 * i]);
  StringBlock block;
  for (std::uint32_t index = 0; index < block.size(); ++index) {
    const std::span<const std::uint16_t> text = toolkit::StringBlockUnits(units, index);
    block[index].assign(text.begin(), text.end());
  }
  return block;
}

// Writes all sixteen lengths, even zeros, because an entry is found by its position: "Hi" alone
// takes 2 + 4 + 15 * 2 = 36 bytes. A text must not exceed 0xFFFF units, which SetString checks
// beforehand.
std::vector<std::uint8_t> EncodeStringBlock(const StringBlock& block) {
  std::vector<std::uint8_t> bytes;
  for (const auto& text : block) {
    AppendU16(bytes, static_cast<std::uint16_t>(text.size()));
    for (char16_t c : text) AppendU16(bytes, c);
  }
  return bytes;
}

std::uint16_t StringTableLanguage(const TypeMap& types) {
  const auto table = types.find(ResourceKey::Id(kTypeString));
  if (table == types.end()) return kBaseLanguage;
  // A packed language has only the blocks of translatable texts: the first
  // other block is in the stub's own language.
  const auto translated = res::kTextBlocks;
  for (const auto& [name, languages] : table->second) {
    const bool ofTexts = !name.isName() && std::find(translated.begin(), translated.end(), name.id) != translated.end();
    if (!ofTexts && !languages.empty()) return languages.begin()->first;
  }
  // Reached when only blocks of translatable texts have a language; the first one found has to do.
  for (const auto& [name, languages] : table->second) {
    if (!languages.empty()) return languages.begin()->first;
  }
  return kBaseLanguage;
}

std::map<std::uint32_t, std::u16string> ReadStringTable(const TypeMap& types, const std::string& file) {
  std::map<std::uint32_t, std::u16string> entries;
  const auto table = types.find(ResourceKey::Id(kTypeString));
  if (table == types.end()) return entries;
  const std::uint16_t language = StringTableLanguage(types);
  for (const auto& [name, languages] : table->second) {
    if (name.isName() || name.id == 0 || languages.empty()) continue;
    // Comes before the language is looked at, so such a block is an error in whichever language it
    // exists.
    if (name.id > kLastStringBlock) {
      const std::uint32_t first = (name.id - 1u) * 16;
      throw PackError(file + ": string-table block " + std::to_string(name.id) + " holds ids " +
                      std::to_string(first) + " to " + std::to_string(first + 15) + ", beyond the last id (" +
                      std::to_string(kLastStringBlock * 16 - 1) + ") a build sets");
    }
    // The installer reads its table's language and no other: a block only
    // a translation has is none of its settings.
    const auto chosen = languages.find(language);
    if (chosen == languages.end()) continue;
    // Only what 16 entries can take is read, however large the block claims to be.
    const ResourceData& data = chosen->second;
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(data.size, kMaxStringBlockBytes)));
    // Cut to what was really read, so a short read does not pass padding to the decoder.
    bytes.resize(data.ReadAt(0, bytes));
    const StringBlock block = DecodeStringBlock(bytes);
    for (std::uint32_t i = 0; i < 16; ++i) {
      // Block 3, entry 5 becomes id 2 * 16 + 5 = 37. Empty entries are left out, so an id missing
      // from the map and an empty text mean the same.
      if (!block[i].empty()) entries[(name.id - 1u) * 16 + i] = block[i];
    }
  }
  return entries;
}

void SetString(TypeMap& types, std::uint32_t id, const std::u16string& text, std::uint16_t language) {
  // Both limits are tested before the tree is touched, so a refused call changes nothing.
  if (id > 0xFFFF) throw PackError("string id " + std::to_string(id) + " is out of range (0 to 65535)");
  if (text.size() > 0xFFFF) throw PackError("string " + std::to_string(id) + " is too long");
  const auto blockKey = ResourceKey::Id(static_cast<std::uint16_t>(id / 16 + 1));
  LanguageMap& languages = types[ResourceKey::Id(kTypeString)][blockKey];
  StringBlock block;
  if (const auto existing = languages.find(language); existing != languages.end()) {
    // The other fifteen entries share this resource and must be carried over.
    block = DecodeStringBlock(existing->second.Load());
  }
  block[id % 16] = text;
  bool empty = true;
  for (const auto& entry : block) empty = empty && entry.empty();
  // An emptied block is removed rather than written as sixteen zero lengths, since
  // StringTableLanguage would still count its language.
  if (empty) {
    languages.erase(language);
    // This destroys the map |languages| refers to, so it must not be used afterwards.
    if (languages.empty()) types[ResourceKey::Id(kTypeString)].erase(blockKey);
    return;
  }
  languages[language] = ResourceData::FromBytes(EncodeStringBlock(block));
}

}  // namespace varnox::pack
