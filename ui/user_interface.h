// The start-up sequence's windows, made from the dialog templates.
#pragma once

#include "platform/user_interface.h"

namespace varnox::ui {

class Win32UserInterface final : public platform::IUserInterface {
 public:
  std::unique_ptr<platform::ISplashScreen> CreateSplashScreen() override;
  // The temporary-folder dialog is not built yet: the prompt declines, as it
  // does in an unattended run.
  std::optional<std::wstring> PromptForTempFolder(const std::wstring&, const std::wstring&) override {
    return std::nullopt;
  }
  // The message dialog is not built yet: every question is answered "No",
  // so an interactive run never goes on past a bad signature unasked.
  bool AskYesNo(const std::wstring&, const std::wstring&) override { return false; }
};

}  // namespace varnox::ui
