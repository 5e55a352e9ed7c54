#include "ui/win32_user_interface.h"

#include <utility>

#include "cmdline/build_configuration.h"
#include "ui/language_look.h"
#include "ui/message_dialog.h"
#include "ui/splash_dialog.h"
#include "ui/temp_folder_dialog.h"

namespace varnox::ui {

namespace {

// Ending a modeless dialog only hides it until it is destroyed; the result
// is never read by anyone, so any value does.
constexpr INT_PTR kSplashEndedResult = 5;

class SplashScreen final : public platform::ISplashScreen {
 public:
  SplashScreen(const toolkit::ProgressCounter& progress, const toolkit::DialogLook& look, std::wstring name)
      : m_dialog(progress, look, std::move(name)) {}
  bool Create() { return m_dialog.Create(); }
  void Show() override { ::ShowWindow(m_dialog.hwnd(), SW_SHOW); }
  void Hide() override { ::ShowWindow(m_dialog.hwnd(), SW_HIDE); }
  void End() override { m_dialog.EndDialog(kSplashEndedResult); }

 private:
  SplashDlg m_dialog;
};

int CALLBACK ConsiderFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM choice) {
  // Vertical forms (named with a leading @) are not for dialogs.
  if (font->lfFaceName[0] != L'@') reinterpret_cast<TypefaceChoice*>(choice)->Consider(font->lfFaceName);
  return 1;
}

// The typeface for |charset| among the font families this system has
// glyphs of it in.
std::wstring TypefaceFor(std::uint8_t charset) {
  TypefaceChoice choice(charset);
  LOGFONTW wanted{};
  wanted.lfCharSet = charset;
  const HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, &ConsiderFamily, reinterpret_cast<LPARAM>(&choice), 0);
  ::ReleaseDC(nullptr, screen);
  return choice.Chosen();
}

}  // namespace

void Win32UserInterface::UseLanguage(std::uint16_t language) {
  m_look.rightToLeft = IsRightToLeft(language);
  if (m_look.rightToLeft) ::SetProcessDefaultLayout(LAYOUT_RTL);
  m_look.charset = ScriptCharset(language);
  if (m_look.charset != 0) lstrcpynW(m_look.typeface, TypefaceFor(m_look.charset).c_str(), LF_FACESIZE);
}

std::unique_ptr<platform::ISplashScreen> Win32UserInterface::CreateSplashScreen(
    const toolkit::ProgressCounter& progress) {
  auto splash = std::make_unique<SplashScreen>(progress, m_look, cmdline::BuildConfiguration(m_strings).ProductName());
  if (!splash->Create()) return nullptr;
  return splash;
}

std::optional<std::wstring> Win32UserInterface::PromptForTempFolder(const std::wstring& caption,
                                                                   const std::wstring& current) {
  CTempFolderDialog dialog(caption, m_strings, m_look);
  dialog.m_strFolder = current;
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.m_strFolder;
}

bool Win32UserInterface::AskYesNo(const std::wstring& question, const std::wstring& details) {
  CVarnoxInstallerDlg dialog(CVarnoxInstallerDlg::Mode::kQuestion, m_strings, m_shell, m_look);
  dialog.m_strTitle = question;
  dialog.m_strText = details;
  return dialog.DoModal() == IDOK;
}

void Win32UserInterface::ShowError(const std::wstring& text, const std::wstring& link) {
  CVarnoxInstallerDlg dialog(CVarnoxInstallerDlg::Mode::kError, m_strings, m_shell, m_look);
  dialog.m_strText = text;
  dialog.m_strLink = link;
  dialog.DoModal();
}

}  // namespace varnox::ui
