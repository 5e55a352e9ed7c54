// The running process through Win32.
#pragma once

#include "platform/process_environment.h"

namespace varnox::platform {

class Win32ProcessEnvironment final : public IProcessEnvironment {
 public:
  std::wstring CommandLine() const override;
  std::wstring ModulePath() const override;
  std::uint32_t TickCount() const override;
  void InitCommonControls() override;
  std::unique_ptr<IComScope> InitCom() override;
  std::uint16_t UserUiLanguage() const override;
  std::wstring UserDecimalSeparator() const override;
};

}  // namespace varnox::platform
