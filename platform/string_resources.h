// Read access to the executable's own string table.
#pragma once

#include <cstdint>
#include <string>

namespace varnox::platform {

class IStringResources {
 public:
  virtual ~IStringResources() = default;
  // The entry with |id|; the empty string when there is none.
  virtual std::wstring Load(std::uint32_t id) const = 0;
};

}  // namespace varnox::platform
