// The string table of the running executable.
#pragma once

#include "platform/string_resources.h"

namespace varnox::platform {

class Win32StringResources final : public IStringResources {
 public:
  std::wstring Load(std::uint32_t id) const override;
};

}  // namespace varnox::platform
