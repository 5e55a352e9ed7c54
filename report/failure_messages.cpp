#include "report/failure_messages.h"

#include "res/dotnet_releases.h"
#include "res/string_table.h"

namespace varnox::report {

namespace {

std::wstring DiskSpaceText(const cmdline::BuildConfiguration& config, const checks::DiskSpaceFigures& disk) {
  double amount = static_cast<double>(disk.m_nRequiredDiskMB);
  std::uint32_t unit = IDS_MSG_UNIT_MB;
  if (disk.m_nRequiredDiskMB > 1000) {
    amount /= 1000.0;
    unit = IDS_MSG_UNIT_GB;
  }
  return config.Text(IDS_MSG_DISK_SPACE, disk.m_strDiskDrive, amount, config.Load(unit));
}

std::wstring DotNetRequiredText(const cmdline::BuildConfiguration& config, const std::wstring& product,
                                const checks::DotNetRequirement& dotNet) {
  if (dotNet.m_nDotNetSP == 0) return config.Text(IDS_MSG_DOTNET_REQUIRED, product, dotNet.m_strDotNetName);
  return config.Text(IDS_MSG_DOTNET_SP_REQUIRED, product, dotNet.m_strDotNetName, dotNet.m_nDotNetSP);
}

// The payload could not be started by the .NET runtime although the checks
// found a framework.
FailureMessage DotNetRuntimeFailure(const cmdline::BuildConfiguration& config, const std::wstring& product,
                                    const checks::DotNetRequirement& dotNet) {
  FailureMessage message;
  if (dotNet.m_nDotNetSP >= 4) {
    message.text = config.Text(IDS_MSG_DOTNET_PRERELEASE, product);
  } else {
    message.text = DotNetRequiredText(config, product, dotNet) + L"\r\n" + config.Load(IDS_MSG_DOTNET4_DETECTED);
  }
  message.link = GetDotNetDownloadLink(config, dotNet);
  return message;
}

}  // namespace

FailureMessage ComposeFailureMessage(const cmdline::BuildConfiguration& config, const FailureFacts& facts,
                                     ResultCode code) {
  const std::wstring product = config.ProductName();
  auto text = [&](std::uint32_t id) { return FailureMessage{config.Text(id, product), {}}; };

  switch (code) {
    case kFail:
      return text(IDS_MSG_INCORRECT_BUILD);
    case kAbort:
      return {config.Text(IDS_MSG_PROCESSOR_MODE, product, config.ProgramType()), {}};
    case kInvalidParameter:
      return {config.Text(IDS_MSG_USAGE, facts.rawCommandLine), {}};
    case kMediumFull:
      return {DiskSpaceText(config, facts.disk), {}};
    case kCorruptFile:
      return text(IDS_MSG_CORRUPT_FILE);
    case kDotNetMissing:
      return {DotNetRequiredText(config, product, facts.dotNet), GetDotNetDownloadLink(config, facts.dotNet)};
    case kNotAdministrator:
      return text(IDS_MSG_NOT_ADMIN);
    case kMsiEngineTooOld:
      return text(IDS_MSG_MSI_ENGINE);
    case kOk:
      if (facts.payloadExitCode == kDotNetRuntimeFailed) return DotNetRuntimeFailure(config, product, facts.dotNet);
      return {config.Text(IDS_MSG_PAYLOAD_EXIT_CODE, product, static_cast<std::uint32_t>(facts.payloadExitCode)),
              {}};
    default:
      return {config.Text(IDS_MSG_FAILED_TO_RUN, product, static_cast<std::uint32_t>(code)), {}};
  }
}

std::wstring GetDotNetDownloadLink(const cmdline::BuildConfiguration& config,
                                   const checks::DotNetRequirement& requirement) {
  for (const res::DotNetLink& link : res::kDotNetLinks) {
    if (link.major == requirement.m_nDotNetMajor && (!link.minor || *link.minor == requirement.m_nDotNetMinor) &&
        (!link.build || *link.build == requirement.m_nDotNetBuild)) {
      return config.Load(link.id);
    }
  }
  return {};
}

}  // namespace varnox::report
