#include "platform/win32/win32_process_launcher.h"

#include <type_traits>
#include <vector>

#include "toolkit/win32/unique_handle.h"

namespace varnox::platform {

namespace {

class Win32ChildProcess final : public IChildProcess {
 public:
  explicit Win32ChildProcess(const PROCESS_INFORMATION& info)
      : m_process(info.hProcess), m_thread(info.hThread), m_processId(info.dwProcessId) {}
  std::uint32_t ProcessId() const override { return m_processId; }
  SystemResult<bool> WaitForExit(std::uint32_t milliseconds) override {
    const DWORD waited = ::WaitForSingleObject(m_process.get(), milliseconds);
    if (waited == WAIT_FAILED) return SystemError{::GetLastError()};
    return waited == WAIT_OBJECT_0;
  }
  SystemStatus WaitForExit() override {
    if (::WaitForSingleObject(m_process.get(), INFINITE) == WAIT_FAILED) return SystemError{::GetLastError()};
    return {};
  }
  SystemResult<bool> WaitForExitOrInput() override {
    const HANDLE process = m_process.get();
    const DWORD waited = ::MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (waited == WAIT_FAILED) return SystemError{::GetLastError()};
    return waited == WAIT_OBJECT_0;
  }
  SystemResult<std::uint32_t> ExitCode() override {
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_process.get(), &code)) return SystemError{::GetLastError()};
    return std::uint32_t{code};
  }

 private:
  toolkit::UniqueHandle m_process;
  toolkit::UniqueHandle m_thread;
  std::uint32_t m_processId;
};

// |parameter| is the address of the caller's function, which stays valid because EnumWindows
// returns only after the last visit. FALSE ends the enumeration early.
BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
  const auto& visit = *reinterpret_cast<const std::function<bool(const TopLevelWindow&)>*>(parameter);
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  const bool visible = (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  return visit({processId, visible}) ? TRUE : FALSE;
}

}  // namespace

SystemResult<std::unique_ptr<IChildProcess>> Win32ProcessLauncher::Start(const std::wstring& commandLine) {
  // CreateProcessW may write into the command line, so it gets a copy.
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // With no application name given, the program is the command line's first token; a path with
  // spaces needs quotes.
  if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return SystemError{::GetLastError()};
  }
  return std::unique_ptr<IChildProcess>(std::make_unique<Win32ChildProcess>(info));
}

void Win32ProcessLauncher::EnumerateTopLevelWindows(const std::function<bool(const TopLevelWindow&)>& visit) {
  ::EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

FARPROC Win32Wow64::Lookup(const char* name, FARPROC& cache) {
  if (!m_kernel32) m_kernel32.emplace(L"kernel32.dll");
  if (!cache) cache = m_kernel32->Find<std::remove_pointer_t<FARPROC>>(name);
  return cache;
}

std::optional<bool> Win32Wow64::IsWow64() {
  using IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
  const FARPROC function = Lookup("IsWow64Process", m_isWow64Process);
  if (!function) return std::nullopt;
  BOOL wow64 = FALSE;
  if (!reinterpret_cast<IsWow64Process>(reinterpret_cast<void*>(function))(::GetCurrentProcess(), &wow64)) return false;
  return wow64 != FALSE;
}

void Win32Wow64::DisableRedirection() {
  using Disable = BOOL(WINAPI*)(PVOID*);
  if (!IsWow64().value_or(false)) return;
  if (const FARPROC function = Lookup("Wow64DisableWow64FsRedirection", m_disableRedirection)) {
    reinterpret_cast<Disable>(reinterpret_cast<void*>(function))(&m_oldRedirection);
  }
}

void Win32Wow64::RevertRedirection() {
  using Revert = BOOL(WINAPI*)(PVOID);
  if (!IsWow64().value_or(false)) return;
  if (const FARPROC function = Lookup("Wow64RevertWow64FsRedirection", m_revertRedirection)) {
    reinterpret_cast<Revert>(reinterpret_cast<void*>(function))(m_oldRedirection);
  }
}

}  // namespace varnox::platform
