// The string-table block format, as the installer reads its texts and the
// packer its tables: the same entries, and nothing past the block's end.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/string_block.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::toolkit {
namespace {

// A block as the resource holds it: |entries| from the block's first id
// on, the rest empty.
std::vector<std::uint16_t> Block(const std::vector<std::wstring>& entries) {
  std::vector<std::uint16_t> units;
  auto unit = [&units](unsigned value) { units.push_back(static_cast<std::uint16_t>(value)); };
  for (std::size_t index = 0; index < kStringsPerBlock; ++index) {
    const std::wstring text = index < entries.size() ? entries[index] : L"";
    unit(static_cast<unsigned>(text.size()));
    for (const wchar_t c : text) unit(static_cast<unsigned>(c));
  }
  return units;
}

std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& units) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

TEST(StringBlock, EntriesByIdAndNothingPastTheEnd) {
  EXPECT_EQ(StringBlockOf(0), 1u);
  EXPECT_EQ(StringBlockOf(101), 7u);
  EXPECT_EQ(StringBlockOf(160), 11u);
  const std::vector<std::uint16_t> block = Block({L"", L"ab", L"", L"\u00C4rger \x65E5"});
  EXPECT_EQ(StringBlockEntry(block, 97), L"ab");
  EXPECT_EQ(StringBlockEntry(block, 99), L"\u00C4rger \x65E5");
  EXPECT_EQ(StringBlockEntry(block, 96), L"");
  EXPECT_EQ(StringBlockEntry(block, 111), L"");
  EXPECT_EQ(pack::DecodeStringBlock(Bytes(block))[3], u"\u00C4rger \x65E5");
  // Cut short: before the entry, at its count, inside its text. The packer
  // shows what the installer would read: nothing.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{9}}) {
    const std::vector<std::uint16_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(StringBlockEntry(cut, 99), L"") << size;
    EXPECT_EQ(pack::DecodeStringBlock(Bytes(cut))[3], u"") << size;
    EXPECT_EQ(pack::DecodeStringBlock(Bytes(cut))[1], size > 3 ? u"ab" : u"") << size;
  }
  EXPECT_EQ(StringBlockEntry({}, 97), L"");
}

}  // namespace
}  // namespace varnox::toolkit
