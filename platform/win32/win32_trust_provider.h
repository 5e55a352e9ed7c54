// Authenticode through WinTrust and CryptoAPI.
#pragma once

#include "platform/trust_provider.h"

namespace varnox::platform {

class Win32TrustProvider final : public ITrustProvider {
 public:
  TrustVerdict VerifyFile(const std::wstring& path) override;
  EmbeddedSignature ReadEmbeddedSignature(const std::wstring& path) override;
};

}  // namespace varnox::platform
