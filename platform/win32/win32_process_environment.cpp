#include "platform/win32/win32_process_environment.h"

#include "platform/win32/system_library.h"
#include "platform/win32/win32_module_path.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <commctrl.h>
#include <objbase.h>

namespace varnox::platform {

namespace {

class Win32ComScope final : public IComScope {
 public:
  Win32ComScope() : m_initialised(SUCCEEDED(::CoInitialize(nullptr))) {}
  ~Win32ComScope() override {
    if (m_initialised) ::CoUninitialize();
  }
  // Each initialisation is undone exactly once.
  Win32ComScope(const Win32ComScope&) = delete;
  Win32ComScope& operator=(const Win32ComScope&) = delete;

 private:
  bool m_initialised;
};

}  // namespace

std::wstring Win32ProcessEnvironment::CommandLine() const {
  const wchar_t* line = ::GetCommandLineW();
  return line ? std::wstring(line) : std::wstring();
}

std::wstring Win32ProcessEnvironment::ModulePath() const { return ReadModulePath().value_or(std::wstring()); }

std::uint32_t Win32ProcessEnvironment::TickCount() const { return ::GetTickCount(); }

void Win32ProcessEnvironment::InitCommonControls() {
  // Kept loaded for the life of the process: its window classes stay
  // registered.
  static const SystemLibrary commonControls(L"comctl32.dll");
  static auto* const initialise = commonControls.Find<decltype(::InitCommonControlsEx)>("InitCommonControlsEx");
  if (!initialise) return;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  initialise(&controls);
}

// Destroy the result on the thread that called this, since CoUninitialize acts on the calling
// thread.
std::unique_ptr<IComScope> Win32ProcessEnvironment::InitCom() { return std::make_unique<Win32ComScope>(); }

std::uint16_t Win32ProcessEnvironment::UserUiLanguage() const { return ::GetUserDefaultUILanguage(); }

std::wstring Win32ProcessEnvironment::UserDecimalSeparator() const {
  // The locale's own limit: three characters and the terminator.
  wchar_t separator[4] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) == 0) return {};
  return separator;
}

}  // namespace varnox::platform
