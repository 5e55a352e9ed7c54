// The executable's entry point: the process-wide objects, then the one
// application object, run by the toolkit's frame.
#include "app/application.h"
#include "app/installer_work.h"
#include "checks/startup_checks.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_machine_facts.h"
#include "platform/win32/win32_module_file.h"
#include "platform/win32/win32_process_environment.h"
#include "platform/win32/win32_process_launcher.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_resource_source.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_string_resources.h"
#include "platform/win32/win32_text_codec.h"
#include "platform/win32/win32_threading.h"
#include "platform/win32/win32_trust_provider.h"
#include "platform/win32/win32_workspace_services.h"
#include "toolkit/win32/windows_api.h"
#include "report/failure_report.h"
#include "report/text_language.h"
#include "ui/win32_user_interface.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace varnox;
  platform::RestrictDllSearchToSystemFolder();
  // Made in this order, destroyed in reverse when the run returns. On the
  // stack rather than as globals: no start-up code to construct them and no
  // exit-time list to destroy them, which the i686 stub pays for in bytes.
  // First: the executable's file is held from before anything is checked.
  platform::Win32ModuleFile moduleFile;
  platform::Win32TextCodec codec;
  platform::Win32FileSystem files;
  platform::Win32ProcessEnvironment process;
  platform::Win32StringResources strings;
  // Texts in the run's language, settings always in the base language's.
  report::TextsInLanguage texts(strings);
  platform::Win32Threading threading;
  platform::Win32Shell shell;
  ui::Win32UserInterface userInterface(texts, shell);
  log::DiagnosticLog runLog(files, codec);
  cmdline::BuildConfiguration config(texts);
  // The log's texts: English whatever the run's language.
  cmdline::BuildConfiguration englishConfig(strings);
  platform::Win32Registry registry;
  platform::Win32MachineFacts machine;
  platform::Win32TrustProvider trust(moduleFile);
  checks::StartupChecks startupChecks(
      {process, files, registry, machine, trust, userInterface, threading, config, englishConfig, runLog});
  platform::Win32ResourceSource resources(moduleFile);
  platform::Win32WorkspaceServices workspaceFiles;
  platform::Win32ProcessLauncher launcher;
  platform::Win32Wow64 wow64;
  payload::Workspace workspace(workspaceFiles, runLog);
  payload::PayloadExtractor extractor(resources, workspaceFiles, workspaceFiles, codec, threading, workspace, runLog);
  app::InstallerWork work({process, resources, workspaceFiles, launcher, wow64, userInterface, config,
                             runLog, workspace, extractor});
  report::FailureReporter reporter(englishConfig, config, runLog, userInterface);

  app::DotNetSetup dotnetSetup({resources, workspaceFiles, launcher, trust, userInterface, threading, process, config,
                                englishConfig, runLog});

  app::CVarnoxInstallerApp theApp({process, files, texts, threading, shell, userInterface, runLog, startupChecks,
                                   work, reporter, dotnetSetup});
  return toolkit::RunApplication(theApp);
}
