// What the user reads when a run stops: every failure code to its text and
// link, the .NET download page for each requirement, the About box's texts,
// and the report that logs the message and shows it unless the run is
// unattended.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "report/about_texts.h"
#include "report/failure_messages.h"
#include "report/failure_report.h"
#include "res/string_table.h"
#include "tests/unit/fakes.h"
#include "tests/unit/stub_texts.h"

namespace varnox::report {
namespace {

// The shipped string table's texts and download pages.
testing::FakeStrings ShippedStrings() {
  testing::FakeStrings strings;
  strings.entries.insert(testing::StubTexts().begin(), testing::StubTexts().end());
  strings.entries.insert({
      {IDS_LINK_DOTNET_20, testing::StubSetting(IDS_LINK_DOTNET_20)},
      {IDS_LINK_DOTNET_3, testing::StubSetting(IDS_LINK_DOTNET_3)},
      {IDS_LINK_DOTNET_45, testing::StubSetting(IDS_LINK_DOTNET_45)},
      {IDS_LINK_DOTNET_46, testing::StubSetting(IDS_LINK_DOTNET_46)},
      {IDS_LINK_DOTNET_472, testing::StubSetting(IDS_LINK_DOTNET_472)},
  });
  return strings;
}

// What a run found, as the shipped configuration leaves it when .NET is
// missing: ".NET (full) 4.0" with the 4.7.2 numbers still in place.
struct RunFacts {
  cmdline::RunSettings settings;
  std::wstring rawCommandLine = L"/log";
  // In order: name, service pack, major, minor, build. The name says 4.0 while the numbers say
  // 4.7.2; the message uses the name, and the download page follows the numbers.
  checks::DotNetRequirement dotNet{L".NET (full) 4.0", 0, 4, 7, 2};
  checks::DiskSpaceFigures disk{100, 20, L"C:"};
  std::int32_t payloadExitCode = 0;

  // The tests apply a case's changes first and call this afterwards.
  FailureFacts Facts() const { return {settings, rawCommandLine, dotNet, disk, payloadExitCode}; }
};

TEST(FailureMessages, EveryCodeHasItsTextAndLink) {
  const std::wstring noLink;
  const std::wstring dotNet35Sp1Required =
      L"Quelby requires .NET 3.5 SP 1. Please download from the Microsoft Download Center and retry.";
  const std::wstring dotNet40Required =
      L"Quelby requires .NET (full) 4.0. Please download from the Microsoft Download Center and retry.";
  struct Case {
    const char* name;
    ResultCode code;
    std::function<void(RunFacts&)> change;
    std::wstring text;
    std::wstring link;
  } cases[] = {
      {"worker failure", kFail, nullptr,
       L"Contact Technical Support. Incorrect Quelby build. (Try setting the temp folder from the command line.)",
       noLink},
      {"processor mode", kAbort, nullptr, L"Quelby failed to switch into processor mode (x86)", noLink},
      {"usage", kInvalidParameter, [](RunFacts& r) { r.rawCommandLine = L"/log \"a b\" temp"; },
       L"Command line '/log \"a b\" temp' incorrect.\nValid switches include:- \n\t extract [path] log [path] temp "
       L"[path]\nExample\n\t log c:\\log.txt /IAgreeToTheEULA products All",
       noLink},
      {"disk 100 MB", kMediumFull, nullptr,
       L"Insufficient disk space on drive 'C:'. 100.0 MB of free disk space is required.", noLink},
      {"disk 1000 MB stays MB", kMediumFull, [](RunFacts& r) { r.disk.m_nRequiredDiskMB = 1000; },
       L"Insufficient disk space on drive 'C:'. 1000.0 MB of free disk space is required.", noLink},
      {"disk 1500 MB in GB", kMediumFull, [](RunFacts& r) { r.disk.m_nRequiredDiskMB = 1500; },
       L"Insufficient disk space on drive 'C:'. 1.5 GB of free disk space is required.", noLink},
      {"corrupt file", kCorruptFile, nullptr, L"A file is corrupt. Download Quelby and retry.", noLink},
      {".NET missing", kDotNetMissing, nullptr, dotNet40Required, testing::StubSetting(IDS_LINK_DOTNET_472)},
      {".NET missing, service pack required", kDotNetMissing,
       [](RunFacts& r) { r.dotNet = {L".NET 3.5", 1, 3, 5, 0}; }, dotNet35Sp1Required, testing::StubSetting(IDS_LINK_DOTNET_3)},
      {"not an administrator", kNotAdministrator, nullptr,
       L"You need local administrator privileges to run Quelby.", noLink},
      {"MSI engine", kMsiEngineTooOld, nullptr,
       L"Quelby requires MSI Engine 2.0. This can be downloaded from the Microsoft Download Center.", noLink},
      {"runtime failed, no service pack", kOk, [](RunFacts& r) { r.payloadExitCode = kDotNetRuntimeFailed; },
       dotNet40Required + L"\r\n(.NET 4 was detected.)", testing::StubSetting(IDS_LINK_DOTNET_472)},
      {"runtime failed, service pack below 4", kOk,
       [](RunFacts& r) {
         r.payloadExitCode = kDotNetRuntimeFailed;
         r.dotNet = {L".NET 3.5", 1, 3, 5, 0};
       },
       dotNet35Sp1Required + L"\r\n(.NET 4 was detected.)", testing::StubSetting(IDS_LINK_DOTNET_3)},
      {"runtime failed, service pack 4: pre-release", kOk,
       [](RunFacts& r) {
         r.payloadExitCode = kDotNetRuntimeFailed;
         r.dotNet.m_nDotNetSP = 4;
       },
       L".NET 4 run time has failed to run Quelby.\r\n(Perhaps you have a Pre-release .NET Version).\r\n"
       L"Please download from the Microsoft Download Center and retry.",
       testing::StubSetting(IDS_LINK_DOTNET_472)},
      {"payload exit -1", kOk, [](RunFacts& r) { r.payloadExitCode = -1; }, L"Quelby failed with exit code 0xffffffff.",
       noLink},
      {"signature refused", kNoSignature, nullptr, L"Failed to run Quelby error 0x800b0100.", noLink},
      {"any other code", MakeResult(0x80070005), nullptr, L"Failed to run Quelby error 0x80070005.", noLink},
  };
  testing::FakeStrings strings = ShippedStrings();
  const cmdline::BuildConfiguration config(strings);
  for (const Case& c : cases) {
    RunFacts run;
    if (c.change) c.change(run);
    const FailureMessage message = ComposeFailureMessage(config, run.Facts(), c.code);
    EXPECT_EQ(message.text, c.text) << c.name;
    EXPECT_EQ(message.link, c.link) << c.name;
  }
}

// A missing product name leaves two spaces in a row where it would have stood, while a missing
// message gives an empty text. Neither stops the composition.
TEST(FailureMessages, MissingEntriesLeaveGapsNotFailures) {
  testing::FakeStrings strings = ShippedStrings();
  strings.entries.erase(IDS_PRODUCT_NAME);
  strings.entries.erase(IDS_MSG_CORRUPT_FILE);
  const cmdline::BuildConfiguration config(strings);
  const RunFacts run;
  EXPECT_EQ(ComposeFailureMessage(config, run.Facts(), kNoSignature).text, L"Failed to run  error 0x800b0100.");
  EXPECT_EQ(ComposeFailureMessage(config, run.Facts(), kCorruptFile).text, L"");
}

TEST(FailureMessages, TheDownloadPageFollowsTheRequiredRelease) {
  struct Case {
    int major, minor, build;
    std::wstring link;
  } cases[] = {
      {2, 0, 50727, testing::StubSetting(IDS_LINK_DOTNET_20)}, {3, 0, 0, testing::StubSetting(IDS_LINK_DOTNET_3)},  {3, 5, 0, testing::StubSetting(IDS_LINK_DOTNET_3)},
      {4, 5, 0, testing::StubSetting(IDS_LINK_DOTNET_45)},     {4, 6, 1, testing::StubSetting(IDS_LINK_DOTNET_46)}, {4, 7, 2, testing::StubSetting(IDS_LINK_DOTNET_472)},
      {4, 7, 1, L""},                     {4, 0, 0, L""},                 {1, 1, 0, L""},
  };
  testing::FakeStrings strings = ShippedStrings();
  const cmdline::BuildConfiguration config(strings);
  for (const Case& c : cases) {
    const checks::DotNetRequirement requirement{L"any", 0, c.major, c.minor, c.build};
    EXPECT_EQ(GetDotNetDownloadLink(config, requirement), c.link) << c.major << "." << c.minor << "." << c.build;
  }
}

TEST(FailureReport, IsLoggedAndShownUnlessTheRunIsUnattended) {
  for (const bool silent : {false, true}) {
    testing::FakeAppPlatform platform;
    platform.strings = ShippedStrings();
    const cmdline::BuildConfiguration config(platform.strings);
    FailureReporter reporter(config, config, platform.log, platform.ui);
    RunFacts run;
    run.settings.m_bSilent = silent;
    reporter.ReportFailure(run.Facts(), kDotNetMissing);
    const std::wstring text =
        L"Quelby requires .NET (full) 4.0. Please download from the Microsoft Download Center and retry.";
    EXPECT_EQ(platform.log.PendingText(), text + L"\n") << "silent " << silent;
    if (silent) {
      EXPECT_TRUE(platform.ui.errors.empty());
    } else {
      EXPECT_EQ(platform.ui.errors, std::vector<std::wstring>{text + L"|" + testing::StubSetting(IDS_LINK_DOTNET_472)});
    }
  }
}

TEST(AboutTexts, NameTheProductAndTheInstallersVersion) {
  testing::FakeStrings strings = ShippedStrings();
  const cmdline::BuildConfiguration config(strings);
  const ProductVersion version{3, 4, 0, 2907};
  // The ampersand marks the menu's access key. The window caption comes from an entry of its own
  // and has none.
  EXPECT_EQ(AboutMenuItem(config), L"&About Quelby...");
  EXPECT_EQ(AboutCaption(config), L"About Quelby");
  EXPECT_EQ(VersionLine(config, version), L"Quelby Version 3.4.0.2907");

  // Without a product name the texts keep their shape; without the menu
  // text there is no About item at all.
  strings.entries.erase(IDS_PRODUCT_NAME);
  // Config was built before these entries went and still notices, so it looks texts up at the time
  // of the call.
  strings.entries.erase(IDS_MSG_ABOUT_MENU);
  EXPECT_EQ(AboutCaption(config), L"About ");
  EXPECT_EQ(VersionLine(config, version), L" Version 3.4.0.2907");
  // An empty text is the sign for leaving the item out, so callers have to test for it.
  EXPECT_EQ(AboutMenuItem(config), L"");
}

}  // namespace
}  // namespace varnox::report
