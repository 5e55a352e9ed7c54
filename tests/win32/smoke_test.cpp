// The real 32-bit product under 32-bit Wine (through qemu-user): slow, so a
// single run that checks the log and the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// One run of an installer packed from the i686 build with program type Any
// and signed: it passes the machine checks, extracts, switches WOW64 redirection off for the launch of the payload
// (a 64-bit program here) and back on, passes the exit code on and cleans up.
TEST(Win32SmokeTest, TheI686BuildRunsItsPayloadOnA64BitPrefix) {
  if (const std::string why = Why32BitCannotRun(); !why.empty()) GTEST_SKIP() << "32-bit Wine cannot run: " << why;
  const fs::path work = FreshWorkDir("Win32Smoke");
  const fs::path payload = work / "payload";
  fs::create_directories(payload);
  fs::copy_file(Win64Dir() / "vxpayload.exe", payload / "setup.exe");
  std::ofstream(payload / "data.txt") << "data";
  const fs::path installer = work / "installer32.exe";
  const ProgramOutput packed = RunHostProgram(
      HostPacker(), NamedBuild({"build", "--stub", (Win32Dir() / "VarnoxInstaller.exe").string(), "-o",
                                (work / "unsigned32.exe").string(), "--payload", payload.string(), "--program-type",
                                "Any"}));
  ASSERT_EQ(packed.status, 0) << packed.output;
  SignInstaller(work / "unsigned32.exe", installer);

  const fs::path temp = work / "temp";
  fs::create_directories(temp);
  const fs::path logFile = work / "smoke.log";
  const fs::path record = work / "record.txt";
  const RunResult run = RunWindowsCommand(
      "\"" + WindowsPath(installer) + "\" log " + WindowsPath(logFile) + " temp " + WindowsPath(temp) +
          " /IAgreeToTheEULA extra",
      900, {{"VXPAYLOAD_EXIT", "42"}, {"VXPAYLOAD_RECORD", WindowsPath(record)}});
  ASSERT_EQ(run.exitCode, 42u) << run.runnerOutput;

  const std::string log = ReadFile(logFile);
  EXPECT_EQ(log.rfind("Command line params extra /temp \"" + WindowsPath(temp) + "\" /log \"" + WindowsPath(logFile) +
                          "\" /IAgreeToTheEULA \r\n",
                      0),
            0u)
      << log;
  EXPECT_NE(log.find("\r\nStarted "), std::string::npos) << log;
  // The checks as the 32-bit product sees the machine: its own signature,
  // .NET 4.8 in the 32-bit registry view, MSI.DLL of the 32-bit system folder.
  EXPECT_NE(log.find("is signed and the signature was verified."), std::string::npos) << log;
  EXPECT_NE(log.find("Digital verification: SerialNumber 1A2B3C4D5E6F\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(".NET 4.0 Full Detected SP 8\r\n.NET Version OK\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Free disk space requirement passed.\r\n"), std::string::npos) << log;
  EXPECT_EQ(Occurrences(log, "Enabling 64Bit spawned processes\r\n"), 1u) << log;
  EXPECT_EQ(Occurrences(log, "Restoring 32Bit spawned processes\r\n"), 1u) << log;
  EXPECT_NE(log.find("RunProgram returned 42\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nEnded "), std::string::npos) << log;
  EXPECT_NE(ReadFile(record).find("cwd=" + WindowsPath(temp) + "\\{"), std::string::npos) << ReadFile(record);
  EXPECT_TRUE(fs::is_empty(temp)) << "the workspace was left";
}

// One run of an i686 installer that carries the stand-in .NET Framework
// setup, on a machine without the framework: the 32-bit product writes it
// out, verifies its signature, runs it unattended, finds the release it
// left in the 32-bit registry view and goes on to the payload.
TEST(Win32SmokeTest, TheI686BuildInstallsTheFrameworkItCarries) {
  if (const std::string why = Why32BitCannotRun(); !why.empty()) GTEST_SKIP() << "32-bit Wine cannot run: " << why;
  const fs::path work = FreshWorkDir("Win32SmokeRedist");
  const fs::path payload = work / "payload";
  fs::create_directories(payload);
  fs::copy_file(Win64Dir() / "vxpayload.exe", payload / "setup.exe");
  SignInstaller(Win64Dir() / "vxredist.exe", work / "redist.exe");
  const fs::path installer = work / "installer32.exe";
  const ProgramOutput packed = RunHostProgram(
      HostPacker(), NamedBuild({"build", "--stub", (Win32Dir() / "VarnoxInstaller.exe").string(), "-o",
                                (work / "unsigned32.exe").string(), "--payload", payload.string(), "--program-type",
                                "Any", "--dotnet-redist", (work / "redist.exe").string()}));
  ASSERT_EQ(packed.status, 0) << packed.output;
  SignInstaller(work / "unsigned32.exe", installer);

  PrivateMachine machine(work / "machine");
  std::map<std::string, std::string> environment = machine.Environment();
  environment["VXREDIST_RELEASE"] = "528040";
  environment["VXREDIST_RECORD"] = WindowsPath(work / "redist-record.txt");
  environment["VXPAYLOAD_RECORD"] = WindowsPath(work / "record.txt");
  const fs::path temp = work / "temp";
  fs::create_directories(temp);
  const fs::path logFile = work / "smoke.log";
  const RunResult run = RunWindowsCommand("\"" + WindowsPath(installer) + "\" log " + WindowsPath(logFile) + " temp " +
                                              WindowsPath(temp) + " /IAgreeToTheEULA",
                                          900, environment);
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput << ReadFile(logFile);
  const std::string log = ReadFile(logFile);
  EXPECT_NE(log.find(".NET Version Not OK"), std::string::npos) << log;
  EXPECT_NE(log.find(".NET Framework setup exit code 0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(".NET 4.0 Full Detected SP 8\r\n.NET Version OK\r\n"), std::string::npos) << log;
  EXPECT_NE(ReadFile(work / "redist-record.txt").find("/q /norestart /ChainingPackage Quelby"), std::string::npos);
  EXPECT_TRUE(fs::exists(work / "record.txt")) << "the payload did not run; Wine said:\n" << run.runnerOutput;
  EXPECT_TRUE(fs::is_empty(temp)) << "a workspace was left";
}

}  // namespace
}  // namespace varnox::e2e
