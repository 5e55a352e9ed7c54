#include "toolkit/string_block.h"

namespace varnox::toolkit {

std::wstring StringBlockEntry(std::span<const std::uint8_t> block, std::uint32_t id) {
  auto unit = [&block](std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
  };
  std::size_t at = 0;
  for (std::uint32_t index = 0;; ++index) {
    if (block.size() - at < 2) return {};
    const std::size_t length = unit(at);
    at += 2;
    if (block.size() - at < 2 * length) return {};
    if (index == id % 16) {
      std::wstring text(length, L'\0');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(unit(at + 2 * i));
      return text;
    }
    at += 2 * length;
  }
}

}  // namespace varnox::toolkit
