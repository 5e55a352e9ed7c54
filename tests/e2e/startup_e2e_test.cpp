// The start-up of the real x86_64 build under 64-bit Wine: command line, log
// file, exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// A test packs at most one installer, when it first builds a command line.
class StartupTest : public ::testing::Test {
 protected:
  // A packed installer of this test's own (the bare build has no payload to
  // run), quoted for a command line.
  std::string Installer() {
    // Packing and signing happen once per test: the three runs of the switch-form test share one
    // file.
    if (installer.empty()) installer = PackTestInstaller(work / "installer");
    return "\"" + WindowsPath(installer) + "\"";
  }

  // Runs while the fixture is constructed, when current_test_info() already names the test. The
  // folder depends on that name alone and is emptied first, so a log from an earlier run cannot
  // satisfy a check.
  fs::path work = FreshWorkDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path installer;
};

TEST_F(StartupTest, ALoggedRunWritesTheStartUpLinesAndExitsZero) {
  const fs::path logFile = work / "run.log";
  const std::string logPath = WindowsPath(logFile);
  // \xC3\xA9 is e-acute in UTF-8; the log holds it in code page 1252.
  const RunResult run =
      RunWindowsCommand(Installer() + " log " + logPath + " /IAgreeToTheEULA extra temp C:\\caf\xC3\xA9");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;

  const std::string log = ReadFile(logFile);
  // The arguments go in as log, /IAgreeToTheEULA, extra, temp, but are expected back as /temp,
  // extra, /log, /IAgreeToTheEULA, with the paths quoted.
  const std::string params =
      "Command line params /temp \"C:\\caf\xE9\" extra /log \"" + logPath + "\" /IAgreeToTheEULA \r\n";
  // With start position 0, rfind can match only there: this asks whether the log begins with the
  // text.
  EXPECT_EQ(log.rfind(params, 0), 0u) << log;
  EXPECT_NE(log.find("\r\nTemp folder 'C:\\caf\xE9'\r\nZero Guid 'NotSet'\r\nKeep 'NotSet'\r\nStarted "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Run Embedded Resources \r\n" + params), std::string::npos) << log;
  const auto ended = log.rfind("Ended ");
  ASSERT_NE(ended, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  // The first LF after the last "Ended " has to be the final byte, so nothing may follow that
  // line.
  EXPECT_EQ(log.find('\n', ended), log.size() - 1) << "Ended is the last line";
  // Every line ends in exactly CR LF, those worded with their own CR too.
  EXPECT_NE(log.find("Scanning for Signature\r\n"), std::string::npos) << log;
  // An empty line, CR LF CR LF, passes: its second LF is at 3, with CR at 2 and LF, not another
  // CR, at 1. The checks on i keep both look-backs inside the text.
  for (std::size_t i = log.find('\n'); i != std::string::npos; i = log.find('\n', i + 1)) {
    ASSERT_GT(i, 0u);
    ASSERT_EQ(log[i - 1], '\r') << "bare LF at " << i;
    ASSERT_TRUE(i < 2 || log[i - 2] != '\r') << "CR CR LF at " << i;
  }
}

TEST_F(StartupTest, ALogFolderTheCodePageCannotSpellStillGetsTheLog) {
  // \xE6\x97\xA5\xE5\xBF\x97 is a two-character CJK name in UTF-8; code page
  // 1252 has neither character.
  const fs::path folder = work / "\xE6\x97\xA5\xE5\xBF\x97";
  fs::create_directories(folder);
  const RunResult run = RunWindowsCommand(Installer() + " /IAgreeToTheEULA log " + WindowsPath(folder / "run.log"));
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  // ReadFile gives an empty text for a missing file, so a log written elsewhere fails the next
  // check. There each of the two characters has become one '?', while the folder on disk keeps its
  // real name.
  const std::string log = ReadFile(folder / "run.log");
  // The text stays in the code page, which spells the name as it can.
  EXPECT_EQ(log.rfind("Command line params /log \"" + WindowsPath(work) + "\\??\\run.log\" /IAgreeToTheEULA \r\n", 0),
            0u)
      << log;
  EXPECT_NE(log.find("\r\nEnded "), std::string::npos) << log;
}

// The path given is the existing work folder; the logged parameter must name the completed path,
// not that folder.
TEST_F(StartupTest, ALogPathThatIsAFolderGetsTheStandardFileName) {
  const RunResult run = RunWindowsCommand(Installer() + " /IAgreeToTheEULA log " + WindowsPath(work));
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::string log = ReadFile(work / "BWInstall.log");
  EXPECT_NE(log.find("/log \"" + WindowsPath(work / "BWInstall.log") + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("Ended "), std::string::npos) << log;
}

TEST_F(StartupTest, AHelpRequestExitsZeroWithoutStarting) {
  const RunResult run = RunWindowsCommand(Installer() + " /? /IAgreeToTheEULA log " + WindowsPath(work / "help.log"));
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::string log = ReadFile(work / "help.log");
  EXPECT_NE(log.find("Ask for help\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Started "), std::string::npos) << log;
  EXPECT_NE(log.find("Ended "), std::string::npos) << log;
}

TEST_F(StartupTest, PathParametersInSwitchFormEndWithTheUsageCode) {
  struct Case {
    std::string arguments;
  };
  const Case cases[] = {{"/log " + WindowsPath(work / "x.log")}, {"-temp C:\\t"}, {"/extract C:\\e"}};
  for (const Case& c : cases) {
    const RunResult run = RunWindowsCommand(Installer() + " /IAgreeToTheEULA " + c.arguments);
    ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), "0x80030057") << c.arguments;
  }
  EXPECT_FALSE(fs::exists(work / "x.log")) << "the log must not be redirected by a switch";
}

TEST_F(StartupTest, QuotedArgumentsReachTheChildCommandLineIntact) {
  fs::create_directories(work / "a b");
  const std::string logPath = WindowsPath(work / "a b" / "run.log");
  // The backslashed quotes around Check For are literal characters and group nothing, while the
  // two backslashes before the last quote stand for one and let that quote close the argument.
  const RunResult run = RunWindowsCommand(Installer() + " /IAgreeToTheEULA log \"" + logPath +
                                          "\" CFU=\\\"Check For\\\" \"temp\" \"C:\\Temp Dir\\\\\"");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::string log = ReadFile(work / "a b" / "run.log");
  EXPECT_NE(log.find("/log \"" + logPath + "\" "), std::string::npos) << log;
  EXPECT_NE(log.find("CFU=\"Check For\" "), std::string::npos) << log;
  // The folder ends in one backslash, as the "Temp folder" line shows. On a command line it is
  // doubled again, or it would turn the closing quote into a literal one.
  EXPECT_NE(log.find("/temp \"C:\\Temp Dir\\\\\" "), std::string::npos) << log;
  EXPECT_NE(log.find("Temp folder 'C:\\Temp Dir\\'"), std::string::npos) << log;
}

}  // namespace
}  // namespace varnox::e2e
