// The running executable's resources through Win32.
#pragma once

#include "platform/resource_source.h"

namespace varnox::platform {

class Win32ResourceSource final : public IResourceSource {
 public:
  ModuleHandle Module() const override;
  SystemResult<std::vector<std::uint32_t>> EnumerateNames(ModuleHandle module, const std::wstring& type) const override;
  ResourceBytes Load(ModuleHandle module, std::uint32_t id, const std::wstring& type) const override;
};

}  // namespace varnox::platform
