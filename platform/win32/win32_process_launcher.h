// Process creation, waiting and window enumeration through Win32; the WOW64
// functions looked up at run time.
#pragma once

#include <optional>

#include "platform/process_launcher.h"
#include "platform/win32/system_library.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

class Win32ProcessLauncher final : public IProcessLauncher {
 public:
  SystemResult<std::unique_ptr<IChildProcess>> Start(const std::wstring& commandLine) override;
  void EnumerateTopLevelWindows(const std::function<bool(const TopLevelWindow&)>& visit) override;
};

class Win32Wow64 final : public IWow64 {
 public:
  bool IsNative64BitProcess() const override { return sizeof(void*) == 8; }
  std::optional<bool> IsWow64() override;
  void DisableRedirection() override;
  void RevertRedirection() override;

 private:
  // Looks |name| up in kernel32 the first time it is asked for; a failed
  // lookup is tried again next time.
  FARPROC Lookup(const char* name, FARPROC& cache);

  // Loaded on first use: functions that older systems lack are looked up.
  std::optional<SystemLibrary> m_kernel32;
  FARPROC m_isWow64Process = nullptr;
  FARPROC m_disableRedirection = nullptr;
  FARPROC m_revertRedirection = nullptr;
  PVOID m_oldRedirection = nullptr;  // one slot: switches do not nest
};

}  // namespace varnox::platform
