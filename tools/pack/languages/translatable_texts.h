// The texts a user of the installer can see (res/texts.def), by the key a
// translation file names them with: their string-table id, the English the
// installer was written with, a note for the translator and the longest
// text the windows take.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varnox::pack {

struct TranslatableText {
  const char* key;  // "error.disk_space"
  std::uint32_t id;
  const char16_t* english;  // as the stub has it
  const char* note;         // where it shows, what each conversion stands for
  std::size_t maxLength;    // in UTF-16 units, as the installer holds it
};

// Every translatable text, in the order a translation file lists them.
std::span<const TranslatableText> TranslatableTexts();

const TranslatableText* FindTranslatableText(std::string_view key);
const TranslatableText* FindTranslatableText(std::uint32_t id);


}  // namespace varnox::pack
