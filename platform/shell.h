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
};

}  // namespace varnox::platform
