// The running executable's resources through Win32.
#pragma once

#include "platform/resource_source.h"
#include "platform/win32/win32_module_file.h"

namespace varnox::platform {

class Win32ResourceSource final : public IResourceSource {
 public:
  explicit Win32ResourceSource(const Win32ModuleFile& moduleFile) : m_moduleFile(moduleFile) {}
  ModuleHandle Module() const override;
  SystemResult<std::vector<std::uint32_t>> EnumerateNames(ModuleHandle module, const std::wstring& type) const override;
  ResourceBytes Load(ModuleHandle module, std::uint32_t id, const std::wstring& type) const override;
  SystemResult<std::size_t> ReadModuleFile(std::uint64_t offset, std::span<std::uint8_t> into) const override;

 private:
  const Win32ModuleFile& m_moduleFile;
};

}  // namespace varnox::platform
