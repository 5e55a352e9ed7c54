// .NET Framework detection against a fake registry: the nine releases, the
// configuration's special rule, the version and release thresholds, the
// servicing level of 4.x and the requirement named when nothing fits.
#include "checks/dotnet_detection.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "res/string_table.h"
#include "tests/unit/check_fakes.h"
#include "tests/unit/fakes.h"

namespace varnox::checks {
namespace {

using Entries = std::array<const wchar_t*, 9>;  // 138..144, 147, 148 in row order
// "-1" rules a release out and "0" accepts it at level 0, so this configuration accepts the rows
// from 4.0 Full onwards and turns down the four before it.
constexpr Entries kShipped = {L"-1", L"-1", L"-1", L"-1", L"0", L"0", L"0", L"0", L"0"};
// Runs parallel to Entries: Check stores entries[i] under kEntryIds[i]. With two ids swapped, a
// case would configure one release while its machine offers another.
constexpr std::array<std::uint32_t, 9> kEntryIds = {IDS_DOTNET_20,        IDS_DOTNET_30,       IDS_DOTNET_35,
                                                    IDS_DOTNET_40_CLIENT, IDS_DOTNET_40_FULL,  IDS_DOTNET_45_CLIENT,
                                                    IDS_DOTNET_45_FULL,   IDS_DOTNET_46_FULL,  IDS_DOTNET_472_FULL};

// Machines, as the framework's setup leaves the registry.
void Net20(testing::FakeRegistry& r, std::uint32_t sp = 2) {
  // No Version value is written here, unlike in the helpers below: the tests get 2.0 detected from
  // Install and SP alone.
  r.SetSetup(L"v2.0.50727", L"Install", 1u);
  r.SetSetup(L"v2.0.50727", L"SP", sp);
}
void Net30(testing::FakeRegistry& r, const wchar_t* version = L"3.0.4506.26", std::uint32_t sp = 2) {
  // For 3.0 the install flag and the version sit in the Setup subkey, while the service pack sits
  // on the parent key.
  r.SetSetup(L"v3.0\\Setup", L"InstallSuccess", 1u);
  r.SetSetup(L"v3.0\\Setup", L"Version", std::wstring(version));
  r.SetSetup(L"v3.0", L"SP", sp);
}
// The default version lies above the 3.5.21022.8 threshold, so a test that gives no version is not
// turned down because of it.
void Net35(testing::FakeRegistry& r, const wchar_t* version = L"3.5.30729.4926", std::uint32_t sp = 1) {
  r.SetSetup(L"v3.5", L"Install", 1u);
  r.SetSetup(L"v3.5", L"Version", std::wstring(version));
  r.SetSetup(L"v3.5", L"SP", sp);
}
void Net4(testing::FakeRegistry& r, const wchar_t* key, const wchar_t* version, std::uint32_t servicing,
          std::uint32_t release) {
  r.SetSetup(key, L"Install", 1u);
  r.SetSetup(key, L"Version", std::wstring(version));
  r.SetSetup(key, L"Servicing", servicing);
  r.SetSetup(key, L"Release", release);
}
void Net48(testing::FakeRegistry& r) {
  Net4(r, L"v4\\Client", L"4.8.04084", 0, 528040);
  Net4(r, L"v4\\Full", L"4.8.04084", 0, 528040);
}

// The fake platform is a base class, so its strings and log exist before config is built on the
// strings. Config must look entries up when asked, because Check changes them after config was
// constructed.
class DotNetTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  bool Check(const Entries& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) strings.entries[kEntryIds[i]] = entries[i];
    // The log grows over the checks of one test. Noting its length first lets Log() return just
    // what this check adds.
    logStart = log.PendingText().size();
    return CheckDotNet({config, registry, log}, requirement);
  }
  // What the last check logged.
  std::wstring Log() const { return log.PendingText().substr(logStart); }

  cmdline::BuildConfiguration config{strings};
  testing::FakeRegistry registry;
  // Check does not reset this. A test that runs several checks and looks at the requirement has to
  // clear it between them, or numbers from an earlier round remain.
  DotNetRequirement requirement;
  std::size_t logStart = 0;
};

TEST_F(DotNetTest, EachReleaseIsFoundByItsOwnKeysAndNamesItsRequirement) {
  // No row writes -9, so a minor or third number that still reads -9 after the check was left
  // alone by that row.
  constexpr std::int32_t kKept = -9;
  struct Case {
    std::size_t row;
    std::function<void(testing::FakeRegistry&)> machine;
    const wchar_t* detected;
    const wchar_t* name;
    std::int32_t major, minor, build;
  };
  // The 3.0 and 3.5 machines also get 2.0, which both releases need in order to count. The 4.7.2
  // line carries no SP figure, since that row is decided by the release number.
  const Case cases[] = {
      {0, [](auto& r) { Net20(r, 2); }, L".NET 2.0 Detected SP 2\n", L".NET 2", 2, kKept, kKept},
      {1, [](auto& r) { Net20(r); Net30(r, L"3.0.4506.26", 1); }, L".NET 3.0 Detected SP 1\n", L".NET 3.0", 3, kKept, kKept},
      {2, [](auto& r) { Net20(r); Net35(r, L"3.5.21022.8", 1); }, L".NET 3.5 Detected SP 1\n", L".NET 3.5", 3, 5, kKept},
      {3, [](auto& r) { Net4(r, L"v4\\Client", L"4.0.30319", 1, 0); }, L".NET 4.0 Client Detected SP 1\n",
       L".NET (client) 4.0", 4, kKept, kKept},
      {4, [](auto& r) { Net4(r, L"v4\\Full", L"4.0.30319", 1, 0); }, L".NET 4.0 Full Detected SP 1\n",
       L".NET (full) 4.0", 4, kKept, kKept},
      {5, [](auto& r) { Net4(r, L"v4\\Client", L"4.5.50709", 0, 378389); }, L".NET 4.5 Client Detected SP 5\n",
       L".NET (client) 4.5", 4, 5, kKept},
      {6, [](auto& r) { Net4(r, L"v4\\Full", L"4.5.50709", 0, 378389); }, L".NET 4.5 Full Detected SP 5\n",
       L".NET (full) 4.5", 4, 5, kKept},
      {7, [](auto& r) { Net4(r, L"v4\\Full", L"4.6.01055", 0, 394271); }, L".NET 4.6 Full Detected SP 6\n",
       L".NET (full) 4.6", 4, 6, kKept},
      {8, [](auto& r) { Net4(r, L"v4\\Full", L"4.7.03062", 0, 461808); }, L".NET 4.7.2 Full Detected\n",
       L".NET (full) 4.7.2", 4, 7, 2},
  };
  for (const Case& c : cases) {
    registry = {};
    requirement = {};
    // Marks that tell which rows write the minor and third numbers.
    requirement.m_nDotNetMinor = kKept;
    requirement.m_nDotNetBuild = kKept;
    c.machine(registry);
    // With the other rows ruled out, a pass can come from the row under test alone. The entry "1"
    // is within reach of each machine: the lowest level among them is 1.
    Entries only = {L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"};
    only[c.row] = L"1";  // not "0", which would turn a 2.0 or 3.0 entry into 3.5
    EXPECT_TRUE(Check(only)) << c.row << "\n" << testing::Narrow(Log());
    // The nine configured entries are logged ahead of the result, hence the comparison with the
    // end of the log.
    EXPECT_TRUE(Log().ends_with(std::wstring(c.detected) + L".NET Version OK\n")) << c.row;
    EXPECT_EQ(requirement.m_strDotNetName, c.name);
    EXPECT_EQ(requirement.m_nDotNetMajor, c.major) << c.row;
    EXPECT_EQ(requirement.m_nDotNetMinor, c.minor) << c.row;
    EXPECT_EQ(requirement.m_nDotNetBuild, c.build) << c.row;
  }
}

// 4.8 satisfies several accepted rows, yet a single "Detected" line appears: the search ends at
// the first fit, which is 4.0 Full. Its level 8 comes from the minor number, as servicing is 0.
TEST_F(DotNetTest, TheShippedConfigurationPassesOn48AtLevel8) {
  Net48(registry);
  EXPECT_TRUE(Check(kShipped));
  EXPECT_EQ(Log(),
            L".NET 2.0 -1\n.NET 3.0 -1\n.NET 3.5 -1\n.NET 4.0 Client -1\n.NET 4.0 Full 0\n.NET 4.5 Client 0\n"
            L".NET 4.5 Full 0\n.NET 4.6 Full 0\n.NET 4.7.2 Full 0\n.NET 4.0 Full Detected SP 8\n.NET Version OK\n");
  EXPECT_EQ(requirement.m_strDotNetName, L".NET (full) 4.0");
  EXPECT_EQ(requirement.m_nDotNetMinor, 7);  // 4.0 Full leaves minor and build alone
}

// A 3.5 that is present does not help while its entry is "-1". On failure the requirement names
// the first accepted row, here 4.0 Full, followed by its level 0.
TEST_F(DotNetTest, OnlyThreeFiveFailsNamingFourFullAtServicePackZero) {
  Net20(registry);
  Net35(registry);
  EXPECT_FALSE(Check(kShipped));
  EXPECT_TRUE(Log().ends_with(L".NET 4.7.2 Full 0\n.NET Version Not OK .NET (full) 4.0 0\n"))
      << testing::Narrow(Log());
}

TEST_F(DotNetTest, AFourLevelAboveTheEntryPassesAndOneBelowFails) {
  Net4(registry, L"v4\\Full", L"4.5.50709", 0, 378389);  // level 5
  // The entry is a minimum: level 5 meets "5" and falls short of "6".
  EXPECT_TRUE(Check({L"-1", L"-1", L"-1", L"-1", L"5", L"-1", L"-1", L"-1", L"-1"}));
  EXPECT_FALSE(Check({L"-1", L"-1", L"-1", L"-1", L"6", L"-1", L"-1", L"-1", L"-1"}));
  // A servicing value above the version's minor number wins.
  registry.SetSetup(L"v4\\Full", L"Servicing", 7u);
  // The larger of servicing 7 and minor 5 is 7, which meets the "6" that failed just before.
  EXPECT_TRUE(Check({L"-1", L"-1", L"-1", L"-1", L"6", L"-1", L"-1", L"-1", L"-1"}));
}

TEST_F(DotNetTest, ThresholdsOfVersionsAndReleases) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeRegistry&)> machine;
    Entries entries;
    bool passes;
  };
  // The entry is "1" because a "0" here would be rewritten into a 3.5 requirement, and the case
  // would no longer test 3.0.
  const Entries only30 = {L"-1", L"1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"};
  const Entries only35 = {L"-1", L"-1", L"1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"};
  const Entries only472 = {L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"0"};
  // Versions compare piece by piece from the left, so 3.1 passes although its last two pieces are
  // 0 and not 4506.26. The release must compare as unsigned: 0x80000000 read as a signed number
  // would be negative and fall below 461808. The entry "99" shows that the 4.7.2 row takes no
  // level from its entry.
  const Case cases[] = {
      {"3.0.4506.25", [](auto& r) { Net20(r); Net30(r, L"3.0.4506.25"); }, only30, false},
      {"3.0.4506.26", [](auto& r) { Net20(r); Net30(r, L"3.0.4506.26"); }, only30, true},
      {"3.0 of a later minor", [](auto& r) { Net20(r); Net30(r, L"3.1"); }, only30, true},
      {"3.0 without 2.0", [](auto& r) { Net30(r, L"3.0.4506.26"); }, only30, false},
      {"3.5.21022.7", [](auto& r) { Net20(r); Net35(r, L"3.5.21022.7"); }, only35, false},
      {"3.5.21022.8", [](auto& r) { Net20(r); Net35(r, L"3.5.21022.8"); }, only35, true},
      {"3.5 without 2.0", [](auto& r) { Net35(r, L"3.5.21022.8"); }, only35, false},
      {"3.5 with an overlong version", [](auto& r) { Net20(r); Net35(r, (L"3.5." + std::wstring(200, L'9')).c_str()); },
       only35, false},
      {"3.5 without its SP value",
       [](auto& r) {
         Net20(r);
         Net35(r, L"3.5.21022.8");
         // A missing SP value does not count as service pack 0: the check fails although the entry
         // asks for no more than "0".
         r.RemoveSetup(L"v3.5", L"SP");
       },
       {L"-1", L"-1", L"0", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"}, false},
      {"release 461807", [](auto& r) { Net4(r, L"v4\\Full", L"4.7.03056", 0, 461807); }, only472, false},
      {"release 461808", [](auto& r) { Net4(r, L"v4\\Full", L"4.7.03062", 0, 461808); }, only472, true},
      {"release far beyond the signed range", [](auto& r) { Net4(r, L"v4\\Full", L"4.8", 0, 0x80000000u); }, only472,
       true},
      {"4.7.2 entry above every level still only needs the release",
       [](auto& r) { Net4(r, L"v4\\Full", L"4.7.03062", 0, 461808); },
       {L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"99"}, true},
      {"4.5 Client below level 5 is silent", [](auto& r) { Net4(r, L"v4\\Client", L"4.0.30319", 1, 0); },
       {L"-1", L"-1", L"-1", L"-1", L"-1", L"0", L"-1", L"-1", L"-1"}, false},
  };
  for (const Case& c : cases) {
    registry = {};
    c.machine(registry);
    EXPECT_EQ(Check(c.entries), c.passes) << c.name;
  }
}

// The rewrite sets the 2.0 and 3.0 entries to "-1" and the 3.5 entry to "0", whichever of the two
// held the "0".
TEST_F(DotNetTest, APlainTwoOrThreeRequirementBecomesThreeFive) {
  for (const Entries& entries : {Entries{L"0", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"},
                                 Entries{L"-1", L"0", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"}}) {
    registry = {};
    requirement = {};
    Net20(registry);  // 2.0 alone no longer does
    EXPECT_FALSE(Check(entries));
    // The log shows the entries after the rewrite, not as they were configured.
    EXPECT_TRUE(Log().starts_with(L".NET 2.0 -1\n.NET 3.0 -1\n.NET 3.5 0\n"));
    EXPECT_EQ(requirement.m_strDotNetName, L".NET 3.5");
    // Service pack 0 and the lowest accepted version are enough now, because the rewritten entry
    // is "0". The 2.0 that 3.5 depends on is still in the registry.
    Net35(registry, L"3.5.21022.8", 0);
    EXPECT_TRUE(Check(entries));
  }
  // "00" is not the text "0": the rule does not apply.
  registry = {};
  Net20(registry);
  // With no 3.5 on this machine, a pass proves that the 2.0 row was kept and matched.
  EXPECT_TRUE(Check({L"00", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"}));
}

// With nothing accepted, even 4.8 cannot pass. The name becomes a placeholder and the numbers stay
// at 4, 7 and 2, the values that GetDotNetDownloadLink maps to the 4.7.2 page.
TEST_F(DotNetTest, NoAcceptableReleaseKeepsTheDefaultRequirement) {
  Net48(registry);
  EXPECT_FALSE(Check({L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1", L"-1"}));
  EXPECT_TRUE(Log().ends_with(L".NET Version Not OK Unknown .NET Version 0\n"));
  EXPECT_EQ(requirement.m_nDotNetMajor, 4);
  EXPECT_EQ(requirement.m_nDotNetMinor, 7);
  EXPECT_EQ(requirement.m_nDotNetBuild, 2);
}

// A piece that is absent or not a number reads as 0 without stopping the pieces after it, and a
// fifth piece is ignored. An empty text gives four zeros, which lies below the thresholds tested
// above.
TEST(FrameworkVersionTest, ReadsFourDecimalPieces) {
  EXPECT_EQ(ParseFrameworkVersion(L"3.5.21022.8"), (FrameworkVersion{3, 5, 21022, 8}));
  EXPECT_EQ(ParseFrameworkVersion(L"4.8"), (FrameworkVersion{4, 8, 0, 0}));
  EXPECT_EQ(ParseFrameworkVersion(L"4.x.7"), (FrameworkVersion{4, 0, 7, 0}));
  EXPECT_EQ(ParseFrameworkVersion(L"1.2.3.4.5"), (FrameworkVersion{1, 2, 3, 4}));
  EXPECT_EQ(ParseFrameworkVersion(L""), (FrameworkVersion{0, 0, 0, 0}));
}

}  // namespace
}  // namespace varnox::checks
