// Authenticode through WinTrust and CryptoAPI.
#pragma once

#include "platform/trust_provider.h"
#include "platform/win32/win32_module_file.h"

namespace varnox::platform {

class Win32TrustProvider final : public ITrustProvider {
 public:
  explicit Win32TrustProvider(const Win32ModuleFile& moduleFile) : m_moduleFile(moduleFile) {}
  TrustVerdict VerifyFile(const std::wstring& path) override;
  EmbeddedSignature ReadEmbeddedSignature(const std::wstring& path) override;

 private:
  const Win32ModuleFile& m_moduleFile;
};

}  // namespace varnox::platform
