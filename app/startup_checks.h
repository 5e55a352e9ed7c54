// The machine checks that the start-up sequence runs before it starts the
// worker, each answering go on or stop.
#pragma once

#include <cstdint>
#include <string>

#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "platform/result_codes.h"

namespace varnox::app {

// The .NET Framework release a failed check names to the user.
struct DotNetRequirement {
  std::wstring m_strDotNetName = L"Unknown .NET Version";
  std::int32_t m_nDotNetSP = 0;
  std::int32_t m_nDotNetMajor = 4;
  std::int32_t m_nDotNetMinor = 7;
  std::int32_t m_nDotNetBuild = 2;
};

// What the free-disk-space check found, for its message.
struct DiskSpaceFigures {
  std::int64_t m_nRequiredDiskMB = 0;
  std::int64_t m_nFreeDiskMB = 0;
  std::wstring m_strDiskDrive;
};

class IStartupChecks {
 public:
  virtual ~IStartupChecks() = default;
  // Verifies the executable's own signature and applies the policy for a bad
  // one (which may ask the user). kOk goes on; kNoSignature stops the run.
  virtual ResultCode SignatureGate(const cmdline::RunSettings& settings) = 0;
  virtual void LogSignerDetails() = 0;
  virtual bool IsAdminCheckRequired() = 0;
  virtual bool IsUserAdministrator() = 0;
  virtual bool CheckDotNet(DotNetRequirement& requirement) = 0;
  virtual bool CheckMsiEngine() = 0;
  virtual bool CheckFreeDiskSpace(const std::wstring& tempFolder, DiskSpaceFigures& figures) = 0;
};

// Stands in for the checks that are not built yet: every machine passes.
// Whether administrator rights are needed is already read from the build.
class PassingStartupChecks final : public IStartupChecks {
 public:
  explicit PassingStartupChecks(const cmdline::BuildConfiguration& config) : config_(config) {}
  ResultCode SignatureGate(const cmdline::RunSettings&) override { return kOk; }
  void LogSignerDetails() override {}
  bool IsAdminCheckRequired() override { return config_.IsAdminRequired(); }
  bool IsUserAdministrator() override { return true; }
  bool CheckDotNet(DotNetRequirement&) override { return true; }
  bool CheckMsiEngine() override { return true; }
  bool CheckFreeDiskSpace(const std::wstring&, DiskSpaceFigures&) override { return true; }

 private:
  const cmdline::BuildConfiguration& config_;
};

}  // namespace varnox::app
