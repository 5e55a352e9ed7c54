// The real 32-bit product under 32-bit Wine (through qemu-user): slow, so a
// single run that checks the log and the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// Why 32-bit programs cannot run here, or empty when they can.
std::string Why32BitCannotRun() {
  std::ifstream entry("/proc/sys/fs/binfmt_misc/qemu-i386");
  std::string state;
  if (!entry || !std::getline(entry, state)) {
    return "no qemu-i386 binfmt_misc registration (the kernel refused it or binfmt_misc is not mounted)";
  }
  if (state != "enabled") return "the qemu-i386 binfmt_misc registration is disabled";
  if (!fs::exists("/usr/lib/wine/wine")) return "32-bit Wine (wine32:i386) is not installed";
  return "";
}

TEST(Win32SmokeTest, TheI686BuildRunsLogsAndExitsZero) {
  if (const std::string why = Why32BitCannotRun(); !why.empty()) GTEST_SKIP() << "32-bit Wine cannot run: " << why;
  const fs::path work = FreshWorkDir("Win32Smoke");
  const fs::path logFile = work / "smoke.log";
  const std::string installer = "\"" + WindowsPath(Win32Dir() / "VarnoxInstaller.exe") + "\"";
  const RunResult run = RunWindowsCommand(installer + " log " + WindowsPath(logFile) + " /IAgreeToTheEULA extra", 900);
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::string log = ReadFile(logFile);
  EXPECT_EQ(log.rfind("Command line params extra /log \"" + WindowsPath(logFile) + "\" /IAgreeToTheEULA \r\n", 0), 0u)
      << log;
  EXPECT_NE(log.find("\r\nStarted "), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nEnded "), std::string::npos) << log;
}

}  // namespace
}  // namespace varnox::e2e
