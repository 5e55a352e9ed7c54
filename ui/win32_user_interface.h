// The start-up sequence's windows, made from the dialog templates.
#pragma once

#include "platform/shell.h"
#include "platform/string_resources.h"
#include "platform/user_interface.h"
#include "toolkit/win32/dialog.h"

namespace varnox::ui {

class Win32UserInterface final : public platform::IUserInterface {
 public:
  Win32UserInterface(const platform::IStringResources& strings, platform::IShell& shell)
      : m_strings(strings), m_shell(shell) {}

  void UseLanguage(std::uint16_t language) override;
  std::unique_ptr<platform::ISplashScreen> CreateSplashScreen(const toolkit::ProgressCounter& progress) override;
  std::optional<std::wstring> PromptForTempFolder(const std::wstring& caption, const std::wstring& current) override;
  bool AskYesNo(const std::wstring& question, const std::wstring& details) override;
  void ShowError(const std::wstring& text, const std::wstring& link) override;

 private:
  const platform::IStringResources& m_strings;
  platform::IShell& m_shell;
  // The run's language's look, which every dialog is given.
  toolkit::DialogLook m_look;
};

}  // namespace varnox::ui
