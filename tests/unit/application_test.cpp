#include "app/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/fakes.h"

namespace varnox::app {
namespace {

// Checks that fail on request.
class ScriptedChecks final : public checks::IStartupChecks {
 public:
  bool IsDllRedirected() override { return redirected; }
  ResultCode SignatureGate(const cmdline::RunSettings&) override { return signature; }
  void LogSignerDetails() override { ++signerDetailsLogged; }
  bool IsAdminCheckRequired() override { return adminRequired; }
  bool IsUserAdministrator() override { return administrator; }
  bool CheckDotNet(checks::DotNetRequirement& requirement) override {
    requirement.m_strDotNetName = L".NET Framework 4.7.2";
    return dotNet;
  }
  bool CheckMsiEngine() override { return msi; }
  bool CheckFreeDiskSpace(const std::wstring& folder, checks::DiskSpaceFigures& figures) override {
    figures.m_strDiskDrive = folder.substr(0, 2);
    return disk;
  }

  ResultCode signature = kOk;
  int signerDetailsLogged = 0;
  bool adminRequired = true, administrator = true, dotNet = true, msi = true, disk = true, redirected = false;
};

class ScriptedWork final : public IInstallerWork {
 public:
  ResultCode Run(cmdline::RunSettings&, WorkerContext& context, std::int32_t& exitCode) override {
    ++runs;
    if (duringRun) duringRun(context);
    exitCode = payloadExitCode;
    return result;
  }
  ResultCode result = kOk;
  std::int32_t payloadExitCode = 0;
  std::function<void(WorkerContext&)> duringRun;
  int runs = 0;
};

// Keeps the codes and what each report could quote.
class RecordingReporter final : public report::IFailureReporter {
 public:
  struct Report {
    bool silent = false;
    std::wstring rawCommandLine;
    std::wstring dotNetName;
    std::wstring diskDrive;
    std::int32_t payloadExitCode = 0;
  };
  void ReportFailure(const report::FailureFacts& facts, ResultCode code) override {
    reported.push_back(code);
    last = {facts.settings.m_bSilent, std::wstring(facts.rawCommandLine), facts.dotNet.m_strDotNetName,
            facts.disk.m_strDiskDrive, facts.payloadExitCode};
  }
  std::vector<ResultCode> reported;
  Report last;
};

class ApplicationTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  int Run(const std::wstring& arguments) {
    process.commandLine = L"\"C:\\dist\\VarnoxInstaller.exe\" " + arguments;
    app = std::make_unique<CVarnoxInstallerApp>(
        AppServices{process, files, strings, threading, shell, ui, log, checks, work, reporter});
    const bool loop = app->InitInstance();
    EXPECT_FALSE(loop);
    return app->ExitInstance();
  }
  std::string LogFile() { return files.files.count(L"C:\\work\\run.log") ? files.files.at(L"C:\\work\\run.log") : ""; }

  ScriptedChecks checks;
  ScriptedWork work;
  RecordingReporter reporter;
  std::unique_ptr<CVarnoxInstallerApp> app;
};

TEST_F(ApplicationTest, ALoggedRunWritesItsLinesAndExitsWithThePayloadsCode) {
  work.payloadExitCode = 1603;
  EXPECT_EQ(Run(L"log run.log /IAgreeToTheEULA extra"), 1603);
  const std::string text = LogFile();
  const std::string summary =
      "Command line params extra /log \"C:\\work\\run.log\" /IAgreeToTheEULA \r\n"
      "Temp folder 'C:\\Users\\me\\AppData\\Local\\Temp\\'\r\nZero Guid 'NotSet'\r\nKeep 'NotSet'\r\n";
  EXPECT_EQ(text, summary + "Started 4242\r\nRun Embedded Resources \r\n" + summary + "Ended 4242\r\n");
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(checks.signerDetailsLogged, 1);
  EXPECT_TRUE(reporter.reported.empty());  // a positive payload code is no failure
  EXPECT_EQ(process.comInits, 2);          // the GUI thread and the worker
  EXPECT_EQ(process.comUninits, 1);        // only the worker uninitialises
  EXPECT_EQ(process.commonControlsInits, 1);
  EXPECT_FALSE(log.IsOpen());
}

TEST_F(ApplicationTest, AFailingStageStopsTheRunAndBecomesTheExitCode) {
  struct Case {
    const char* name;
    void (*arrange)(ScriptedChecks&);
    ResultCode expected;
  };
  const Case cases[] = {
      {"DLL redirection", [](ScriptedChecks& c) { c.redirected = true; }, kDllRedirection},
      {"signature", [](ScriptedChecks& c) { c.signature = kNoSignature; }, kNoSignature},
      {"administrator", [](ScriptedChecks& c) { c.administrator = false; }, kNotAdministrator},
      {".NET", [](ScriptedChecks& c) { c.dotNet = false; }, kDotNetMissing},
      {"MSI engine", [](ScriptedChecks& c) { c.msi = false; }, kMsiEngineTooOld},
      {"disk space", [](ScriptedChecks& c) { c.disk = false; }, kMediumFull},
  };
  for (const Case& c : cases) {
    checks = ScriptedChecks();
    work.runs = 0;
    reporter.reported.clear();
    c.arrange(checks);
    EXPECT_EQ(Run(L"/IAgreeToTheEULA"), c.expected) << c.name;
    EXPECT_EQ(work.runs, 0) << c.name;
    EXPECT_EQ(reporter.reported, std::vector<ResultCode>{c.expected}) << c.name;
  }
  // What the checks found reaches the report.
  EXPECT_EQ(reporter.last.dotNetName, L".NET Framework 4.7.2");
  EXPECT_EQ(reporter.last.diskDrive, L"C:");
  EXPECT_TRUE(reporter.last.silent);
}

TEST_F(ApplicationTest, AdministratorRightsAreNotAskedWhenTheBuildDoesNotNeedThem) {
  checks.adminRequired = false;
  checks.administrator = false;
  EXPECT_EQ(Run(L""), 0);
  EXPECT_EQ(work.runs, 1);
}

TEST_F(ApplicationTest, TheWorkersFailureIsTheExitCodeAndIsReported) {
  work.result = kFail;
  work.payloadExitCode = 3;
  EXPECT_EQ(Run(L""), kFail);
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{kFail});
}

TEST_F(ApplicationTest, ANegativePayloadCodeIsPassedOnAndReportedWithCodeZero) {
  work.payloadExitCode = -1;
  EXPECT_EQ(Run(L""), -1);
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{0});
  EXPECT_EQ(reporter.last.payloadExitCode, -1);
  EXPECT_FALSE(reporter.last.silent);
}

TEST_F(ApplicationTest, HelpOpensTheHelpPageWithoutAReportOrAStartedLine) {
  EXPECT_EQ(Run(L"-? log run.log"), 0);
  EXPECT_EQ(shell.opened, std::vector<std::wstring>{L"https://help.test/Installer/Help"});
  EXPECT_TRUE(reporter.reported.empty());
  EXPECT_EQ(LogFile().find("Started"), std::string::npos);
  EXPECT_NE(LogFile().find("Ended"), std::string::npos);
  EXPECT_EQ(work.runs, 0);
}

TEST_F(ApplicationTest, AMalformedCommandLineSkipsEveryCheck) {
  checks.signature = kNoSignature;  // would fail if it ran
  EXPECT_EQ(Run(L"/log x.txt"), kInvalidParameter);
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{kInvalidParameter});
  EXPECT_EQ(reporter.last.rawCommandLine, L"/log x.txt");
}

TEST_F(ApplicationTest, WhenTheHandOverCannotBeMadeTheRunFailsInsteadOfWaiting) {
  struct Case {
    const char* name;
    int eventsBeforeFailure;
    std::uint32_t threadFailure;
  };
  constexpr std::uint32_t kNotEnoughMemory = 8;
  const ResultCode outOfResources = ResultFromWin32(kNotEnoughMemory);
  const Case cases[] = {
      {"first event", 0, 0},
      {"second event", 1, 0},
      {"worker thread", -1, kNotEnoughMemory},
  };
  for (const Case& c : cases) {
    threading.eventsBeforeFailure = c.eventsBeforeFailure;
    threading.eventFailure = kNotEnoughMemory;
    threading.threadFailure = c.threadFailure;
    reporter.reported.clear();
    work.runs = 0;
    EXPECT_EQ(Run(L"/IAgreeToTheEULA"), outOfResources) << c.name;
    EXPECT_EQ(reporter.reported, std::vector<ResultCode>{outOfResources}) << c.name;
    EXPECT_EQ(work.runs, 0) << c.name;
  }
}

TEST_F(ApplicationTest, TheSplashIsShownOnlyInInteractiveRuns) {
  Run(L"");
  EXPECT_EQ(*ui.calls, (std::vector<std::string>{"create", "show", "end", "destroy"}));
  ui.calls->clear();
  Run(L"/IAgreeToTheEULA");
  EXPECT_EQ(*ui.calls, (std::vector<std::string>{"create", "end", "destroy"}));
}

TEST_F(ApplicationTest, ThePayloadsWindowEndsTheSplashOnce) {
  work.duringRun = [](WorkerContext& context) { context.m_hPayloadShown->Set(); };
  EXPECT_EQ(Run(L""), 0);
  // Shown and done may arrive together; "shown" wins the wait, ends the
  // splash and forgets it, so "done" finds nothing left to end.
  EXPECT_EQ(*ui.calls, (std::vector<std::string>{"create", "show", "end", "destroy"}));
}

}  // namespace
}  // namespace varnox::app
