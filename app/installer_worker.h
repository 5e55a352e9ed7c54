// The worker's real work: probe the temporary folder (asking once for
// another in an interactive run), make the workspace, write the information
// block, extract the payload, run the program, remove the workspace.
#pragma once

#include "app/installer_work.h"
#include "launch/program_launch.h"
#include "payload/extraction.h"
#include "payload/workspace.h"
#include "platform/process_environment.h"
#include "platform/process_launcher.h"
#include "platform/resource_source.h"
#include "platform/user_interface.h"

namespace varnox::app {

struct WorkerServices {
  platform::IProcessEnvironment& process;
  const platform::IResourceSource& resources;
  platform::IWorkspaceServices& files;
  platform::IProcessLauncher& launcher;
  platform::IWow64& wow64;
  platform::IUserInterface& ui;
  payload::Workspace& workspace;
  payload::PayloadExtractor& extractor;
};

class InstallerWork final : public IPayloadWork {
 public:
  explicit InstallerWork(const WorkerServices& services) : services_(services) {}
  ResultCode Run(CVarnoxInstallerApp& app, std::int32_t& exitCode) override;

  // kOk with |folder| changed to what the user entered, or kFail (silent
  // runs are never asked).
  ResultCode PromptForTempFolder(CVarnoxInstallerApp& app, std::wstring& folder);

 private:
  WorkerServices services_;
};

}  // namespace varnox::app
