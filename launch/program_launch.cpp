#include "launch/program_launch.h"

#include "checks/processor_mode.h"
#include "launch/window_iterator.h"

namespace varnox::launch {

namespace {
constexpr std::uint32_t kPollMilliseconds = 100;
}

std::wstring PayloadCommandLine(const std::wstring& programPath, const std::wstring& parameters) {
  return L"\"" + programPath + L"\" " + parameters;
}

bool HasMainWindow(platform::IProcessLauncher& launcher, std::uint32_t processId) {
  CMainWindowIterator windows(processId, /*visibleOnly=*/true);
  launcher.EnumerateTopLevelWindows([&windows](const platform::TopLevelWindow& window) { return windows.AddWindow(window); });
  return windows.count() > 0;
}

ResultCode RunProgram(const LaunchServices& services, const std::wstring& programPath, const std::wstring& parameters,
                      std::int32_t& exitCode) {
  exitCode = 0;
  const std::wstring commandLine = PayloadCommandLine(programPath, parameters);
  services.log.LogPrintf(L"RunProgram program '%s'\n", commandLine);

  // The payload starts in the workspace; a failure to get there is ignored.
  services.tree.ChangeCurrentDirectory(services.workspace.GetWorkspaceFolder());

  std::unique_ptr<platform::IChildProcess> child;
  {
    checks::CProcessorMode mode(services.config, services.wow64, services.log);
    if (!mode.Switch()) {
      services.log.LogText(L"Run Program, Failed to set processor mode\n");
      return kAbort;
    }
    // A virus scanner may still be reading the program just written.
    auto started = toolkit::RetryWhileHeld(
        services.inUseWait, [&] { return services.launcher.Start(commandLine); },
        [](const auto& result) { return !result && result.error() == kWin32SharingViolation; },
        [&](const auto&, std::uint32_t retry) {
          if (retry == 1) services.log.LogPrintf(L"Waiting for '%s': in use by another program\n", programPath);
        },
        [&](std::uint32_t milliseconds) { services.removal.Pause(milliseconds); });
    if (started) {
      child = std::move(*started);
    } else {
      services.log.LogText(L"Run Program returned error\n");
      services.log.LogSystemError(started.error());
    }
  }  // the mode switches redirection back on here
  if (!child) return kInvalidArg;
  services.log.CloseLogFile();  // the payload may write to the same log file

  // A process that cannot be waited for is not waited for in a loop: the
  // failure is logged once the log is open again.
  std::uint32_t waitError = 0;
  for (;;) {
    const platform::SystemResult<bool> ended = child->WaitForExit(kPollMilliseconds);
    if (!ended) {
      waitError = ended.error();
      break;
    }
    if (HasMainWindow(services.launcher, child->ProcessId())) {
      services.payloadShown.Set();
      if (!*ended) {
        const platform::SystemStatus waited = child->WaitForExit();
        if (!waited) waitError = waited.error();
      }
      break;
    }
    if (*ended) break;
  }

  ResultCode result = kOk;
  const platform::SystemResult<std::uint32_t> code = child->ExitCode();
  if (!code) result = static_cast<ResultCode>(code.error());
  // Without the wait, the code read may be STILL_ACTIVE: never the
  // payload's own.
  if (waitError != 0) result = ResultFromWin32(waitError);
  exitCode = static_cast<std::int32_t>(code.value_or(0));
  child.reset();

  services.log.ReopenLogFile();
  if (waitError != 0) {
    services.log.LogText(L"Waiting for the program has failed\n");
    services.log.LogSystemError(waitError);
  }
  services.log.LogPrintf(L"RunProgram returned %d\n", exitCode);
  if (!code) services.log.LogSystemError(code.error());
  return result;
}

}  // namespace varnox::launch
