// QuelbySetup: a stand-in for the managed installer's user interface, so a
// packed installer has something realistic to run. It shows the product
// name, a progress bar, the command line it was given and a Finish button.
//   /exitcode N    exit with N (0 by default)
//   /autofinish    press Finish by itself once the progress bar is full
#include <cwchar>
#include <cwctype>
#include <string>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr int kFinishButton = 1;
constexpr UINT_PTR kProgressTimer = 1;

struct Options {
  int exitCode = 0;
  bool autoFinish = false;
};

// The installer hands parameters on in its own order, so "/exitcode" and its
// number may arrive apart: the number is the first plain numeric argument.
Options ParseOptions() {
  Options options;
  int count = 0;
  const varnox::toolkit::UniqueLocal<wchar_t**> owned(::CommandLineToArgvW(::GetCommandLineW(), &count));
  wchar_t** args = owned.get();
  bool wantsCode = false;
  const wchar_t* number = nullptr;
  for (int i = 1; args && i < count; ++i) {
    const std::wstring arg = args[i];
    if (arg == L"/exitcode" || arg == L"-exitcode") {
      wantsCode = true;
    } else if (arg == L"/autofinish" || arg == L"-autofinish") {
      options.autoFinish = true;
    } else if (!number && !arg.empty() && (std::iswdigit(arg[0]) || (arg[0] == L'-' && arg.size() > 1 && std::iswdigit(arg[1])))) {
      number = args[i];
    }
  }
  if (wantsCode && number) options.exitCode = static_cast<int>(std::wcstol(number, nullptr, 10));
  return options;
}

Options g_options;
HWND g_progress = nullptr;
int g_percent = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (g_percent < 100) {
        g_percent += 5;
        ::SendMessageW(g_progress, PBM_SETPOS, static_cast<WPARAM>(g_percent), 0);
      } else if (g_options.autoFinish) {
        ::PostMessageW(window, WM_COMMAND, kFinishButton, 0);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kFinishButton) ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(g_options.exitCode);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND Child(const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int width, int height, HWND parent,
           int id = 0) {
  const HWND control = ::CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                         nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return control;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_options = ParseOptions();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"QuelbySetupWindow";
  ::RegisterClassW(&windowClass);
  const HWND window = ::CreateWindowW(L"QuelbySetupWindow", L"Quelby Setup", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                      CW_USEDEFAULT, CW_USEDEFAULT, 520, 260, nullptr, nullptr, instance, nullptr);
  Child(L"STATIC", L"Quelby", SS_LEFT, 20, 16, 460, 24, window);
  Child(L"STATIC", L"Installing Quelby...", SS_LEFT, 20, 48, 460, 18, window);
  g_progress = Child(PROGRESS_CLASSW, L"", 0, 20, 72, 460, 20, window);
  const std::wstring received = L"Command line: " + std::wstring(::GetCommandLineW());
  Child(L"STATIC", received.c_str(), SS_LEFT, 20, 104, 460, 60, window);
  Child(L"BUTTON", L"Finish", BS_DEFPUSHBUTTON, 400, 180, 80, 26, window, kFinishButton);
  ::ShowWindow(window, show == SW_HIDE ? SW_SHOW : show);
  ::SetTimer(window, kProgressTimer, 150, nullptr);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
