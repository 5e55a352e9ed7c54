// vxrun: the end-to-end tests' runner on the Windows side.
//
// Wine rebuilds a program's command line from the Linux argument vector, so
// the exact command line to start is read from the environment variable
// VXRUN_COMMAND_LINE instead. The program is started, waited for (at most
// VXRUN_TIMEOUT_MS milliseconds, default 60000, then terminated), and its
// full 32-bit exit code is printed as "exit=0x%08X". With VXRUN_PID_FILE
// set, the started process's id is written to that file as soon as it
// runs, so that a test can tell its windows from those of other tests.
// The process's peak working set follows as "peak=BYTES".
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <psapi.h>

using varnox::testing::Environment;

int wmain() {
  std::wstring commandLine = Environment(L"VXRUN_COMMAND_LINE");
  if (commandLine.empty()) {
    std::fputs("vxrun: VXRUN_COMMAND_LINE is not set\n", stderr);
    return 2;
  }
  const std::wstring timeoutText = Environment(L"VXRUN_TIMEOUT_MS");
  const DWORD timeout = timeoutText.empty() ? 60000 : static_cast<DWORD>(std::wcstoul(timeoutText.c_str(), nullptr, 10));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  // Wine fails a process creation with ERROR_INTERNAL_ERROR when the new
  // process ends before its program has run (with address-space
  // randomization, about once in a few thousand starts: see RunLoader in
  // tests/e2e/wine_harness.cpp): tried again.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt) ::Sleep(200);
    started = ::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    std::printf("start-failed=%lu\n", ::GetLastError());
    return 3;
  }
  const varnox::toolkit::UniqueHandle process(info.hProcess);
  const varnox::toolkit::UniqueHandle thread(info.hThread);
  const std::wstring pidFile = Environment(L"VXRUN_PID_FILE");
  if (!pidFile.empty()) {
    // Written beside the file, then renamed: a reader never sees half of it.
    const std::wstring partial = pidFile + L".partial";
    const std::string text = std::to_string(info.dwProcessId) + "\n";
    {
      const varnox::toolkit::UniqueFile file(
          ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      if (file) ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    ::MoveFileExW(partial.c_str(), pidFile.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  // The peak working set is sampled while the process runs: an ended
  // process has none to report under every system.
  SIZE_T peak = 0;
  const ULONGLONG deadline = ::GetTickCount64() + timeout;
  for (;;) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(process.get(), &memory, sizeof(memory)) && memory.PeakWorkingSetSize > peak) {
      peak = memory.PeakWorkingSetSize;
    }
    if (::WaitForSingleObject(process.get(), 20) == WAIT_OBJECT_0) break;
    if (::GetTickCount64() >= deadline) {
      ::TerminateProcess(process.get(), 0xDEAD);
      std::printf("timeout\n");
      return 4;
    }
  }
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.get(), &exitCode);
  std::printf("exit=0x%08lX\n", static_cast<unsigned long>(exitCode));
  std::printf("peak=%llu\n", static_cast<unsigned long long>(peak));
  return 0;
}
