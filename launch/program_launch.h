// Starting the extracted payload program from the workspace with the
// pass-through command line, noticing its first visible window, waiting for
// it and handing its exit code back.
#pragma once

#include <cstdint>
#include <string>

#include "cmdline/build_configuration.h"
#include "log/diagnostic_log.h"
#include "payload/workspace.h"
#include "platform/process_launcher.h"
#include "platform/result_codes.h"
#include "platform/threading.h"
#include "toolkit/retry_budget.h"

namespace varnox::launch {

// The command line the payload gets: its path in quotes, a blank, then the
// parameters (the blank stays when they are empty).
std::wstring PayloadCommandLine(const std::wstring& programPath, const std::wstring& parameters);

// True when process |processId| owns a visible top-level window.
bool HasMainWindow(platform::IProcessLauncher& launcher, std::uint32_t processId);

struct LaunchServices {
  platform::IProcessLauncher& launcher;
  platform::IWow64& wow64;
  platform::IFolderTree& tree;       // the workspace becomes the current directory
  platform::IFileRemoval& removal;  // its pauses between tries
  payload::Workspace& workspace;
  const cmdline::BuildConfiguration& config;
  log::DiagnosticLog& log;
  platform::IEvent& payloadShown;  // set once the payload's window is up
  // Shared with the workspace's removal: a start that another program's
  // hold on the payload's file refuses is tried again while it lasts.
  toolkit::RetryBudget& inUseWait;
};

// Runs the payload and stores its exit code in |exitCode|. kOk when it was
// started and waited for; kAbort when the processor mode does not fit;
// kInvalidArg when it could not be started; the (positive) error of reading
// its exit code when that failed.
ResultCode RunProgram(const LaunchServices& services, const std::wstring& programPath, const std::wstring& parameters,
                      std::int32_t& exitCode);

}  // namespace varnox::launch
