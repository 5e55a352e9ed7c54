// The machine's registry through Win32, in the process's own view (no view
// flag: a 32-bit process on 64-bit Windows reads the 32-bit view).
#pragma once

#include "platform/registry.h"

namespace varnox::platform {

class Win32Registry final : public IRegistry {
 public:
  SystemResult<std::unique_ptr<IRegistryKey>> OpenMachineKey(std::wstring_view path) const override;
};

}  // namespace varnox::platform
