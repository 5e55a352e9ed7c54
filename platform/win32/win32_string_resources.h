// The string table of the running executable, each block read in the
// language asked for: LoadStringW would follow the thread's UI language and
// could pick a translation for a build setting.
#pragma once

#include "platform/string_resources.h"

namespace varnox::platform {

class Win32StringResources final : public IStringResources {
 public:
  std::wstring Load(std::uint32_t id) const override;
  std::wstring LoadIn(std::uint16_t language, std::uint32_t id) const override;
  bool HasTexts(std::uint16_t language) const override;
};

}  // namespace varnox::platform
