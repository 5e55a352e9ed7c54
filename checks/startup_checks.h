// The machine checks that the start-up sequence runs before it starts the
// worker, each answering go on or stop, and the one set of them the
// installer uses.
#pragma once

#include <string>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "log/diagnostic_log.h"
#include "platform/file_system.h"
#include "platform/machine_facts.h"
#include "platform/process_environment.h"
#include "platform/registry.h"
#include "platform/result_codes.h"
#include "platform/threading.h"
#include "platform/trust_provider.h"
#include "platform/user_interface.h"

namespace varnox::checks {

class IStartupChecks {
 public:
  virtual ~IStartupChecks() = default;
  // Whether a "<installer>.local" file or folder sits beside the installer:
  // Windows would load the installer's DLLs from there. Logs what it finds.
  virtual bool IsDllRedirected() = 0;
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

struct CheckServices {
  const platform::IProcessEnvironment& process;
  const platform::IFileSystem& files;
  const platform::IRegistry& registry;
  const platform::IMachineFacts& machine;
  platform::ITrustProvider& trust;
  platform::IUserInterface& ui;
  platform::IThreading& threading;
  // The windows' texts (the run's language) and settings.
  const cmdline::BuildConfiguration& config;
  // The log's texts: English whatever the run's language.
  const cmdline::BuildConfiguration& english;
  log::DiagnosticLog& log;
};

class StartupChecks final : public IStartupChecks {
 public:
  explicit StartupChecks(const CheckServices& services) : m_services(services) {}

  bool IsDllRedirected() override;
  ResultCode SignatureGate(const cmdline::RunSettings& settings) override;
  void LogSignerDetails() override;
  bool IsAdminCheckRequired() override;
  bool IsUserAdministrator() override;
  bool CheckDotNet(DotNetRequirement& requirement) override;
  bool CheckMsiEngine() override;
  bool CheckFreeDiskSpace(const std::wstring& tempFolder, DiskSpaceFigures& figures) override;

 private:
  CheckServices m_services;
};

}  // namespace varnox::checks
