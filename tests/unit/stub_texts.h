// The stub's own English of every translatable text, and its own value of
// every build setting, as its string table holds them: what a test's fake
// string table starts from.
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

// The help page's address is chosen when the stub is built; the tests'
// stub has this one.
#define TEXT_HELP_PAGE L"https://help.test/Installer/Help"

inline const std::wstring& StubSetting(std::uint32_t id) {
  static const std::map<std::uint32_t, std::wstring> settings = {
#define VARNOX_SETTING(id, value, meaning) {id, value},
#include "res/settings.def"
#undef VARNOX_SETTING
  };
  return settings.at(id);
}

}  // namespace varnox::testing
