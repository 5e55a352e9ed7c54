// The .NET Framework setup an installer carries, on fakes: asked for or not,
// written into a workspace of its own, verified before it runs, run with
// its own switches, its exit codes each deciding the run, the workspace
// removed every time; and what the run's end makes of the outcome.
#include "app/dotnet_setup.h"

#include <gtest/gtest.h>

#include "cmdline/argument_vector.h"
#include "res/dotnet_releases.h"
#include "res/string_table.h"
#include "tests/unit/check_fakes.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"
#include "tests/unit/stub_texts.h"

namespace varnox::app {
namespace {

// Fakes drive the framework setup through whole runs, and the tests then compare the outcome, the
// started command line, the log text and what is left on the fake disk. SetupRig fills the
// strings, the carried setup and its release record; Install() runs the code with a callback that
// stands for the check made after the setup and counts its calls. Tests that loop over cases build
// a new rig for each round, because logs, GUIDs and counters would otherwise carry over. Anything
// a test changes on a rig has to be set before Install().
std::string ReleaseRecord(std::uint32_t release) {
  std::string record(4, '\0');
  // Multiplication binds tighter than the shift, so the lowest byte comes first: 528040 is 0x80EA8
  // and is stored as A8 0E 08 00.
  for (std::size_t at = 0; at < 4; ++at) record[at] = static_cast<char>(release >> 8 * at);
  return record;
}

// It ends at the brace so that it matches a workspace folder whatever GUID names it.
constexpr const wchar_t* kWorkspacePrefix = L"C:\\Temp\\{";
// The GUID is the second of the two the rig hands out, so this path holds only while one other
// GUID is drawn before the workspace is named.
const std::wstring kSetupPath = L"C:\\Temp\\{00000002-0000-0000-0000-000000000000}\\dotnet-redist.exe";

struct SetupRig : testing::FakeAppPlatform {
  SetupRig() {
    for (const res::DotNetRow& row : res::kDotNetRows) strings.entries[row.id] = testing::StubSetting(row.id);
    for (std::uint32_t id : {IDS_MSG_DOTNET_INSTALL_QUESTION, IDS_MSG_DOTNET_INSTALL_DETAILS,
                             IDS_MSG_DOTNET_RESTART_TO_FINISH, IDS_MSG_DOTNET_RESTART_AND_RETRY,
                             IDS_MSG_DOTNET_NOT_APPLICABLE}) {
      strings.entries[id] = testing::StubText(id);
    }
    // Their order matters: kSetupPath expects the folder to carry the second.
    disk.guids = {platform::Guid{1}, platform::Guid{2}};
    // Resource 1 is the setup itself, 3 << 20 bytes, which the question shows as 3.0 MB. Resource
    // 2 is the release record, and 528040 is the release the log calls .NET Framework 4.8.
    resources.redistributable = {{1, std::string(3 << 20, 'N')}, {2, ReleaseRecord(528040)}};
    settings.m_strTempFolder = L"C:\\Temp";
  }

  // The callback captures the rig, so a test chooses the answer through passesAfterwards and reads
  // from checks how often it was asked.
  DotNetSetupOutcome Install() {
    return setup.InstallMissingFramework(settings, [this] {
      ++checks;
      return passesAfterwards;
    });
  }
  // The fake disk keeps folders and files in separate collections, so both are searched; a file
  // left without its folder entry counts as well.
  bool WorkspaceLeft() const {
    for (const auto& folder : disk.folders) {
      if (folder.starts_with(kWorkspacePrefix)) return true;
    }
    for (const auto& [path, bytes] : disk.files) {
      if (path.starts_with(kWorkspacePrefix)) return true;
    }
    return false;
  }

  cmdline::BuildConfiguration config{texts};
  testing::FakeDisk disk;
  testing::FakeResources resources;
  testing::FakeLauncher launcher{disk};
  testing::FakeTrust trust;
  testing::FakeProcess process;
  // Members are initialised in the order they are declared, so the fakes passed in here must stay
  // above this line.
  DotNetSetup setup{{resources, disk, launcher, trust, ui, threading, process, config, config, log}};
  cmdline::RunSettings settings;
  bool passesAfterwards = true;
  int checks = 0;
};

class DotNetSetupTest : public ::testing::Test, protected SetupRig {};

TEST_F(DotNetSetupTest, EachExitCodeOfTheSetupDecidesTheRun) {
  struct Case {
    const char* name;
    bool silent;
    std::uint32_t exitCode;
    // The rows for 1602, 5100 and 1603 have true here and still fail, which shows that for them
    // the exit code decides alone.
    bool passesAfterwards;
    ResultCode code;
    bool restartNeeded;
    // True does not imply a message box: the cancelled row and the unattended restart row are told
    // with nothing shown.
    bool told;
    const wchar_t* lastLine;
    std::uint32_t shown;  // the message shown, 0 for none
  } cases[] = {
      {"installed", false, 0, true, kOk, false, false, L".NET Framework setup exit code 0\n", 0},
      {"installed unattended", true, 0, true, kOk, false, false, L".NET Framework setup exit code 0\n", 0},
      {"success without a release", false, 0, false, kDotNetMissing, false, false,
       L"The .NET Framework setup reported success, but no accepted release is installed\n", 0},
      {"restart required", false, 3010, true, kOk, true, false,
       L"The .NET Framework setup needs a restart to finish: going on\n", 0},
      {"restart initiated", true, 1641, true, kOk, true, false,
       L"The .NET Framework setup needs a restart to finish: going on\n", 0},
      {"restart before it works", false, 3010, false, kRestartRequired, false, true,
       L".NET Framework 4.8 was installed, but the computer must be restarted before Quelby can use it. Restart the "
       L"computer, then start setup again.\n",
       IDS_MSG_DOTNET_RESTART_AND_RETRY},
      {"restart before it works, unattended", true, 1641, false, kRestartRequired, false, true,
       L".NET Framework 4.8 was installed, but the computer must be restarted before Quelby can use it. Restart the "
       L"computer, then start setup again.\n",
       0},
      {"cancelled", false, 1602, true, kUserCancelled, false, true, L"The .NET Framework setup was cancelled\n", 0},
      {"not applicable", false, 5100, true, kDotNetNotApplicable, false, true,
       L".NET Framework 4.8 cannot be installed on this computer, so Quelby cannot be installed. The Windows version "
       L"or its updates do not meet its requirements.\n",
       IDS_MSG_DOTNET_NOT_APPLICABLE},
      {"failed", false, 1603, true, kDotNetMissing, false, false,
       L"The .NET Framework setup failed with exit code 1603\n", 0},
  };
  for (const Case& c : cases) {
    // A fresh rig keeps one case's questions, launches and log lines out of the next.
    SetupRig rig;
    rig.settings.m_bSilent = c.silent;
    // Set for unattended cases too, where the count of questions below shows that nobody was
    // asked.
    rig.ui.answerYes = true;
    rig.passesAfterwards = c.passesAfterwards;
    rig.launcher.script.exitCode = c.exitCode;
    const DotNetSetupOutcome outcome = rig.Install();
    EXPECT_EQ(outcome.code, c.code) << c.name;
    EXPECT_EQ(outcome.restartNeeded, c.restartNeeded) << c.name;
    EXPECT_EQ(outcome.told, c.told) << c.name;
    EXPECT_EQ(rig.ui.questions.size(), c.silent ? 0u : 1u) << c.name;
    // An assertion that stops the test, since the next one reads element 0.
    ASSERT_EQ(rig.launcher.started.size(), 1u) << c.name;
    EXPECT_EQ(rig.launcher.started[0], kSetupPath + (c.silent ? L" /q" : L" /passive") +
                                           L" /norestart /ChainingPackage Quelby")
        << c.name;
    EXPECT_EQ(rig.trust.verified, std::vector<std::wstring>{kSetupPath}) << c.name;
    // The framework is looked for again only after 0, 3010 and 1641, the codes that report an
    // installation; 1603, for instance, must leave the count at 0.
    EXPECT_EQ(rig.checks, c.exitCode == 0 || c.exitCode == 3010 || c.exitCode == 1641 ? 1 : 0) << c.name;
    EXPECT_FALSE(rig.WorkspaceLeft()) << c.name;
    const std::wstring written = rig.log.PendingText();
    EXPECT_TRUE(written.ends_with(c.lastLine)) << c.name << "\n" << std::string(written.begin(), written.end());
    if (c.shown) {
      ASSERT_EQ(rig.ui.errors.size(), 1u) << c.name;
      // The message box carries the last log line without its newline. The bar separates message
      // from details, and here no details follow.
      EXPECT_EQ(rig.ui.errors[0], std::wstring(c.lastLine, std::wcslen(c.lastLine) - 1) + L"|") << c.name;
    } else {
      EXPECT_TRUE(rig.ui.errors.empty()) << c.name;
    }
  }
}

TEST_F(DotNetSetupTest, AnInteractiveRunAsksFirstAndNoEndsItWithoutASecondMessage) {
  ui.answerYes = false;
  const DotNetSetupOutcome outcome = Install();
  EXPECT_EQ(outcome.code, kDotNetMissing);
  // Being told already is what keeps the run's end from reporting the missing framework once more.
  EXPECT_TRUE(outcome.told);
  EXPECT_EQ(ui.questions, std::vector<std::wstring>{
                              L"Install .NET Framework 4.8 now?|Quelby needs .NET Framework 4.8, which this computer "
                              L"does not have. Setup can install it now (3.0 MB). Yes installs it and then goes on; "
                              L"No ends setup."});
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_TRUE(disk.files.empty()) << "nothing is written before the answer";
  EXPECT_EQ(log.PendingText(),
            L"Asking to install .NET Framework 4.8 (release 528040)\nThe user declined the .NET Framework setup\n");
}

TEST_F(DotNetSetupTest, TheLogTellsEachStepInOrder) {
  settings.m_bSilent = true;
  Install();
  const std::wstring written = log.PendingText();
  // The folder's removal comes before the exit code line, which is why that line can end the log
  // after a plain success. The second step stops at the brace, before the GUID.
  const wchar_t* steps[] = {
      L"Installing .NET Framework 4.8 (release 528040) without asking: unattended run\n",
      L"Running the .NET Framework setup: C:\\Temp\\{",
      L"Remove the .NET Framework setup's folder\n",
      L".NET Framework setup exit code 0\n",
  };
  std::size_t at = 0;
  for (const wchar_t* step : steps) {
    // Each search starts where the previous step was found, so a step logged too early is missed
    // and the test fails.
    const std::size_t found = written.find(step, at);
    ASSERT_NE(found, std::wstring::npos) << std::string(written.begin(), written.end());
    at = found;
  }
}

// While the setup runs, the GUI thread waits on the process itself and
// answers its windows' messages each time input comes, until the process
// ends.
TEST_F(DotNetSetupTest, TheGuiThreadAnswersItsMessagesUntilTheSetupEnds) {
  settings.m_bSilent = true;
  launcher.script.pollsBeforeExit = 4;
  EXPECT_EQ(Install().code, kOk);
  EXPECT_EQ(launcher.polls, 4);
  // Four polls give three drains: the fourth poll finds the process ended, so no messages are
  // answered after it.
  EXPECT_EQ(threading.drains, 3);
  EXPECT_FALSE(launcher.waitedWithoutLimit);
}

// The setup runs only when its own signature holds, and only when what it
// installs would satisfy the build's requirement; an installer without one
// adds no line to the log.
TEST_F(DotNetSetupTest, ASetupThatWouldNotDoIsNeverRun) {
  // The damaged record "abc" has three bytes, one short of the four that ReleaseRecord writes.
  struct Case {
    const char* name;
    std::function<void(SetupRig&)> change;
    const wchar_t* logged;  // null: nothing logged at all
  } cases[] = {
      {"none carried", [](SetupRig& rig) { rig.resources.redistributable.clear(); }, nullptr},
      {"tampered",
       [](SetupRig& rig) { rig.trust.verdict = {static_cast<std::int32_t>(0x80096010), 0x80096010}; },
       L"The .NET Framework setup's signature does not verify (80096010): not run\n"},
      {"below the requirement",
       [](SetupRig& rig) {
         // The loop overwrites the settings made by the rig's constructor, and the 4.7.2 entry
         // must be set after it or it would be -1 too. What remains is a requirement that release
         // 394802, .NET Framework 4.6.2, does not meet.
         for (const res::DotNetRow& row : res::kDotNetRows) rig.strings.entries[row.id] = L"-1";
         rig.strings.entries[IDS_DOTNET_472_FULL] = L"0";
         rig.resources.redistributable[2] = ReleaseRecord(394802);
       },
       L".NET Framework 4.6.2 (release 394802) carried does not satisfy the requirement: not run\n"},
      {"release record damaged", [](SetupRig& rig) { rig.resources.redistributable[2] = "abc"; },
       L"The .NET Framework setup carried is incomplete: not run\n"},
  };
  for (const Case& c : cases) {
    SetupRig rig;
    rig.settings.m_bSilent = true;
    c.change(rig);
    const DotNetSetupOutcome outcome = rig.Install();
    EXPECT_EQ(outcome.code, kDotNetMissing) << c.name;
    EXPECT_FALSE(outcome.told) << c.name << ": the run's end reports the missing framework as it always has";
    EXPECT_TRUE(rig.launcher.started.empty()) << c.name;
    EXPECT_FALSE(rig.WorkspaceLeft()) << c.name;
    const std::wstring written = rig.log.PendingText();
    if (!c.logged) {
      EXPECT_EQ(written, L"") << c.name;
    } else {
      EXPECT_NE(written.find(c.logged), std::wstring::npos) << c.name << "\n"
                                                            << std::string(written.begin(), written.end());
    }
  }
}

TEST_F(DotNetSetupTest, TheProductNameIsOneArgumentWhateverItHolds) {
  // The blanks call for quotes around the argument. Inside them each quote gains a backslash, and
  // the final backslash is doubled so that it does not escape the closing quote.
  strings.entries[IDS_PRODUCT_NAME] = L"Quelby \"Pro\" 2\\";
  settings.m_bSilent = true;
  Install();
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_TRUE(launcher.started[0].ends_with(L"/ChainingPackage \"Quelby \\\"Pro\\\" 2\\\\\""))
      << std::string(launcher.started[0].begin(), launcher.started[0].end());
  // Splitting the command line again must give back the very name, which tests the quoting against
  // the program's own parser.
  EXPECT_EQ(cmdline::SplitCommandLine(launcher.started[0]).back(), L"Quelby \"Pro\" 2\\");
}

TEST_F(DotNetSetupTest, TheRestartToFinishIsToldInAnInteractiveRunAndLoggedInEvery) {
  for (const bool silent : {false, true}) {
    SetupRig rig;
    // The installation is unattended in both rounds, so no question or message from it mixes with
    // the one under test.
    rig.settings.m_bSilent = true;
    rig.launcher.script.exitCode = 3010;
    rig.Install();
    rig.settings.m_bSilent = silent;
    // The exit code 3010 in the expected log comes from the Install() call before, so both calls
    // must go to the same setup object.
    rig.setup.TellRestartToFinish(rig.settings);
    const std::wstring told = L"Quelby is installed. The computer must be restarted to finish installing .NET Framework 4.8.";
    EXPECT_TRUE(rig.log.PendingText().ends_with(
        L"Restart needed to finish the .NET Framework setup: exit code 3010\n" + told + L"\n"));
    EXPECT_EQ(rig.ui.errors, silent ? std::vector<std::wstring>{} : std::vector<std::wstring>{told + L"|"});
  }
}

}  // namespace
}  // namespace varnox::app
