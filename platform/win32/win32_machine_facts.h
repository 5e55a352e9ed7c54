// Group membership, file versions and free disk space through Win32.
#pragma once

#include "platform/machine_facts.h"

namespace varnox::platform {

class Win32MachineFacts final : public IMachineFacts {
 public:
  SystemResult<bool> IsAdministratorsMember() const override;
  SystemResult<std::wstring> SystemFolder() const override;
  SystemResult<FileVersion> GetFileVersion(const std::wstring& path) const override;
  SystemResult<std::uint64_t> FreeBytesForCaller(const std::wstring& root) const override;
};

}  // namespace varnox::platform
