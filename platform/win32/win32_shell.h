// Shell services through ShellExecuteW.
#pragma once

#include "platform/shell.h"

namespace varnox::platform {

class Win32Shell final : public IShell {
 public:
  bool OpenAddress(std::wstring_view address) override;
  bool OpenLink(std::wstring_view target) override;
};

}  // namespace varnox::platform
