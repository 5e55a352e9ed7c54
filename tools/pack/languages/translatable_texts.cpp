#include "tools/pack/languages/translatable_texts.h"

#include "res/texts.h"

namespace varnox::pack {

std::span<const TranslatableText> TranslatableTexts() {
  static constexpr TranslatableText kTexts[] = {
#define VARNOX_TEXT(id, key, english, length, note) {key, id, u##english, note, static_cast<std::size_t>(res::TextLength::length)},
#include "res/texts.def"
#undef VARNOX_TEXT
  };
  return kTexts;
}

const TranslatableText* FindTranslatableText(std::string_view key) {
  for (const TranslatableText& text : TranslatableTexts()) {
    if (key == text.key) return &text;
  }
  return nullptr;
}

const TranslatableText* FindTranslatableText(std::uint32_t id) {
  for (const TranslatableText& text : TranslatableTexts()) {
    if (id == text.id) return &text;
  }
  return nullptr;
}

}  // namespace varnox::pack
