// The machine checks that the start-up sequence runs before it starts the
// worker, each answering go on or stop.
#pragma once

#include <string>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "platform/result_codes.h"

namespace varnox::checks {

class IStartupChecks {
 public:
  virtual ~IStartupChecks() = default;
  // Verifies the executable's own signature and applies the policy for a bad
  // one (which may ask the user). kOk goes on; kNoSignature stops the run.
  virtual ResultCode SignatureGate(const cmdline::RunSettings& settings) = 0;
  virtual void LogSignerDetails() = 0;
  virtual bool IsAdminCheckRequired() = 0;
  virtual bool IsUserAdministrator() = 0;
  // Fills |requirement| with the release to name when none fits.
  virtual bool CheckDotNet(DotNetRequirement& requirement) = 0;
  virtual bool CheckMsiEngine() = 0;
  // Fills |figures| with what was needed and found.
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

}  // namespace varnox::checks
