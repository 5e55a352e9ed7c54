// The stub's own English of every translatable text, as its string table
// holds it: what a test's fake string table starts from.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "res/texts.h"

namespace varnox::testing {

inline const std::map<std::uint32_t, std::wstring>& StubTexts() {
  static const std::map<std::uint32_t, std::wstring> texts = {
#define VARNOX_TEXT(id, key, english, length, note) {id, L##english},
#include "res/texts.def"
#undef VARNOX_TEXT
  };
  return texts;
}

inline const std::wstring& StubText(std::uint32_t id) { return StubTexts().at(id); }

}  // namespace varnox::testing
