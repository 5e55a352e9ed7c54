// The installer work: what the worker thread does once it has resolved the
// settings again. It probes the temporary folder (asking once for another
// in an interactive run), makes the workspace, writes the information block,
// extracts the payload, runs the program and removes the workspace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "launch/program_launch.h"
#include "log/diagnostic_log.h"
#include "payload/catalogue.h"
#include "payload/extraction.h"
#include "toolkit/progress_counter.h"
#include "payload/workspace.h"
#include "platform/process_environment.h"
#include "platform/process_launcher.h"
#include "platform/resource_source.h"
#include "platform/result_codes.h"
#include "platform/threading.h"
#include "platform/user_interface.h"

namespace varnox::app {

// What the worker shares with the GUI thread while it runs.
struct WorkerContext {
  // Prompts the worker has open; the GUI thread hides the splash meanwhile.
  std::atomic<std::int32_t> m_nModalCount{0};
  // Set once the payload's window is up; the GUI thread then ends the splash.
  std::unique_ptr<platform::IEvent> m_hPayloadShown;
  // How much of the payload is written; the GUI thread shows it on the
  // splash.
  toolkit::ProgressCounter m_progress;
  // The payload catalogue; its records live until the process ends.
  payload::ResourceList m_listResources;
};

class IInstallerWork {
 public:
  virtual ~IInstallerWork() = default;
  // Stores the payload's exit code in |exitCode| and returns the worker's
  // result. May change |settings|' temporary folder when the user names
  // another.
  virtual ResultCode Run(cmdline::RunSettings& settings, WorkerContext& context, std::int32_t& exitCode) = 0;
};

struct WorkerServices {
  platform::IProcessEnvironment& process;
  const platform::IResourceSource& resources;
  platform::IWorkspaceServices& files;
  platform::IProcessLauncher& launcher;
  platform::IWow64& wow64;
  platform::IUserInterface& ui;
  const cmdline::BuildConfiguration& config;
  log::DiagnosticLog& log;
  payload::Workspace& workspace;
  payload::PayloadExtractor& extractor;
};

class InstallerWork final : public IInstallerWork {
 public:
  explicit InstallerWork(const WorkerServices& services) : m_services(services) {}
  ResultCode Run(cmdline::RunSettings& settings, WorkerContext& context, std::int32_t& exitCode) override;

 private:
  // kOk with |folder| changed to what the user entered, or kFail (silent
  // runs are never asked).
  ResultCode PromptForTempFolder(const cmdline::RunSettings& settings, WorkerContext& context, std::wstring& folder);

  WorkerServices m_services;
};

}  // namespace varnox::app
