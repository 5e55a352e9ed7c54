// vxpayload: the payload program of the end-to-end tests. Steered by
// environment variables (inherited from the installer), it can:
//   VXPAYLOAD_RECORD=FILE     write "cmdline=...", "cwd=..." and its argument
//                             vector as the C runtime splits it ("arg1=...",
//                             "arg2=...", UTF-8) to FILE
//   VXPAYLOAD_WINDOW=FILE     show a visible window until FILE exists (at
//                             most 60 s): a test sees it for as long as it
//                             looks, however slowly the machine runs
//   VXPAYLOAD_CHILD_WINDOW=FILE start a copy of itself that shows one instead
//   VXPAYLOAD_WAIT_FOR=FILE   wait (at most 60 s) until FILE exists
//   VXPAYLOAD_MAKE=1          leave a sub-folder with a file and a read-only
//                             file in the current directory
//   VXPAYLOAD_DEEP=1          leave folders nested deeper than MAX_PATH in
//                             the current directory, a file at the bottom
//   VXPAYLOAD_CHAIN=N         leave a chain of N nested one-letter folders
//                             in the current directory, a file at the bottom
//   VXPAYLOAD_TRY_CHANGE=FILE try to open FILE for writing and to rename it;
//                             the record gets "write=" and "rename=" with
//                             the system's error (0: it worked, and the
//                             name is put back)
//   VXPAYLOAD_HOLD=MS*NAME    have VXPAYLOAD_HOLDER (a copy of this program
//                             outside the workspace) open NAME in the
//                             current directory without delete sharing and
//                             keep it open for MS milliseconds after this
//                             program has ended, as a virus scanner does
//   VXPAYLOAD_EXIT=N          exit with N (signed decimal), 0 by default
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/utf8.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace {

using varnox::testing::Environment;
using varnox::testing::Utf8;

void WriteText(const std::wstring& path, const std::string& text, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  const varnox::toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Waits (at most 60 s) until |path| exists; |pump| is called meanwhile.
template <typename Pump>
void WaitForFile(const std::wstring& path, Pump pump) {
  for (int i = 0; i < 6000 && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    pump();
    ::Sleep(10);
  }
}

void ShowWindowUntil(const std::wstring& closeFile) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VxPayloadWindow";
  ::RegisterClassW(&windowClass);
  const HWND window = ::CreateWindowW(L"VxPayloadWindow", L"vxpayload", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                                      200, nullptr, nullptr, windowClass.hInstance, nullptr);
  WaitForFile(closeFile, [] {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  });
  ::DestroyWindow(window);
}

// What stops |path| from being changed: "write=E\nrename=E\n".
std::string TryToChange(const std::wstring& path) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const varnox::toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD writeError = file ? 0 : ::GetLastError();
  const std::wstring moved = path + L".moved";
  DWORD renameError = 0;
  if (::MoveFileW(path.c_str(), moved.c_str())) {
    ::MoveFileW(moved.c_str(), path.c_str());
  } else {
    renameError = ::GetLastError();
  }
  return "write=" + std::to_string(writeError) + "\nrename=" + std::to_string(renameError) + "\n";
}

// "MS*EVENT*PATH", given to the holder.
constexpr wchar_t kHolding[] = L"VXPAYLOAD_HOLDING";

// The holder: opens the file, says so through the named event, keeps it.
int Hold(const std::wstring& holding) {
  const auto first = holding.find(L'*');
  const auto second = holding.find(L'*', first + 1);
  const DWORD milliseconds = std::wcstoul(holding.substr(0, first).c_str(), nullptr, 10);
  const std::wstring eventName = holding.substr(first + 1, second - first - 1);
  const std::wstring path = holding.substr(second + 1);
  const varnox::toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const varnox::toolkit::UniqueHandle opened(::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str()));
  if (!file || !opened) return 1;
  ::SetEvent(opened.get());
  ::Sleep(milliseconds);
  return 0;
}

// Starts the holder on |hold| ("MS*NAME") and returns once it has the file.
void StartHolder(const std::wstring& hold) {
  const auto star = hold.find(L'*');
  wchar_t directory[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, directory);
  const std::wstring eventName = L"VxPayloadHeld" + std::to_wstring(::GetCurrentProcessId());
  const varnox::toolkit::UniqueHandle held(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
  const std::wstring holding =
      hold.substr(0, star) + L"*" + eventName + L"*" + std::wstring(directory) + L"\\" + hold.substr(star + 1);
  ::SetEnvironmentVariableW(kHolding, holding.c_str());
  const std::wstring holder = Environment(L"VXPAYLOAD_HOLDER");
  std::wstring line = L"\"" + holder + L"\"";
  // Its current directory outside the workspace: that would hold the folder.
  const std::wstring holderFolder = holder.substr(0, holder.find_last_of(L'\\'));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, holderFolder.c_str(), &startup,
                       &info)) {
    const varnox::toolkit::UniqueHandle process(info.hProcess);
    const varnox::toolkit::UniqueHandle thread(info.hThread);
    ::WaitForSingleObject(held.get(), 30000);
  }
  ::SetEnvironmentVariableW(kHolding, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (const std::wstring holding = Environment(kHolding); !holding.empty()) return Hold(holding);
  if (!Environment(L"VXPAYLOAD_ROLE").empty()) {  // the child started below
    ShowWindowUntil(Environment(L"VXPAYLOAD_ROLE"));
    return 0;
  }
  const std::wstring record = Environment(L"VXPAYLOAD_RECORD");
  if (!record.empty()) {
    wchar_t directory[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, directory);
    const std::wstring change = Environment(L"VXPAYLOAD_TRY_CHANGE");
    std::string arguments;
    for (int i = 1; i < __argc; ++i) arguments += "arg" + std::to_string(i) + "=" + Utf8(__wargv[i]) + "\n";
    WriteText(record, "cmdline=" + Utf8(::GetCommandLineW()) + "\ncwd=" + Utf8(directory) + "\n" + arguments +
                          (change.empty() ? std::string() : TryToChange(change)));
  }
  if (!Environment(L"VXPAYLOAD_MAKE").empty()) {
    ::CreateDirectoryW(L"made", nullptr);
    WriteText(L"made\\inner.txt", "inner");
    WriteText(L"readonly.txt", "locked", FILE_ATTRIBUTE_READONLY);
  }
  if (!Environment(L"VXPAYLOAD_DEEP").empty()) {
    wchar_t here[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring deep = std::wstring(L"\\\\?\\") + here;
    while (deep.size() < 400) {
      deep += L"\\" + std::wstring(40, L'd');
      ::CreateDirectoryW(deep.c_str(), nullptr);
    }
    WriteText(deep + L"\\bottom.txt", "deep");
  }
  if (const std::wstring chain = Environment(L"VXPAYLOAD_CHAIN"); !chain.empty()) {
    wchar_t here[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring folder = std::wstring(L"\\\\?\\") + here;
    for (unsigned long level = std::wcstoul(chain.c_str(), nullptr, 10); level > 0; --level) {
      folder += L"\\c";
      ::CreateDirectoryW(folder.c_str(), nullptr);
    }
    WriteText(folder + L"\\bottom.txt", "chain");
  }
  if (const std::wstring waitFor = Environment(L"VXPAYLOAD_WAIT_FOR"); !waitFor.empty()) WaitForFile(waitFor, [] {});
  const std::wstring childWindow = Environment(L"VXPAYLOAD_CHILD_WINDOW");
  if (!childWindow.empty()) {
    ::SetEnvironmentVariableW(L"VXPAYLOAD_ROLE", childWindow.c_str());
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      const varnox::toolkit::UniqueHandle process(info.hProcess);
      const varnox::toolkit::UniqueHandle thread(info.hThread);
      ::WaitForSingleObject(process.get(), INFINITE);
    }
  }
  if (const std::wstring hold = Environment(L"VXPAYLOAD_HOLD"); !hold.empty()) StartHolder(hold);
  const std::wstring window = Environment(L"VXPAYLOAD_WINDOW");
  if (!window.empty()) ShowWindowUntil(window);
  const std::wstring exitCode = Environment(L"VXPAYLOAD_EXIT");
  return exitCode.empty() ? 0 : static_cast<int>(std::wcstol(exitCode.c_str(), nullptr, 10));
}
