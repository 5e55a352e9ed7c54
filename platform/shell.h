// Shell services: opening a web address with the user's default handler.
#pragma once

#include <string_view>

namespace varnox::platform {

class IShell {
 public:
  virtual ~IShell() = default;
  // Opens |address| with the default verb; returns whether the shell
  // accepted it.
  virtual bool OpenAddress(std::wstring_view address) = 0;
  // Opens |target| (an address, a file) with the "open" verb for a link the
  // user clicked; returns whether the shell accepted it.
  virtual bool OpenLink(std::wstring_view target) = 0;
};

}  // namespace varnox::platform
