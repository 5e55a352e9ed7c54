// The thread's ANSI code page (CP_THREAD_ACP).
#pragma once

#include "platform/text_codec.h"

namespace varnox::platform {

class Win32TextCodec final : public ITextCodec {
 public:
  std::string ToAnsi(std::wstring_view text) const override;
  std::wstring FromAnsi(std::string_view text) const override;
};

}  // namespace varnox::platform
