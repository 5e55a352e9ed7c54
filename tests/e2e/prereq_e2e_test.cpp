// The .NET Framework setup an installer carries, under Wine, on machines
// without the framework: a stand-in of our own (tests/support/vxredist),
// signed as Microsoft's is, that leaves the release each test asks for, or
// none, and ends with the code it is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/installer_fixture.h"
#include "tests/e2e/wine_harness.h"
#include "tools/pack/pe/pe_image.h"

namespace varnox::e2e {

namespace fs = std::filesystem;

// Where |line| comes after |after| in |log| (npos when it does not).
std::size_t After(const std::string& log, const std::string& line, std::size_t after) {
  // Gives where the match starts, not where it ends, so a caller that feeds the result back in
  // searches from that line on, and that line itself would match again. Once one line is missing,
  // npos is passed on and each later search misses too: the first failure reported is the one to
  // look at.
  return after == std::string::npos ? std::string::npos : log.find(line, after);
}

class PrereqTest : public InstallerTest {
 protected:
  // Packs the payload with the stand-in, signed; |tampered|: a byte of its
  // signature changed after signing.
  void PackWithRedist(bool tampered = false, std::vector<std::string> extra = {}) {
    // Signing comes first: a byte changed before it would be covered by the signature, and the
    // tampered case would verify.
    SignInstaller(Win64Dir() / "vxredist.exe", redist);
    if (tampered) {
      // A byte of its code: the signature no longer matches the file.
      const pack::PeImage image(redist);
      // An offset in the file, not in memory: with a first section stored at 1024, the byte
      // changed is at 1088, past the headers, so the file keeps its structure.
      const std::uint64_t at = image.sections().front().rawOffset + 64;
      std::string bytes = ReadFile(redist);
      // XOR with 0xFF flips all eight bits, so the byte differs whatever it was: 0x00 becomes
      // 0xFF.
      bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
      MakeFile(redist, bytes);
    }
    // |extra| is a copy, so adding to it leaves the caller's list alone.
    extra.insert(extra.end(), {"--dotnet-redist", redist.string()});
    Pack(extra);
  }
  // The stand-in's steering, and where it records its command line.
  std::map<std::string, std::string> Redist(PrivateMachine& machine, std::uint32_t exitCode,
                                            std::optional<std::uint32_t> release) const {
    std::map<std::string, std::string> environment = machine.Environment();
    environment["VXREDIST_RECORD"] = WindowsPath(redistRecord);
    environment["VXREDIST_EXIT"] = std::to_string(exitCode);
    if (release) environment["VXREDIST_RELEASE"] = std::to_string(*release);
    return environment;
  }

  // Both paths are set while the fixture is constructed, so they rest on |work| having its value
  // from the base class by then, not from a later SetUp.
  fs::path redist = work / "redist.exe";
  fs::path redistRecord = work / "redist-record.txt";
};

TEST_F(PrereqTest, AnUnattendedRunInstallsTheFrameworkAndGoesOnAsIfItHadBeenThere) {
  PackWithRedist();
  PrivateMachine machine(work / "machine");
  const RunResult run = Run("/IAgreeToTheEULA", Redist(machine, 0, 528040));
  // Must stop the test here: the next line reads the optional, which is empty when the run gave no
  // exit code.
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x00000000") << Log();
  EXPECT_TRUE(fs::exists(record)) << "the payload did not run\n" << Log();
  const std::string command = ReadFile(redistRecord);
  // The line break at the end pins the product name as the last argument. The setup runs as
  // dotnet-redist.exe, not under the name it was packed from, and with /q, since nobody is there
  // to watch.
  EXPECT_NE(command.find("dotnet-redist.exe /q /norestart /ChainingPackage Quelby\n"), std::string::npos) << command;
  // The log's lines in order: the failed check, the setup, the check again.
  const std::string log = Log();
  std::size_t at = 0;
  for (const char* line : {".NET Version Not OK .NET (full) 4.0 0\r\n",
                           "Installing .NET Framework 4.8 (release 528040) without asking: unattended run\r\n",
                           "Running the .NET Framework setup: ", "Remove the .NET Framework setup's folder\r\n",
                           ".NET Framework setup exit code 0\r\n", ".NET 4.0 Full Detected SP 8\r\n",
                           ".NET Version OK\r\n", "Run Embedded Resources \r\n"}) {
    // Each search starts at the line found before, which makes this a check of order as well as of
    // presence: the setup's folder is gone before its exit code is logged, and the second
    // framework check follows both.
    at = After(log, line, at);
    EXPECT_NE(at, std::string::npos) << "missing in its place: " << line << "\n" << log;
  }
  EXPECT_EQ(EntriesIn(temp), 0u) << "a workspace was left";
}

// The outcome depends on the exit code and on the release found afterwards. 3010 with the release
// runs the payload and ends with 3010; 3010 without it ends with the same code but starts nothing.
// 1641 is passed on as 3010, 1602 and 5100 as themselves, while 1603, and 0 without a release,
// become 0x80110409.
TEST_F(PrereqTest, EachExitCodeOfTheSetupEndsTheRunAsItMeans) {
  PackWithRedist();
  struct Case {
    std::uint32_t setupExit;
    std::optional<std::uint32_t> release;
    std::uint32_t exitCode;
    bool payloadRuns;
    const char* line;
  } cases[] = {
      {3010, 528040, 3010, true, "The .NET Framework setup needs a restart to finish: going on\r\n"},
      {1641, 528040, 3010, true, "Restart needed to finish the .NET Framework setup: exit code 3010\r\n"},
      {3010, std::nullopt, 3010, false, "The .NET Framework works only after a restart: restart and start setup again\r\n"},
      {1602, std::nullopt, 1602, false, "The .NET Framework setup was cancelled\r\n"},
      {5100, std::nullopt, 5100, false, "The .NET Framework setup cannot install on this computer\r\n"},
      {1603, std::nullopt, 0x80110409, false, "The .NET Framework setup failed with exit code 1603\r\n"},
      {0, std::nullopt, 0x80110409, false,
       "The .NET Framework setup reported success, but no accepted release is installed\r\n"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.setupExit) + (c.release ? " with the release" : " without it");
    // The cases share one record file: a payload that ran in the first case would seem to have run
    // in the third.
    fs::remove(record);
    // A new machine for each case, since a release left by an earlier one would satisfy the check
    // and the setup would not be needed. 3010 comes twice, so the suffix keeps machine-3010-r and
    // machine-3010 apart.
    PrivateMachine machine(work / ("machine-" + std::to_string(c.setupExit) + (c.release ? "-r" : "")));
    const RunResult run = Run("/IAgreeToTheEULA", Redist(machine, c.setupExit, c.release));
    ASSERT_TRUE(run.exitCode.has_value()) << name << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(c.exitCode)) << name << "\n" << Log();
    EXPECT_EQ(fs::exists(record), c.payloadRuns) << name << ": whether the payload ran\n" << Log();
    EXPECT_NE(Log().find(c.line), std::string::npos) << name << "\n" << Log();
    EXPECT_EQ(EntriesIn(temp), 0u) << name << ": a workspace was left";
  }
}

TEST_F(PrereqTest, ATamperedSetupIsRefusedAndNeverRuns) {
  PackWithRedist(true);
  PrivateMachine machine(work / "machine");
  const RunResult run = Run("/IAgreeToTheEULA", Redist(machine, 0, 528040));
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x80110409");
  EXPECT_FALSE(fs::exists(redistRecord)) << "the tampered setup ran";
  EXPECT_FALSE(fs::exists(record)) << "the payload ran";
  EXPECT_NE(Log().find("The .NET Framework setup's signature does not verify ("), std::string::npos) << Log();
  // The framework check failed first, so the setup was needed and was held back by its signature
  // alone.
  EXPECT_NE(Log().find(".NET Version Not OK"), std::string::npos) << Log();
  EXPECT_EQ(EntriesIn(temp), 0u) << "a workspace was left";
}

TEST_F(PrereqTest, TheStandInBelowTheBuildsRequirementIsRefusedByThePacker) {
  // Signed as in the other tests, so that the refusal is about the release. The packer is called
  // directly because it is meant to fail.
  SignInstaller(Win64Dir() / "vxredist.exe", redist);
  const ProgramOutput packing =
      RunHostProgram(HostPacker(), {"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o",
                                    installer.string(), "--payload", payload.string(), "--dotnet", "4.0-full=9",
                                    "--dotnet-redist", redist.string(), "--product-name", "Quelby", "--help-url", "none"});
  EXPECT_EQ(packing.status, 1);
  EXPECT_NE(packing.output.find("it installs .NET Framework 4.8 (release 528040), which this build does not accept"),
            std::string::npos)
      << packing.output;
  EXPECT_FALSE(fs::exists(installer));
}

// The machine that has the framework never sees the setup: its log is the
// one of an installer without it.
TEST_F(PrereqTest, AMachineWithTheFrameworkNeverRunsTheSetup) {
  PackWithRedist();
  std::map<std::string, std::string> environment{{"VXREDIST_RECORD", WindowsPath(redistRecord)}};
  const RunResult run = Run("/IAgreeToTheEULA", environment);
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_FALSE(fs::exists(redistRecord));
  EXPECT_EQ(Log().find(".NET Framework setup"), std::string::npos) << Log();
}

}  // namespace varnox::e2e
