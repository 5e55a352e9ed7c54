// The machine checks of the real x86_64 build under Wine: the .NET release
// the registry names, free disk space, and the installer's own signature.
// The session's machine has .NET 4.8; a test that needs another machine
// makes a prefix of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/installer_fixture.h"
#include "tests/e2e/wine_harness.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

using ChecksTest = InstallerTest;

// The .NET setup keys of a machine, in both registry views.
std::string BothViews(const std::string& keys) {
  // Repeats the keys for the 64-bit view and again for the 32-bit one under Wow6432Node, then puts
  // the header in front once, because a registry file may have it only as its first line.
  std::string text;
  for (const char* view : {"Software", "Software\\Wow6432Node"}) {
    std::string viewKeys = keys;
    // Each search starts again from the beginning, which ends because neither view's name contains
    // the placeholder. The 6 below is the length of "@VIEW@" and has to change with it.
    for (std::size_t at = viewKeys.find("@VIEW@"); at != std::string::npos; at = viewKeys.find("@VIEW@")) {
      viewKeys.replace(at, 6, view);
    }
    text += viewKeys;
  }
  return "REGEDIT4\n\n" + text;
}

// No .NET 4 at all: 2.0 and 3.5 only.
const std::string kOnly35 = BothViews(
    "[HKEY_LOCAL_MACHINE\\@VIEW@\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727]\n"
    "\"Install\"=dword:00000001\n\"SP\"=dword:00000002\n\n"
    "[HKEY_LOCAL_MACHINE\\@VIEW@\\Microsoft\\NET Framework Setup\\NDP\\v3.5]\n"
    "\"Install\"=dword:00000001\n\"SP\"=dword:00000001\n\"Version\"=\"3.5.30729.4926\"\n\n");

// .NET 4.7.x with the release number |release|, on a machine with nothing
// else (a private prefix starts from the bare template).
std::string Full4Release(unsigned release) {
  // A dword in a registry file is written as eight hexadecimal digits, which fit here with their
  // closing zero: 461808 becomes "00070bf0".
  char value[16];
  std::snprintf(value, sizeof value, "%08x", release);
  return BothViews("[HKEY_LOCAL_MACHINE\\@VIEW@\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\n"
                   "\"Install\"=dword:00000001\n\"Servicing\"=dword:00000000\n\"Version\"=\"4.7.03062\"\n"
                   "\"Release\"=dword:" +
                   std::string(value) + "\n\n");
}

// The build accepts nothing but 4.7.2.
const std::vector<std::string> kOnly472 = {"--dotnet", "4.0-full=-1", "--dotnet", "4.5-client=-1", "--dotnet",
                                           "4.5-full=-1", "--dotnet", "4.6-full=-1", "--dotnet", "4.7.2-full=0"};

TEST_F(ChecksTest, AMachineWithDotNet48PassesTheShippedConfigurationAtLevel8) {
  Pack();
  const RunResult run = Run("/IAgreeToTheEULA /dontrun");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  // The two settings are searched for as one text, so they must stand on neighbouring lines in
  // this order. The -1 marks a version the build does not accept, as in kOnly472; 0 accepts it
  // from the lowest level.
  EXPECT_NE(Log().find(".NET 4.0 Client -1\r\n.NET 4.0 Full 0\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find(".NET 4.0 Full Detected SP 8\r\n.NET Version OK\r\n"), std::string::npos) << Log();
}

// Runs without /dontrun, so that the missing record and the empty temporary folder mean something:
// the refusal came before extraction, not from a switch.
TEST_F(ChecksTest, AMachineWithOnlyDotNet35IsRefusedNamingFourFull) {
  Pack();
  PrivateMachine machine(work / "machine");
  machine.ImportRegistry(kOnly35);
  const RunResult run = Run("/IAgreeToTheEULA", machine.Environment());
  // The exit code is optional; this stops the test before the next line would read one that is not
  // there.
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x80110409");
  EXPECT_NE(Log().find(".NET Version Not OK .NET (full) 4.0 0\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(record)) << "the payload ran";
  EXPECT_EQ(EntriesIn(temp), 0u) << "something was extracted";
}

TEST_F(ChecksTest, DotNet472IsToldByItsReleaseNumber) {
  Pack(kOnly472);
  // The two numbers lie on either side of the limit: 461808 is the first release that counts as
  // 4.7.2, and one less must be refused.
  for (const auto& [release, expected] : {std::pair{461807u, 0x80110409u}, {461808u, 0u}}) {
    // A prefix for each release, so that no key of the first round is still there in the second.
    PrivateMachine machine(work / ("machine-" + std::to_string(release)));
    machine.ImportRegistry(Full4Release(release));
    const RunResult run = Run("/IAgreeToTheEULA /dontrun", machine.Environment());
    ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(expected)) << release << "\n" << Log();
  }
  // The accepted release comes second in the list, so its lines are in the log by now; the refused
  // one never writes them.
  EXPECT_NE(Log().find(".NET 4.7.2 Full Detected\r\n.NET Version OK\r\n"), std::string::npos) << Log();
}

// Asks for about two petabytes, a figure that also needs more than 32 bits once it is turned into
// bytes.
TEST_F(ChecksTest, MoreDiskSpaceThanTheDriveHasIsRefused) {
  Pack({"--disk-mb", "2000000000"});
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  // The low word, 0x70, is the Windows error for a full disk.
  EXPECT_EQ(Hex(*run.exitCode), "0x80030070");
  const std::string log = Log();
  // The expected text stops after "only " because the space really free differs from machine to
  // machine.
  EXPECT_NE(log.find("Free Disk Space\r\nFree Disk Space: Checking at least 2000000000 MB free on drive 'Z:' for temp "
                     "directory '" +
                     WindowsPath(temp) + "'\r\nInsufficient disk space: 2000000000 MB required but only "),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(record));
}

// A build setting comes from the base language's own block and nowhere
// else: an installer whose base block 7 is gone, with copies in Arabic and
// in English without a region asking for 99999999 MB, checks for none of
// it, whatever copy the system's loader would have offered.
TEST_F(ChecksTest, SettingsComeFromTheBaseLanguageAloneNeverFromATranslationsCopy) {
  // Left unsigned at first, since a change to the resources would break a signature; the crafted
  // file is signed once the change is done.
  PackUnsigned({"--disk-mb", "1"});
  const fs::path crafted = work / "crafted.exe";
  testing::WriteWithChangedResources(installer, crafted, [](pack::TypeMap& resources) {
    // Type 6 is the string table, whose blocks hold 16 strings each: string 103 is in block 103 /
    // 16 + 1 = 7, at place 103 % 16 = 7.
    pack::LanguageMap& block = resources[pack::ResourceKey::Id(6)][pack::ResourceKey::Id(7)];
    // The base language's block is decoded before it is erased, so the copies keep its other
    // fifteen strings and differ in the one setting.
    pack::StringBlock entries = pack::DecodeStringBlock(block.at(0x0409).Load());
    entries[103 % 16] = u"99999999";
    block.erase(0x0409);
    for (const std::uint16_t language : {std::uint16_t{0x0401}, std::uint16_t{0x0009}}) {
      block[language] = pack::ResourceData::FromBytes(pack::EncodeStringBlock(entries));
    }
  });
  // Signs into the fixture's own installer path, because that is the file Run starts.
  SignInstaller(crafted, installer);
  const RunResult run = Run("/IAgreeToTheEULA /dontrun");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(run.exitCode, 0u) << Log();
  EXPECT_EQ(Log().find("99999999"), std::string::npos) << Log();
  // Shows that the disk check did take place, so the success above does not come from its being
  // skipped.
  EXPECT_NE(Log().find("Free Disk Space: Checking at least "), std::string::npos) << Log();
}

TEST_F(ChecksTest, ASignedInstallerIsVerifiedAndItsSignerLogged) {
  Pack();
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::string log = Log();
  EXPECT_NE(log.find("Digital verification: 'The file \"" + WindowsPath(installer) +
                     "\" is signed and the signature was verified.\r\n'\r\n"),
            std::string::npos)
      << log;
  // osslsigncode writes the program name in the statement's ASCII form,
  // which Wine 8's decoder reads as UTF-16 (Windows reads it as written):
  // here the line can only show that a name came through.
  const std::string details = "GetAuthenticodeInformation Fininshed\r\n"
                              "Digital verification: SubjectName 'Varnox Test Signer'\r\n"
                              "Digital verification: ProgramName '";
  // Three neighbouring lines are matched up to the opening quote of the program name; the name is
  // then cut out up to its closing quote, and only "null", the mark of a missing one, is refused.
  const auto at = log.find(details);
  ASSERT_NE(at, std::string::npos) << log;
  const auto nameEnd = log.find("'\r\n", at + details.size());
  ASSERT_NE(nameEnd, std::string::npos) << log;
  EXPECT_NE(log.substr(at + details.size(), nameEnd - at - details.size()), "null") << log;
  // A search backwards from position 0 can match only at the very start, so this tests a prefix.
  // The 200 characters must cover the whole expected text, which is 145 without kSignedMoreInfo; a
  // much longer value there needs a larger cut.
  EXPECT_EQ(log.substr(nameEnd, 200).rfind("'\r\n"
                                          "Digital verification: MoreInfo    '" +
                                              std::string(kSignedMoreInfo) +
                                              "'\r\n"
                                              "Digital verification: SerialNumber 1A2B3C4D5E6F\r\n"
                                              "Digital verification: IssuerName 'Varnox Test Signer'\r\n",
                                          0),
            0u)
      << log;
  EXPECT_TRUE(fs::exists(record));
}

TEST_F(ChecksTest, AnUnsignedInstallerThatIsToRunStopsBeforeExtracting) {
  PackUnsigned();
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  // The Windows code for a file without a signature. Hex gives capitals, while the log writes the
  // same code in small letters.
  EXPECT_EQ(Hex(*run.exitCode), "0x800B0100");
  const std::string log = Log();
  EXPECT_NE(log.find("is not signed. Error 0x800b0100\r\n'\r\nCertificate error 800b0100\r\n"
                     "Not signed correctly so failing now!\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Run Embedded Resources"), std::string::npos) << log;
  EXPECT_EQ(EntriesIn(temp), 0u);
  EXPECT_FALSE(fs::exists(record));
}

// The counterpart of the test before: with /dontrun the failed verification is still logged, but
// extraction goes on and the run ends with 0.
TEST_F(ChecksTest, AnUnsignedInstallerThatOnlyExtractsGoesOn) {
  PackUnsigned();
  const RunResult run = Run("/IAgreeToTheEULA /dontrun /keep");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_NE(Log().find("Not running so extract anyway\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Digital verification: Failed\r\n"), std::string::npos) << Log();
  // Has to stop the test when it fails, as the next line reads the first entry of the folder and
  // there would be none.
  ASSERT_EQ(EntriesIn(temp), 1u);
  EXPECT_TRUE(fs::exists(fs::directory_iterator(temp)->path() / "setup.exe"));
}

// Pack without options stores the payload uncompressed, which is why a line of data.txt can be
// found in the installer's bytes.
TEST_F(ChecksTest, ASignedInstallerChangedAfterwardsIsRefused) {
  MakeFile(payload / "data.txt", "a line that is changed after signing\n");
  Pack();
  std::string bytes = ReadFile(installer);
  const auto at = bytes.find("changed after signing");
  ASSERT_NE(at, std::string::npos);
  // One letter for another of the same length: sizes and offsets stay as they were, so only the
  // signature can give the change away.
  bytes[at] = 'C';
  MakeFile(installer, bytes);
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x800B0100") << Log();
  EXPECT_NE(Log().find("Not signed correctly so failing now!\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(record));
}

// The opposite of the changed payload: a tag added after signing must leave the signature valid
// and still be readable by the run, so both log lines are needed.
TEST_F(ChecksTest, ASignedInstallerTaggedAfterwardsStillPasses) {
  Pack();
  MakeFile(work / "campaign.xml", "<campaign id=\"42\"/>");
  const fs::path tagged = work / "tagged.exe";
  const ProgramOutput tagging = RunHostProgram(
      HostPacker(), {"tag", installer.string(), "--info", (work / "campaign.xml").string(), "-o", tagged.string()});
  ASSERT_EQ(tagging.status, 0) << tagging.output;
  // Takes the signed installer's place, since Run starts that path.
  fs::rename(tagged, installer);
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_NE(Log().find("is signed and the signature was verified."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Found embedded information '<campaign id=\"42\"/>'\r\n"), std::string::npos) << Log();
  EXPECT_TRUE(fs::exists(record));
}

}  // namespace
}  // namespace varnox::e2e
