// The payload's launch against fakes: where and how it starts, the first
// window it shows, a program another program holds, and its exit code.
#include <gtest/gtest.h>

#include <memory>

#include "launch/program_launch.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"
#include "tests/unit/payload_rigs.h"

namespace varnox::payload {
namespace {

class LaunchTest : public PayloadTest {
 protected:
  LaunchTest() { workspace.ProbeTempFolder(L"C:\\Temp"); }
  ResultCode Run(const std::wstring& program, const std::wstring& parameters) {
    const cmdline::BuildConfiguration config(strings);
    return launch::RunProgram({launcher, wow64, disk, disk, workspace, config, log, *shown, inUseWait}, program, parameters, exitCode);
  }

  testing::FakeStrings strings;
  testing::FakeLauncher launcher{disk};
  testing::FakeWow64 wow64;
  testing::FakeThreading threading;
  // Must follow `threading`, which makes it; with eventsBeforeFailure at -1 the creation cannot
  // fail.
  std::unique_ptr<platform::IEvent> shown = std::move(*threading.CreateManualResetEvent());
  // No test expects 77, so a check of the exit code notices a run that left it untouched.
  std::int32_t exitCode = 77;
};

TEST_F(LaunchTest, RunsFromTheWorkspaceWithTheQuotedPathAndPassesTheCodeOn) {
  // Read as a signed 32-bit number this is -5, the form in which it is handed on and logged.
  launcher.script.exitCode = 0xFFFFFFFB;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kOk);
  // The space after the quoted path is there even without parameters.
  EXPECT_EQ(launcher.started, std::vector<std::wstring>{L"\"" + kWorkspace + L"\\b.exe\" "});
  EXPECT_EQ(launcher.startDirectories, std::vector<std::wstring>{kWorkspace});
  EXPECT_EQ(exitCode, -5);
  EXPECT_NE(Log().find(L"RunProgram returned -5\n"), std::wstring::npos);
  EXPECT_EQ(launcher.polls, 3) << "waited in steps until the end";
}

TEST_F(LaunchTest, TheFirstVisibleWindowOfThePayloadAloneSignals) {
  struct Case {
    int pollsBeforeWindow;
    bool visible;
    bool signalled;
  };
  // With a visible window after one poll, polling stops at 1 and a wait without limit follows;
  // otherwise polling goes on to the fifth poll, where the script ends the payload.
  for (const Case c : {Case{1, true, true}, Case{1, false, false}, Case{-1, true, false}}) {
    launcher.script = testing::ScriptedChild();
    launcher.polls = 0;
    launcher.waitedWithoutLimit = false;
    launcher.script.pollsBeforeWindow = c.pollsBeforeWindow;
    launcher.script.windowVisible = c.visible;
    launcher.script.pollsBeforeExit = 5;
    // The event stays set until reset, so the first case's signal would otherwise carry over.
    shown->Reset();
    ASSERT_EQ(Run(L"C:\\p.exe", L"x "), kOk);
    threading.DrainMessages();
    const std::unique_ptr<platform::IEvent> other = std::move(*threading.CreateManualResetEvent());
    if (c.signalled) {
      // Returns at once because `shown` is already set; nothing sets `other`, so without the
      // signal this would wait forever.
      EXPECT_EQ(threading.WaitForEventsOrInput(*shown, *other), platform::WakeReason::kFirstEvent);
      EXPECT_TRUE(launcher.waitedWithoutLimit);
      EXPECT_EQ(launcher.polls, 1);
    } else {
      EXPECT_EQ(launcher.polls, 5) << "polled until the payload ended";
    }
  }
}

TEST_F(LaunchTest, FailuresToStart) {
  launcher.script.startFails = true;
  EXPECT_EQ(Run(L"", L"p "), kInvalidArg);
  EXPECT_EQ(launcher.started, std::vector<std::wstring>{L"\"\" p "});
  // A failed start sets the exit code to 0 rather than leaving 77.
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(Log().find(L"Run Program returned error\nSystem error 0x00000002\n"), std::wstring::npos)
      << testing::Narrow(Log());

  // With this entry and WOW64 on, the run stops before the launcher is asked, so `started` stays
  // empty.
  strings.entries[0] = L"x32Only";
  wow64.wow64 = true;
  launcher.started.clear();
  EXPECT_EQ(Run(L"C:\\p.exe", L""), kAbort);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_NE(Log().find(L"Run Program, Failed to set processor mode\n"), std::wstring::npos);
}

TEST_F(LaunchTest, AProgramAnotherProgramHoldsIsStartedOnceLetGoOrGivenUpOn) {
  launcher.script.startsRefusedAsInUse = 2;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kOk);
  EXPECT_EQ(launcher.started.size(), 3u);
  // Two refusals cost pauses of 100 and 200, so 300 comes off the wait and 9700 is left. The
  // second run below draws on that same remainder until it is 0.
  EXPECT_EQ(disk.pauses, (std::vector<std::uint32_t>{100, 200}));
  EXPECT_EQ(inUseWait.left(), 9700u) << "what is left is the removal's";
  const std::wstring waiting = L"Waiting for '" + kWorkspace + L"\\b.exe': in use by another program\n";
  EXPECT_NE(Log().find(waiting), std::wstring::npos) << testing::Narrow(Log());
  // First and last match at the same place mean a single line, although there were two refusals.
  EXPECT_EQ(Log().find(waiting), Log().rfind(waiting)) << "logged once";

  launcher.script.startsRefusedAsInUse = 1000;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kInvalidArg);
  EXPECT_EQ(inUseWait.left(), 0u);
  EXPECT_NE(Log().find(L"Run Program returned error\nSystem error 0x00000020\n"), std::wstring::npos);
}

TEST_F(LaunchTest, SwitchingAroundCreationOnlyAndAnUnreadableExitCode) {
  strings.entries[0] = L"Any";
  wow64.wow64 = true;
  launcher.script.exitCodeFails = true;
  // The result is the error met in reading the exit code, 6, and the exit code itself is given as
  // 0.
  EXPECT_EQ(Run(L"C:\\p.exe", L""), 6);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(wow64.calls, (std::vector<std::string>{"disable", "revert"}));
  const std::wstring text = Log();
  EXPECT_EQ(text.find(L"Enabling 64Bit spawned processes"), text.rfind(L"Enabling 64Bit spawned processes"));
  EXPECT_NE(text.find(L"Restoring 32Bit spawned processes\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"RunProgram returned 0\nSystem error 0x00000006\n"), std::wstring::npos);
}

TEST_F(LaunchTest, AProcessThatCannotBeWaitedForIsNotWaitedForAgain) {
  launcher.script.waitFails = true;
  // The wait has failed, so this value must not lead to another round: one poll, then the code is
  // logged as it stands.
  launcher.script.exitCode = 259;  // still running, as far as the system knows
  EXPECT_EQ(Run(L"C:\\p.exe", L""), ResultFromWin32(6)) << "the run fails with the wait's error";
  EXPECT_EQ(launcher.polls, 1);
  EXPECT_NE(Log().find(L"Waiting for the program has failed\nSystem error 0x00000006\nRunProgram returned 259\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
}

}  // namespace
}  // namespace varnox::payload
