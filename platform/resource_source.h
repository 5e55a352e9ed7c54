// The running module's own resources, where the payload lives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnox::platform {

// Identifies the module that holds a resource.
using ModuleHandle = const void*;

enum class ResourceStep { kOk, kNotFound, kLoadFailed, kLockFailed };

struct ResourceBytes {
  ResourceStep step = ResourceStep::kNotFound;
  std::span<const std::uint8_t> bytes;  // valid for the life of the module
};

class IResourceSource {
 public:
  virtual ~IResourceSource() = default;
  virtual ModuleHandle Module() const = 0;
  // Integer ids of the resources of |type| in |module|, ascending (string
  // names are skipped); nothing when the module has none of that type (the
  // enumeration fails).
  struct Names {
    std::vector<std::uint32_t> ids;
  };
  virtual std::optional<Names> EnumerateNames(ModuleHandle module, const std::wstring& type) const = 0;
  // Finds, loads and locks one resource; |step| tells which failed.
  virtual ResourceBytes Load(ModuleHandle module, std::uint32_t id, const std::wstring& type) const = 0;
};

}  // namespace varnox::platform
