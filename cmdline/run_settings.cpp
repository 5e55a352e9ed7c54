#include "cmdline/run_settings.h"

#include <array>
#include <string_view>

#include "cmdline/command_line_info.h"
#include "toolkit/path.h"

namespace varnox::cmdline {

namespace {

// Longer standard folders are not used: the workspace path built below them
// has to stay well inside MAX_PATH.
constexpr std::size_t kMaxTempFolderLength = 100;
constexpr std::size_t kMaxLengthForSubfolder = 90;

std::wstring AbsoluteOrAsTyped(const platform::IFileSystem& files, std::wstring_view value) {
  // A path whose absolute form does not fit MAX_PATH is used as typed.
  return files.FullPath(value).value_or(std::wstring(value));
}

}  // namespace

// A folder of exactly 100 characters still qualifies. The last resort, the system drive, is
// returned without a length check.
std::wstring DefaultTempFolder(const platform::IFileSystem& files) {
  const platform::SystemResult<std::wstring> temp = files.TempPath();
  if (!temp) return {};  // a failed query leaves the folder empty, taken as is
  if (temp->size() <= kMaxTempFolderLength) return *temp;

  if (auto appData = files.FolderPath(platform::KnownFolder::kRoamingAppData);
      appData && appData->size() <= kMaxTempFolderLength) {
    return *appData;
  }
  if (auto common = files.FolderPath(platform::KnownFolder::kCommonAppData);
      common && common->size() <= kMaxTempFolderLength) {
    // At most 89 characters here, so the ten of the subfolder give 99, still within the limit of
    // 100. From 90 up the folder is used bare.
    if (common->size() < kMaxLengthForSubfolder) {
      return toolkit::AppendPath(*common, L"\\Brackwell", toolkit::kFolderBufferLength).value_or(*common);
    }
    return *common;
  }
  return files.EnvironmentVariable(L"SystemDrive");
}

ResultCode ResolveSettings(const std::vector<std::wstring>& tokens, RunSettings& settings, bool& helpRequested,
                           const SettingsServices& services) {
  CCommandLineInfoEx info;
  info.ParseTokens(tokens);
  ResultCode status = kOk;

  settings = RunSettings();
  settings.m_strTempFolder = DefaultTempFolder(services.files);

  if (info.IsSwitchSet(L"IAgreeToTheEULA")) settings.m_bSilent = true;
  if (info.IsSwitchSet(L"dontrun")) {
    settings.m_bRun = false;
    info.m_mapParams.RemoveKey(L"dontrun");
  }
  if (info.IsSwitchSet(L"zeroguid")) {
    settings.m_bZeroGuid = true;
    info.m_mapParams.RemoveKey(L"zeroguid");
  }
  if (info.IsSwitchSet(L"keep")) {
    settings.m_bRemoveFolder = false;
    info.m_mapParams.RemoveKey(L"keep");
  }

  constexpr std::array<std::wstring_view, 3> kPathParameters = {L"extract", L"log", L"temp"};
  for (std::wstring_view name : kPathParameters) {
    if (info.WasWrittenAsSwitch(name) && info.IsSwitchSet(name)) {
      status = kInvalidParameter;
      continue;
    }
    const std::wstring* found = info.m_mapParams.Lookup(name);
    if (!found) continue;
    const std::wstring value = *found;
    if (name == L"extract") {
      info.SetParam(name, AbsoluteOrAsTyped(services.files, value));
    } else if (name == L"log") {
      std::wstring logPath = AbsoluteOrAsTyped(services.files, value);
      if (services.files.IsDirectory(logPath)) {
        logPath = AbsoluteOrAsTyped(services.files, value + L"\\BWInstall.log");
      }
      info.SetParam(name, logPath);
      services.log.OpenLogFile(logPath);
    } else {
      settings.m_strTempFolder = AbsoluteOrAsTyped(services.files, value);
    }
  }

  settings.m_strCommandLine = info.BuildCommandLine();

  if (info.m_mapParams.Contains(L"?")) {
    status = kHelpRequested;
    helpRequested = true;
    services.log.LogText(L"Ask for help\n");
  }

  services.log.LogPrintf(L"Command line params %s\n", settings.m_strCommandLine);
  services.log.LogPrintf(L"Temp folder '%s'\n", settings.m_strTempFolder);
  services.log.LogPrintf(L"Zero Guid '%s'\n", settings.m_bZeroGuid ? L"Set" : L"NotSet");
  services.log.LogPrintf(L"Keep '%s'\n", settings.m_bRemoveFolder ? L"NotSet" : L"Set");
  return status;
}

}  // namespace varnox::cmdline
