// Read access to the registry of the machine (HKEY_LOCAL_MACHINE), as the
// process's own view sees it: a 32-bit process on 64-bit Windows reads the
// 32-bit view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system_result.h"

namespace varnox::platform {

// An open key; closed when the object goes.
class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // The value's first four bytes, whatever its type; fails when the value is
  // missing or longer.
  virtual SystemResult<std::uint32_t> ReadDword(std::wstring_view name) const = 0;
  // A string value up to its first terminator; fails when the value is
  // missing or takes more than |byteLimit| bytes.
  virtual SystemResult<std::wstring> ReadString(std::wstring_view name, std::size_t byteLimit) const = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // Opens |path| below HKEY_LOCAL_MACHINE for reading.
  virtual SystemResult<std::unique_ptr<IRegistryKey>> OpenMachineKey(std::wstring_view path) const = 0;
};

}  // namespace varnox::platform
