// The worker's whole flow against fakes: the temporary-folder prompt, the
// settings that skip the launch or keep the workspace, and what is left.
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/installer_work.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"

namespace varnox::app {
namespace {

// Each test runs the installer's work over fakes and then reads what the launcher, the disk, the
// windows and the log recorded. Run builds the application anew and takes it from the command line
// to the exit code; behind it InstallerWork probes the temporary folder, extracts into the
// workspace, launches the program and removes the files. The platform fakes are a base class and
// the members are declared in order of dependence, so each exists before another is built on it.
// They outlive a Run, so a second one in the same test starts from what the first left.
class WorkerTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  WorkerTest() {
    resources.toolkit = {{101, "102*setup.exe*4"}, {102, "PROG"}};
    // The probe and the naming of a workspace each take a fresh GUID and fail without one, so a
    // test that probes several folders needs several.
    disk.guids = {platform::Guid{1}, platform::Guid{2}, platform::Guid{3}, platform::Guid{4}};
    files.tempPath = L"C:\\Temp\\";
  }

  int Run(const std::wstring& arguments) {
    process.commandLine = L"setup.exe " + arguments;
    app = std::make_unique<CVarnoxInstallerApp>(
        AppServices{process, files, texts, threading, shell, ui, log, checks, work, reporter, dotnetSetup});
    app->InitInstance();
    return app->ExitInstance();
  }
  std::wstring Log() const { return log.PendingText(); }
  // Looks under C:\Temp alone; a workspace made on D: after the prompt is not counted.
  std::size_t WorkspaceFolders() const {
    std::size_t count = 0;
    for (const auto& folder : disk.folders) count += folder.starts_with(L"C:\\Temp\\{") ? 1 : 0;
    return count;
  }

  cmdline::BuildConfiguration config{texts};
  testing::PassingChecks checks;
  report::FailureReporter reporter{config, config, log, ui};
  testing::FakeDisk disk;
  testing::FakeResources resources;
  testing::FakeLauncher launcher{disk};
  testing::FakeWow64 wow64;
  payload::Workspace workspace{disk, log};
  payload::PayloadExtractor extractor{resources, disk, disk, codec, threading, workspace, log};
  InstallerWork work{{process, resources, disk, launcher, wow64, ui, config, log, workspace, extractor}};
  testing::ScriptedDotNetSetup dotnetSetup;
  // Declared last and so destroyed first, while everything it was handed still exists.
  std::unique_ptr<CVarnoxInstallerApp> app;
};

// The program's own exit code, 1603, comes back unchanged. Its command line carries the remaining
// argument before the switch, although it was given after it.
TEST_F(WorkerTest, ANormalRunExtractsRunsAndRemoves) {
  launcher.script.exitCode = 1603;
  EXPECT_EQ(Run(L"/IAgreeToTheEULA extra"), 1603);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_NE(launcher.started[0].find(L"\\setup.exe\" extra /IAgreeToTheEULA "), std::wstring::npos);
  EXPECT_EQ(WorkspaceFolders(), 0u);
  EXPECT_NE(Log().find(L"Remove folder 'Yes'\n"), std::wstring::npos);
}

TEST_F(WorkerTest, DontRunExtractsWithoutStarting) {
  EXPECT_EQ(Run(L"/IAgreeToTheEULA /dontrun"), 0);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_EQ(WorkspaceFolders(), 0u);
  EXPECT_NE(Log().find(L"Remove folder 'Yes'\n"), std::wstring::npos);
}

TEST_F(WorkerTest, KeepKeepsTheFiles) {
  EXPECT_EQ(Run(L"/IAgreeToTheEULA /dontrun /keep"), 0);
  EXPECT_EQ(WorkspaceFolders(), 1u);
  EXPECT_NE(Log().find(L"Remove folder 'No'\n"), std::wstring::npos);
}

// /IAgreeToTheEULA makes the run silent, so the folder that leads to a prompt in an interactive
// run leads straight to a failure here.
TEST_F(WorkerTest, AnUnusableTempFolderIsNeverPromptedForInASilentRun) {
  disk.unwritableFolders.insert(L"C:\\Temp");
  EXPECT_EQ(Run(L"/IAgreeToTheEULA"), kFail);
  EXPECT_NE(Log().find(L"Not Prompting the user as silent installation\n"), std::wstring::npos);
  EXPECT_TRUE(ui.prompts.empty());
  EXPECT_TRUE(launcher.started.empty());
  // The failure's message is logged; nothing is shown.
  EXPECT_NE(Log().find(L"Contact Technical Support. Incorrect Quelby build."), std::wstring::npos);
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(WorkerTest, AnInteractiveRunAsksOnceAndGoesOnFromTheNewFolder) {
  disk.unwritableFolders.insert(L"C:\\Temp");
  ui.promptAnswer = L"D:";
  EXPECT_EQ(Run(L""), 0);
  EXPECT_EQ(ui.prompts, std::vector<std::wstring>{L"Quelby|C:\\Temp\\"});
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_NE(launcher.started[0].find(L"\"D:\\{"), std::wstring::npos);

  ui.promptAnswer.reset();  // cancelled: nothing extracted or removed
  // Emptied so that the check below speaks for the second run alone.
  disk.files.clear();
  EXPECT_EQ(Run(L""), kFail);
  EXPECT_TRUE(disk.files.empty());
  EXPECT_EQ(ui.errors, std::vector<std::wstring>{L"Contact Technical Support. Incorrect Quelby build. (Try setting "
                                                  L"the temp folder from the command line.)|"});
}

TEST_F(WorkerTest, ThePromptCountsAsOpenWhileItIsUpAndTheNewFolderIsKept) {
  disk.unwritableFolders.insert(L"C:\\Temp");
  ui.promptAnswer = L"D:";
  // The work is called without the application here, so the test owns the context and can read its
  // count while the prompt is up.
  WorkerContext context;
  context.m_hPayloadShown = std::move(*threading.CreateManualResetEvent());
  std::vector<std::int32_t> countsSeen;
  ui.duringPrompt = [&] { countsSeen.push_back(context.m_nModalCount.load()); };
  cmdline::RunSettings settings;
  settings.m_strTempFolder = L"C:\\Temp";
  // Starts at -1, so the 0 expected at the end must have been written by the run.
  std::int32_t exitCode = -1;
  EXPECT_EQ(work.Run(settings, context, exitCode), kOk);
  EXPECT_EQ(countsSeen, std::vector<std::int32_t>{1});
  EXPECT_EQ(context.m_nModalCount.load(), 0);
  EXPECT_EQ(settings.m_strTempFolder, L"D:");
  EXPECT_EQ(exitCode, 0);
}

TEST_F(WorkerTest, AWorkspaceThatCannotBeMadeSafeStopsTheRunBeforeAnythingIsWritten) {
  // With /zeroguid the workspace's name is known beforehand, so a link can be waiting there.
  // Comparing the whole file map shows that nothing was written, through the link or elsewhere.
  const std::wstring planted = testing::kZeroGuidWorkspace;
  disk.folders.insert(L"D:\\Precious");
  disk.files[L"D:\\Precious\\keep.txt"] = "mine";
  disk.folders.insert(planted);
  disk.folderLinks[planted] = L"D:\\Precious";
  EXPECT_EQ(Run(L"/IAgreeToTheEULA /zeroguid"), kFail);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_EQ(disk.files, (std::map<std::wstring, std::string>{{L"D:\\Precious\\keep.txt", "mine"}}));
  EXPECT_TRUE(disk.folderLinks.count(planted)) << "the planted link is left as it is";
}

TEST_F(WorkerTest, ACatalogueWithoutAProgramFailsTheLaunch) {
  resources.toolkit = {{101, "102*data.txt*4"}, {102, "DATA"}};
  EXPECT_EQ(Run(L"/IAgreeToTheEULA"), kInvalidArg);
  // With no program in the catalogue the path between the quotes is empty. The attempt is still
  // recorded, and the workspace is still removed after the failure.
  EXPECT_EQ(launcher.started, std::vector<std::wstring>{L"\"\" /IAgreeToTheEULA "});
  EXPECT_EQ(WorkspaceFolders(), 0u);
}

}  // namespace
}  // namespace varnox::app
