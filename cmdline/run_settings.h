// The run settings: what the command line decides for one run, and the
// command line the payload program receives.
#pragma once

#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "platform/file_system.h"
#include "platform/result_codes.h"

namespace varnox::cmdline {

struct RunSettings {
  bool m_bZeroGuid = false;     // zeroguid: name the workspace after the zero GUID
  bool m_bRemoveFolder = true;  // cleared by keep
  bool m_bRun = true;           // cleared by dontrun
  bool m_bSilent = false;       // IAgreeToTheEULA: unattended, no windows
  std::wstring m_strTempFolder;
  std::wstring m_strCommandLine;  // what the payload gets after its own path
};

struct SettingsServices {
  platform::IFileSystem& files;
  log::DiagnosticLog& log;
};

// Computes every run setting from |tokens| (an argument vector whose token 0
// is the program path) into |settings|, replacing what it held, and opens
// the log at the log path. Returns kOk, kHelpRequested (the key ? is
// present; also sets |helpRequested|) or kInvalidParameter (temp, log or
// extract written as a switch). Each thread resolves into a value of its own.
ResultCode ResolveSettings(const std::vector<std::wstring>& tokens, RunSettings& settings, bool& helpRequested,
                           const SettingsServices& services);

// The default temporary folder, from the first source that qualifies.
std::wstring DefaultTempFolder(const platform::IFileSystem& files);

}  // namespace varnox::cmdline
