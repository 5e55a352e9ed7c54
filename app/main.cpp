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

namespace {

using namespace varnox;

// Constructed in this order before the entry point runs, destroyed in
// reverse after it returns.
// First: the executable's file is held from before anything is checked.
platform::Win32ModuleFile g_moduleFile;
platform::Win32TextCodec g_codec;
platform::Win32FileSystem g_files;
platform::Win32ProcessEnvironment g_process;
platform::Win32StringResources g_strings;
// Texts in the run's language, settings always in the base language's.
report::TextsInLanguage g_texts(g_strings);
platform::Win32Threading g_threading;
platform::Win32Shell g_shell;
ui::Win32UserInterface g_userInterface(g_texts, g_shell);
log::DiagnosticLog g_log(g_files, g_codec);
cmdline::BuildConfiguration g_config(g_texts);
// The log's texts: English whatever the run's language.
cmdline::BuildConfiguration g_englishConfig(g_strings);
platform::Win32Registry g_registry;
platform::Win32MachineFacts g_machine;
platform::Win32TrustProvider g_trust(g_moduleFile);
checks::StartupChecks g_checks({g_process, g_files, g_registry, g_machine, g_trust, g_userInterface, g_threading, g_config, g_log});
platform::Win32ResourceSource g_resources(g_moduleFile);
platform::Win32WorkspaceServices g_workspaceFiles;
platform::Win32ProcessLauncher g_launcher;
platform::Win32Wow64 g_wow64;
payload::Workspace g_workspace(g_workspaceFiles, g_log);
payload::PayloadExtractor g_extractor(g_resources, g_workspaceFiles, g_codec, g_threading, g_workspace, g_log);
app::InstallerWork g_work({g_process, g_resources, g_workspaceFiles, g_launcher, g_wow64, g_userInterface, g_config,
                           g_log, g_workspace, g_extractor});
report::FailureReporter g_reporter(g_englishConfig, g_config, g_log, g_userInterface);

app::CVarnoxInstallerApp theApp({g_process, g_files, g_texts, g_threading, g_shell, g_userInterface, g_log, g_checks,
                                 g_work, g_reporter});

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  platform::RestrictDllSearchToSystemFolder();
  return toolkit::RunApplication(theApp);
}
