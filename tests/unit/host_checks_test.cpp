// The host checks against a fake machine: whether administrator rights are
// asked for and held, the MSI engine's version, and free disk space in
// whole megabytes on the temporary folder's drive or share.
#include "checks/host_checks.h"

#include <gtest/gtest.h>

#include <optional>

#include "checks/startup_checks.h"
#include "res/string_table.h"
#include "tests/unit/check_fakes.h"
#include "tests/unit/fakes.h"

namespace varnox::checks {
namespace {

// 64-bit from the start: the largest case multiplies it by 2^31 + 1, far beyond 32 bits.
constexpr std::uint64_t kMB = 1ull << 20;

// A machine and the log its checks write to.
struct MachineAndLog {
  // `log` is built from `files` and `codec`, so it must stay declared after them.
  testing::FakeMachine machine;
  testing::FakeFileSystem files;
  testing::FakeCodec codec;
  log::DiagnosticLog log{files, codec};
};

TEST(HostChecksTest, OnlyTheTextZeroTurnsTheAdministratorCheckOff) {
  struct Case {
    std::optional<std::wstring> entry;  // nothing: missing from the table
    bool required;
  };
  // The text is compared, not its value: "00" still asks for the check. An entry that is empty or
  // missing asks for it too.
  const Case cases[] = {{L"0", false}, {L"00", true}, {L" ", true}, {L"", true}, {std::nullopt, true}, {L"1", true}};
  for (const Case& c : cases) {
    testing::FakeStrings strings;
    // The fake starts with the shipped entry, so it is removed first; otherwise the missing case
    // would test the shipped text.
    strings.entries.erase(IDS_ADMIN_REQUIRED);
    if (c.entry) strings.entries[IDS_ADMIN_REQUIRED] = *c.entry;
    EXPECT_EQ(IsAdminCheckRequired(cmdline::BuildConfiguration(strings)), c.required)
        << (c.entry ? std::string(c.entry->begin(), c.entry->end()) : "missing");
  }
}

TEST(HostChecksTest, OnlyAMemberOfAdministratorsIsAnAdministrator) {
  // The first element spells out std::pair to fix the type of the list; the bare braces after it
  // convert to that type. No answer means the query failed, and counts as not being an
  // administrator.
  for (const auto& [answer, expected] :
       {std::pair{std::optional<bool>(true), true}, {std::optional<bool>(false), false}, {std::nullopt, false}}) {
    MachineAndLog p;
    p.machine.administrator = answer;
    EXPECT_EQ(IsUserAdministrator(p.machine, p.log), expected);
    // A query that failed says why; an answer is no failure.
    EXPECT_EQ(p.log.PendingText().find(L"System error 0x00000005\n") != std::wstring::npos, !answer)
        << testing::Narrow(p.log.PendingText());
  }
}

TEST(HostChecksTest, TheMsiEngineNeedsMajorVersionTwo) {
  struct Case {
    const char* name;
    std::optional<platform::FileVersion> version;  // nothing: no version information
    bool systemFolderFound;
    bool passes;
    std::wstring logged;  // what could not be found out, and why
  };
  // A version that was read but is too old fails without a line in the log. In the last case 5.0
  // is on record, yet the check fails, because without the system folder there is no path to read
  // it from.
  const Case cases[] = {
      {"no version information", std::nullopt, true, false,
       L"Failed to read the version of 'C:\\Windows\\system32\\MSI.DLL'\nSystem error 0x00000715\n"},
      {"1.1", platform::FileVersion{1, 1}, true, false, L""},
      {"2.0", platform::FileVersion{2, 0}, true, true, L""},
      {"4.5", platform::FileVersion{4, 5}, true, true, L""},
      {"no system folder", platform::FileVersion{5, 0}, false, false,
       L"Failed to find the system folder\nSystem error 0x00000002\n"},
  };
  for (const Case& c : cases) {
    MachineAndLog p;
    p.machine.versions.clear();
    if (c.version) p.machine.versions[L"C:\\Windows\\system32\\MSI.DLL"] = *c.version;
    if (!c.systemFolderFound) p.machine.systemFolder.reset();
    EXPECT_EQ(CheckMsiEngine(p.machine, p.log), c.passes) << c.name;
    EXPECT_EQ(p.log.PendingText(), c.logged) << c.name;
  }
}

// The fakes are a base class, so `strings` exists before `config` is built from it. Tests change
// `strings` afterwards, which works only while `config` reads the table at the time of the check.
class DiskSpaceTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  bool Check(const std::wstring& tempFolder) {
    return CheckFreeDiskSpace({config, machine, log}, tempFolder, figures);
  }
  std::wstring Log() const { return log.PendingText(); }

  cmdline::BuildConfiguration config{strings};
  testing::FakeMachine machine;
  DiskSpaceFigures figures;
};

TEST_F(DiskSpaceTest, MoreWholeMegabytesThanRequiredMustBeFree) {
  struct Case {
    const char* name;
    const wchar_t* required;
    std::uint64_t freeBytes;
    bool passes;
    std::int64_t requiredMB;
    std::int64_t freeMB;
  };
  // Free bytes are divided down to whole megabytes and must exceed the requirement: 101 * 2^20 - 1
  // bytes is 100 MB, not more than 100. Text without a number counts as 0, and 0 free is not more
  // than 0. The free figure needs 64 bits, since 2147483649 does not fit in a signed 32-bit
  // integer.
  const Case cases[] = {
      {"exactly as many fails", L"100", 100 * kMB, false, 100, 100},
      {"a byte more is not a megabyte more", L"100", 100 * kMB + kMB - 1, false, 100, 100},
      {"one more passes", L"100", 101 * kMB, true, 100, 101},
      {"no number needs nothing", L"lots", kMB, true, 0, 1},
      {"nothing free fails even then", L"", kMB - 1, false, 0, 0},
      // Read as the runtime reads it: clamped to 2^31 - 1 megabytes.
      {"beyond the 32-bit range passes one above the clamp", L"99999999999", ((1ull << 31) + 1) * kMB, true,
       2147483647, 2147483649},
      {"beyond the 32-bit range fails at the clamp", L"99999999999", ((1ull << 31) - 1) * kMB, false, 2147483647,
       2147483647},
  };
  for (const Case& c : cases) {
    strings.entries[IDS_REQUIRED_DISK_MB] = c.required;
    machine.freeBytes[L"C:"] = c.freeBytes;
    // Clears the last case's figures, so that a check that leaves one unset cannot pass on old
    // values.
    figures = {};
    EXPECT_EQ(Check(L"C:\\Users\\me\\Temp\\"), c.passes) << c.name;
    EXPECT_EQ(figures.m_nRequiredDiskMB, c.requiredMB) << c.name;
    EXPECT_EQ(figures.m_nFreeDiskMB, c.freeMB) << c.name;
    EXPECT_EQ(figures.m_strDiskDrive, L"C:") << c.name;
  }
}

TEST_F(DiskSpaceTest, TheLogTellsEachStep) {
  strings.entries[IDS_REQUIRED_DISK_MB] = L"100";
  machine.freeBytes[L"C:"] = 40 * kMB;
  EXPECT_FALSE(Check(L"C:\\Temp"));
  EXPECT_EQ(Log(),
            L"Free Disk Space\n"
            L"Free Disk Space: Checking at least 100 MB free on drive 'C:' for temp directory 'C:\\Temp'\n"
            L"Insufficient disk space: 100 MB required but only 40 MB free.\n");
  machine.freeBytes[L"C:"] = 400 * kMB;
  EXPECT_TRUE(Check(L"C:\\Temp"));
  // The log still holds the lines of the first check, so only its end is compared.
  EXPECT_TRUE(Log().ends_with(L"Free disk space requirement passed.\n"));
}

TEST_F(DiskSpaceTest, AShareIsMeasuredAtItsRoot) {
  machine.freeBytes[L"\\\\files\\setup\\"] = 500 * kMB;
  EXPECT_TRUE(Check(L"\\\\files\\setup\\temp\\mine"));
  // One query, for the root: the folder itself is not measured. Unlike a drive, which is keyed as
  // C:, the root of a share ends in a backslash.
  EXPECT_EQ(machine.freeSpaceQueries, std::vector<std::wstring>{L"\\\\files\\setup\\"});
  EXPECT_EQ(figures.m_strDiskDrive, L"\\\\files\\setup\\");
  EXPECT_NE(Log().find(L"on drive '\\\\files\\setup\\' for temp directory"), std::wstring::npos);
}

TEST_F(DiskSpaceTest, AFolderThatCannotBeSplitOrMeasuredFails) {
  // A component of 256 letters makes the split fail. The requirement is already in the figures by
  // then, but the drive is not.
  const std::wstring longComponent = L"C:\\" + std::wstring(256, L'a');
  EXPECT_FALSE(Check(longComponent));
  EXPECT_TRUE(Log().ends_with(L"Failed to parse directory for free disk space check. " + longComponent + L"\n"));
  EXPECT_EQ(figures.m_nRequiredDiskMB, 100);
  EXPECT_TRUE(figures.m_strDiskDrive.empty());

  EXPECT_FALSE(Check(L"Q:\\Temp"));  // no such drive
  // The system's reason follows the step's own line.
  EXPECT_TRUE(Log().ends_with(L"Failed to check free disk space.\nSystem error 0x00000002\n"));
  // The drive is stored before it is measured, so it is known even when the query fails.
  EXPECT_EQ(figures.m_strDiskDrive, L"Q:");
  EXPECT_EQ(figures.m_nFreeDiskMB, 0);
}

// Windows loads an elevated installer's DLLs from "<installer>.local"
// beside it; without the installer's own path that place is unknown, and the
// current folder is never looked at instead.
TEST(DllRedirectionTest, IsLookedForBesideTheInstallerOnly) {
  struct Case {
    const char* name;
    std::wstring modulePath;
    bool redirected;
    const wchar_t* logged;  // nullptr: no line
  };
  const Case cases[] = {
      {"nothing beside it", L"C:\\dist\\VarnoxInstaller.exe", false, nullptr},
      {"a folder beside it", L"C:\\dist\\Setup.exe", true,
       L"DLL redirection 'C:\\dist\\Setup.exe.local' found beside the installer: refusing to run\n"},
      {"its own path unreadable", L"", false,
       L"The installer's own path cannot be read: DLL redirection not checked\n"},
  };
  for (const Case& c : cases) {
    testing::FakeAppPlatform platform;
    platform.process.modulePath = c.modulePath;
    platform.files.directories.insert(L"C:\\dist\\Setup.exe.local");
    platform.files.directories.insert(L".local");  // what a path read as empty would find
    testing::FakeRegistry registry;
    testing::FakeMachine machine;
    testing::FakeTrust trust;
    const cmdline::BuildConfiguration config(platform.strings);
    StartupChecks checks({platform.process, platform.files, registry, machine, trust, platform.ui, platform.threading,
                          config, config, platform.log});
    EXPECT_EQ(checks.IsDllRedirected(), c.redirected) << c.name;
    EXPECT_EQ(platform.log.PendingText(), c.logged ? c.logged : L"") << c.name;
  }
}

}  // namespace
}  // namespace varnox::checks
