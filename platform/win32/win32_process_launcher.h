// Process creation, waiting and window enumeration through Win32; the WOW64
// functions looked up at run time.
#pragma once

#include "platform/process_launcher.h"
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
  FARPROC Lookup(const char* name, FARPROC& cache);

  HMODULE m_hKernel32 = nullptr;  // kept for the life of the process
  FARPROC m_pIsWow64Process = nullptr;
  FARPROC m_pDisableRedirection = nullptr;
  FARPROC m_pRevertRedirection = nullptr;
  PVOID m_pvOldRedirection = nullptr;  // one slot: switches do not nest
};

}  // namespace varnox::platform
