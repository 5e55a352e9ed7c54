// The translatable texts of texts.def as C++ reads them: which ids they
// are, which string-table blocks hold them, how long each may be. Every
// answer is worked out by the compiler from the one list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "res/string_table.h"
#include "toolkit/string_block.h"

namespace varnox::res {

// The longest text each kind of place in the windows takes, in UTF-16
// units: a button's face, a heading or a unit word, a caption or a label
// line, a message.
enum class TextLength : std::uint16_t { BUTTON = 20, WORD = 40, LINE = 120, MESSAGE = 1024 };

// The ids of texts.def, in its order.
inline constexpr std::uint16_t kTextIds[] = {
#define VARNOX_TEXT(id, key, english, length, note) id,
#include "res/texts.def"
#undef VARNOX_TEXT
};

using toolkit::StringBlockOf;

namespace detail {

constexpr std::uint16_t LowestTextId() {
  std::uint16_t lowest = kTextIds[0];
  for (const std::uint16_t id : kTextIds) lowest = id < lowest ? id : lowest;
  return lowest;
}

constexpr std::uint16_t HighestTextId() {
  std::uint16_t highest = kTextIds[0];
  for (const std::uint16_t id : kTextIds) highest = id > highest ? id : highest;
  return highest;
}

inline constexpr std::uint16_t kFirstTextId = LowestTextId();
inline constexpr std::size_t kTextIdSpan = HighestTextId() - kFirstTextId + 1u;

// One bit an id from the lowest text id to the highest: a few bytes in the
// installer, where a list or a switch would cost more.
constexpr std::array<std::uint8_t, (kTextIdSpan + 7) / 8> TextIdBits() {
  std::array<std::uint8_t, (kTextIdSpan + 7) / 8> bits{};
  for (const std::uint16_t id : kTextIds) {
    const std::size_t bit = id - kFirstTextId;
    bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | 1u << (bit % 8));
  }
  return bits;
}

inline constexpr auto kTextIdBits = TextIdBits();

constexpr std::size_t CountTextBlocks() {
  std::size_t count = 0;
  for (std::uint32_t block = StringBlockOf(LowestTextId()); block <= StringBlockOf(HighestTextId()); ++block) {
    for (const std::uint16_t id : kTextIds) {
      if (StringBlockOf(id) == block) {
        ++count;
        break;
      }
    }
  }
  return count;
}

}  // namespace detail

// Whether string-table entry |id| is a translatable text.
constexpr bool IsTranslatableText(std::uint32_t id) {
  const std::uint32_t bit = id - detail::kFirstTextId;  // an id below the first wraps past the span
  return bit < detail::kTextIdSpan && (detail::kTextIdBits[bit / 8] >> (bit % 8) & 1u) != 0;
}

// The string-table blocks that hold a translatable text, ascending: each
// packed language has its own copy of these.
inline constexpr auto kTextBlocks = [] {
  std::array<std::uint16_t, detail::CountTextBlocks()> blocks{};
  std::size_t count = 0;
  for (std::uint32_t block = StringBlockOf(detail::LowestTextId()); count < blocks.size(); ++block) {
    for (const std::uint16_t id : kTextIds) {
      if (StringBlockOf(id) == block) {
        blocks[count++] = static_cast<std::uint16_t>(block);
        break;
      }
    }
  }
  return blocks;
}();

}  // namespace varnox::res
