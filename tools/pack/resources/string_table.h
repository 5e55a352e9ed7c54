// String-table resources: strings live in blocks of 16 (resource RT_STRING,
// name = id / 16 + 1), each string a 16-bit length and its UTF-16 units.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

using StringBlock = std::array<std::u16string, 16>;

// Read as the installer reads it (toolkit/string_block.h): an entry the
// block ends inside is empty.
StringBlock DecodeStringBlock(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> EncodeStringBlock(const StringBlock& block);

// Every non-empty entry of the tree's string table in the table's language,
// as the installer reads it: a block that language lacks, whatever copies
// other languages have of it, holds nothing. Throws PackError,
// naming |file| and the block, for a block beyond kLastStringBlock.
std::map<std::uint32_t, std::u16string> ReadStringTable(const TypeMap& types, const std::string& file);

// The language the tree's string table is written in: the first one found
// in a block other than those each packed language has a copy of, or else
// the first one found; the base language when it has none.
std::uint16_t StringTableLanguage(const TypeMap& types);

// Sets entry |id| in |language|; an empty text removes it. Throws PackError
// when the text is longer than an entry may be.
void SetString(TypeMap& types, std::uint32_t id, const std::u16string& text, std::uint16_t language);

}  // namespace varnox::pack
