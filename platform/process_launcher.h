// Starting the payload program, waiting for it, and looking at the windows
// of the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/system_result.h"

namespace varnox::platform {

class IChildProcess {
 public:
  virtual ~IChildProcess() = default;
  virtual std::uint32_t ProcessId() const = 0;
  // True when the process ended within |milliseconds| (0: just look); fails
  // when the process cannot be waited for.
  virtual SystemResult<bool> WaitForExit(std::uint32_t milliseconds) = 0;
  virtual SystemStatus WaitForExit() = 0;
  // Waits until the process ends (true) or input comes for the calling
  // thread's windows (false), so that a GUI thread waits without a thread of
  // its own and answers its messages in between.
  virtual SystemResult<bool> WaitForExitOrInput() = 0;
  virtual SystemResult<std::uint32_t> ExitCode() = 0;
};

struct TopLevelWindow {
  std::uint32_t processId = 0;
  bool visible = false;
};

class IProcessLauncher {
 public:
  virtual ~IProcessLauncher() = default;
  // Starts |commandLine| with no application name, no inherited handles,
  // the caller's environment and current directory.
  virtual SystemResult<std::unique_ptr<IChildProcess>> Start(const std::wstring& commandLine) = 0;
  // Calls |visit| for each top-level window until it returns false.
  virtual void EnumerateTopLevelWindows(const std::function<bool(const TopLevelWindow&)>& visit) = 0;
};

// WOW64: a 32-bit process on 64-bit Windows, and its file-system redirection.
class IWow64 {
 public:
  virtual ~IWow64() = default;
  // A 64-bit process runs natively on 64-bit Windows: no WOW64, nothing to
  // switch.
  virtual bool IsNative64BitProcess() const = 0;
  // Nothing when the system has no WOW64 at all (the query does not exist).
  virtual std::optional<bool> IsWow64() = 0;
  virtual void DisableRedirection() = 0;
  virtual void RevertRedirection() = 0;
};

}  // namespace varnox::platform
