// The running module's own resources, where the payload lives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system_result.h"

namespace varnox::platform {

// Identifies the module that holds a resource.
using ModuleHandle = const void*;

enum class ResourceStep { kOk, kNotFound, kLoadFailed, kLockFailed };

struct ResourceBytes {
  ResourceStep step = ResourceStep::kNotFound;
  // The system's code for the step that failed; 0 when none did.
  std::uint32_t error = 0;
  std::span<const std::uint8_t> bytes;  // valid for the life of the module
  // Where the same bytes lie in the module's file, when they can be read
  // from there (see ReadModuleFile).
  std::optional<std::uint64_t> fileOffset;
};

class IResourceSource {
 public:
  virtual ~IResourceSource() = default;
  virtual ModuleHandle Module() const = 0;
  // Integer ids of the resources of |type| in |module|, ascending (string
  // names are skipped); fails when the module has none of that type.
  virtual SystemResult<std::vector<std::uint32_t>> EnumerateNames(ModuleHandle module,
                                                                  const std::wstring& type) const = 0;
  // Finds, loads and locks one resource; |step| tells which failed.
  virtual ResourceBytes Load(ModuleHandle module, std::uint32_t id, const std::wstring& type) const = 0;
  // Reads up to |into|'s size of the module's file from |offset| on (0 at
  // its end). The file was opened before its signature was checked and
  // cannot change while it is open, so it holds the verified bytes.
  virtual SystemResult<std::size_t> ReadModuleFile(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
};

}  // namespace varnox::platform
