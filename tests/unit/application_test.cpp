/*
 * Runs the installer application object from start to exit on fakes and checks its exit code, log
 * text, order of startup checks and failure reports. A test first scripts the answers of the
 * fakes, then calls RunApp, then reads what the fakes recorded. By default the scripted checks
 * pass and the scripted work succeeds, so a test sets only what deviates. The recorders add to
 * their lists and counters without resetting them, which is why the tests with a table of cases
 * build a new AppRun for each row.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "res/string_table.h"
#include "tests/unit/fakes.h"

namespace varnox::app {
namespace {

// Checks that fail on request and record the order they were asked in.
class ScriptedChecks final : public checks::IStartupChecks {
 public:
  bool IsDllRedirected() override { return Asked("redirection", redirected); }
  // Records its name by hand because it answers with a result code, while Asked handles only yes
  // or no.
  ResultCode SignatureGate(const cmdline::RunSettings&) override {
    asked.emplace_back("signature");
    return signature;
  }
  void LogSignerDetails() override { asked.emplace_back("signer details"); }
  bool IsAdminCheckRequired() override { return Asked("administrator required", adminRequired); }
  bool IsUserAdministrator() override { return Asked("administrator", administrator); }
  // The name is filled in whether or not the check passes, so that a failing run has something for
  // its report to quote.
  bool CheckDotNet(checks::DotNetRequirement& requirement) override {
    requirement.m_strDotNetName = L".NET Framework 4.7.2";
    return Asked(".NET", dotNet);
  }
  bool CheckMsiEngine() override { return Asked("MSI engine", msi); }
  // The drive is the first two characters of the folder asked about, so a folder such as C:\t
  // gives "C:".
  bool CheckFreeDiskSpace(const std::wstring& folder, checks::DiskSpaceFigures& figures) override {
    figures.m_strDiskDrive = folder.substr(0, 2);
    return Asked("disk space", disk);
  }

  ResultCode signature = kOk;
  bool adminRequired = true, administrator = true, dotNet = true, msi = true, disk = true, redirected = false;
  std::vector<std::string> asked;

 private:
  // Records the question before giving the answer, so a check that fails is still listed, as the
  // last entry when the run stops there.
  bool Asked(const char* what, bool answer) {
    asked.emplace_back(what);
    return answer;
  }
};

// Stands in for the worker's job. It has two separate results: the code Run returns, for the work
// itself, and the payload's exit code, handed back through the reference.
class ScriptedWork final : public IInstallerWork {
 public:
  ResultCode Run(cmdline::RunSettings& settings, WorkerContext& context, std::int32_t& exitCode) override {
    ++runs;
    // Copied before duringRun gets the settings, so received keeps what the worker was given even
    // when the hook then changes it.
    received = settings;
    if (duringRun) duringRun(settings, context);
    exitCode = payloadExitCode;
    return result;
  }
  ResultCode result = kOk;
  std::int32_t payloadExitCode = 0;
  // Optional hook that acts in the middle of the work: it may alter the worker's settings or
  // signal through the context. Left empty, it is skipped.
  std::function<void(cmdline::RunSettings&, WorkerContext&)> duringRun;
  int runs = 0;
  cmdline::RunSettings received;
};

// Keeps the codes and what each report could quote.
class RecordingReporter final : public report::IFailureReporter {
 public:
  // Holds copies of the strings, so a test can read them after the reporting call has returned.
  // The order of the members must match the braced list in ReportFailure.
  struct Report {
    bool silent = false;
    std::wstring rawCommandLine;
    std::wstring dotNetName;
    std::wstring diskDrive;
    std::int32_t payloadExitCode = 0;
  };
  void ReportFailure(const report::FailureFacts& facts, ResultCode code) override {
    // Every code is kept, so a test can tell one report from two, but the quoted facts are those
    // of the latest report only.
    reported.push_back(code);
    last = {facts.settings.m_bSilent, std::wstring(facts.rawCommandLine), facts.dotNet.m_strDotNetName,
            facts.disk.m_strDiskDrive, facts.payloadExitCode};
  }
  std::vector<ResultCode> reported;
  Report last;
};

// One run of the application object, on fakes of its own.
struct AppRun : testing::FakeAppPlatform {
  // Puts the arguments behind a quoted program path, as in a real process command line, and
  // returns what ExitInstance gives as the exit code. The object stays in app afterwards, so state
  // seen after the call was reached without its destructor.
  int RunApp(const std::wstring& arguments) {
    process.commandLine = L"\"C:\\dist\\VarnoxInstaller.exe\" " + arguments;
    app = std::make_unique<CVarnoxInstallerApp>(
        AppServices{process, files, texts, threading, shell, ui, log, checks, work, reporter, dotnetSetup});
    app->InitInstance();
    return app->ExitInstance();
  }
  // Gives an empty string when no log was written, so a search that expects to find nothing also
  // succeeds without a log.
  std::string LogFile() { return files.files.count(L"C:\\work\\run.log") ? files.files.at(L"C:\\work\\run.log") : ""; }

  ScriptedChecks checks;
  ScriptedWork work;
  RecordingReporter reporter;
  testing::ScriptedDotNetSetup dotnetSetup;
  std::unique_ptr<CVarnoxInstallerApp> app;
};

// Each test gets an AppRun of its own through the fixture and can use its fakes by their bare
// names.
class ApplicationTest : public ::testing::Test, protected AppRun {};

TEST_F(ApplicationTest, ALoggedRunWritesItsLinesAndExitsWithThePayloadsCode) {
  work.payloadExitCode = 1603;
  EXPECT_EQ(RunApp(L"log run.log /IAgreeToTheEULA extra"), 1603);
  const std::string text = LogFile();
  // The settings as logged, not as typed: the relative log name has become a full path under
  // C:\work, and "extra" has moved to the front. The block is expected twice, before the Started
  // line and again after the line about embedded resources.
  const std::string summary =
      "Command line params extra /log \"C:\\work\\run.log\" /IAgreeToTheEULA \r\n"
      "Temp folder 'C:\\Users\\me\\AppData\\Local\\Temp\\'\r\nZero Guid 'NotSet'\r\nKeep 'NotSet'\r\n";
  EXPECT_EQ(text, summary + "Started 4242\r\nRun Embedded Resources \r\n" + summary + "Ended 4242\r\n");
  EXPECT_EQ(work.runs, 1);
  // The whole list is compared, so adding, dropping or reordering a startup check breaks this
  // test.
  EXPECT_EQ(checks.asked, (std::vector<std::string>{"redirection", "signature", "signer details",
                                                    "administrator required", "administrator", ".NET", "MSI engine",
                                                    "disk space"}));
  EXPECT_TRUE(reporter.reported.empty());  // a positive payload code is no failure
  EXPECT_EQ(process.comInits, 2);          // the GUI thread and the worker
  EXPECT_EQ(process.comUninits, 1);        // only the worker uninitialises
  EXPECT_EQ(process.commonControlsInits, 1);
  // The application object still exists here, so it is the run itself that must have closed the
  // log.
  EXPECT_FALSE(log.IsOpen());
}

// When the framework is missing, what its setup made of the machine decides
// the run: going on, perhaps to end with 3010; or ending with the setup's
// code, without a second message when the user was told (or said No).
TEST_F(ApplicationTest, TheFrameworksSetupDecidesHowARunWithoutItEnds) {
  // The three values of an outcome read as the setup's code, whether a restart is still needed to
  // finish, and whether the user already knows. Two rows show the last one at work: "declined" and
  // "setup failed" carry the same code, but only the second is reported.
  struct Case {
    const char* name;
    DotNetSetupOutcome outcome;
    std::int32_t payloadExitCode;
    int exitCode;
    int runs;
    std::vector<ResultCode> reported;
    // Expected to be 1 only where a successful run is turned into 3010 by the pending restart. If
    // the payload fails with 1603, that code is kept and no restart is mentioned.
    int restartsTold;
  } cases[] = {
      {"none carried", {}, 0, kDotNetMissing, 0, {kDotNetMissing}, 0},
      {"declined", {kDotNetMissing, false, true}, 0, kDotNetMissing, 0, {}, 0},
      {"installed", {kOk, false, false}, 0, 0, 1, {}, 0},
      {"installed, restart to finish", {kOk, true, false}, 0, 3010, 1, {}, 1},
      {"installed, restart to finish, payload failed", {kOk, true, false}, 1603, 1603, 1, {}, 0},
      {"restart before it works", {kRestartRequired, false, true}, 0, 3010, 0, {}, 0},
      {"cancelled", {kUserCancelled, false, true}, 0, 1602, 0, {}, 0},
      {"not applicable", {kDotNetNotApplicable, false, true}, 0, 5100, 0, {}, 0},
      {"setup failed", {kDotNetMissing, false, false}, 0, kDotNetMissing, 0, {kDotNetMissing}, 0},
  };
  for (const Case& c : cases) {
    AppRun run;
    run.checks.dotNet = false;
    run.dotnetSetup.outcome = c.outcome;
    run.work.payloadExitCode = c.payloadExitCode;
    EXPECT_EQ(run.RunApp(L"/IAgreeToTheEULA"), c.exitCode) << c.name;
    // Counts requests to the setup, not successful installations, so it is 1 even for the row
    // where none is carried.
    EXPECT_EQ(run.dotnetSetup.installs, 1) << c.name;
    EXPECT_EQ(run.work.runs, c.runs) << c.name;
    EXPECT_EQ(run.reporter.reported, c.reported) << c.name;
    EXPECT_EQ(run.dotnetSetup.restartsTold, c.restartsTold) << c.name;
  }
  // A machine that has the framework never reaches the setup.
  AppRun run;
  EXPECT_EQ(run.RunApp(L"/IAgreeToTheEULA"), 0);
  EXPECT_EQ(run.dotnetSetup.installs, 0);
}

TEST_F(ApplicationTest, AFailingStageStopsTheRunAndBecomesTheExitCode) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each one spoils a
    // single answer of the checks it is given.
    void (*arrange)(ScriptedChecks&);
    ResultCode expected;
    std::vector<std::string> asked;  // in order; the last one failed
  };
  const Case cases[] = {
      {"DLL redirection", [](ScriptedChecks& c) { c.redirected = true; }, kDllRedirection, {"redirection"}},
      // A refused signature has no signer worth logging.
      {"signature", [](ScriptedChecks& c) { c.signature = kNoSignature; }, kNoSignature,
       {"redirection", "signature"}},
      {"administrator", [](ScriptedChecks& c) { c.administrator = false; }, kNotAdministrator,
       {"redirection", "signature", "signer details", "administrator required", "administrator"}},
      {".NET", [](ScriptedChecks& c) { c.dotNet = false; }, kDotNetMissing,
       {"redirection", "signature", "signer details", "administrator required", "administrator", ".NET"}},
      {"MSI engine", [](ScriptedChecks& c) { c.msi = false; }, kMsiEngineTooOld,
       {"redirection", "signature", "signer details", "administrator required", "administrator", ".NET",
        "MSI engine"}},
      {"disk space", [](ScriptedChecks& c) { c.disk = false; }, kMediumFull,
       {"redirection", "signature", "signer details", "administrator required", "administrator", ".NET",
        "MSI engine", "disk space"}},
  };
  for (const Case& c : cases) {
    AppRun run;
    c.arrange(run.checks);
    EXPECT_EQ(run.RunApp(L"/IAgreeToTheEULA"), c.expected) << c.name;
    EXPECT_EQ(run.checks.asked, c.asked) << c.name;
    EXPECT_EQ(run.work.runs, 0) << c.name;
    EXPECT_EQ(run.reporter.reported, std::vector<ResultCode>{c.expected}) << c.name;
    // The run is silent because of /IAgreeToTheEULA; a run without arguments is reported as not
    // silent.
    EXPECT_TRUE(run.reporter.last.silent) << c.name;
    // Facts that a check fills in must travel on to the report, here the framework's name and
    // below it the drive.
    if (c.expected == kDotNetMissing) {
      EXPECT_EQ(run.reporter.last.dotNetName, L".NET Framework 4.7.2");
    }
    if (c.expected == kMediumFull) {
      EXPECT_EQ(run.reporter.last.diskDrive, L"C:");
    }
  }
}

TEST_F(ApplicationTest, AdministratorRightsAreNotAskedWhenTheBuildDoesNotNeedThem) {
  checks.adminRequired = false;
  // Would stop the run if it were asked, so the exit code 0 already depends on the question being
  // skipped.
  checks.administrator = false;
  EXPECT_EQ(RunApp(L""), 0);
  // The count compares whole strings, so the entry "administrator required" does not add to it.
  EXPECT_EQ(std::count(checks.asked.begin(), checks.asked.end(), "administrator"), 0);
  EXPECT_EQ(work.runs, 1);
}

TEST_F(ApplicationTest, TheWorkerResolvesSettingsOfItsOwnThatTheGuiThreadNeverSees) {
  // The worker may change its settings (a prompt names another folder);
  // the GUI thread's, which the report reads, stay as it resolved them.
  work.duringRun = [](cmdline::RunSettings& settings, WorkerContext&) {
    settings.m_bSilent = false;
    settings.m_strTempFolder = L"D:\\elsewhere";
  };
  // The failure is there to force a report, whose silent flag then shows that the worker's change
  // did not reach the GUI thread's settings.
  work.result = kFail;
  EXPECT_EQ(RunApp(L"/IAgreeToTheEULA temp C:\\t /keep"), kFail);
  EXPECT_TRUE(work.received.m_bSilent);
  EXPECT_FALSE(work.received.m_bRemoveFolder);
  EXPECT_EQ(work.received.m_strTempFolder, L"C:\\t");
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{kFail});
  EXPECT_TRUE(reporter.last.silent);
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ApplicationTest, TheWorkersFailureIsTheExitCodeAndIsReported) {
  work.result = kFail;
  // A payload code is set as well, to show that the worker's own failure takes precedence over it.
  work.payloadExitCode = 3;
  EXPECT_EQ(RunApp(L""), kFail);
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{kFail});
}

TEST_F(ApplicationTest, ANegativePayloadCodeIsPassedOnAndReportedWithCodeZero) {
  work.payloadExitCode = -1;
  EXPECT_EQ(RunApp(L""), -1);
  // The stages themselves succeeded, hence code 0; the reason for the report is the negative
  // payload code, which travels in the facts. The positive 1603 in the first test brings no
  // report.
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{0});
  EXPECT_EQ(reporter.last.payloadExitCode, -1);
  EXPECT_FALSE(reporter.last.silent);
}

TEST_F(ApplicationTest, HelpOpensTheHelpPageWithoutAReportOrAStartedLine) {
  EXPECT_EQ(RunApp(L"-? log run.log"), 0);
  EXPECT_EQ(shell.opened, std::vector<std::wstring>{L"https://help.test/Installer/Help"});
  EXPECT_TRUE(reporter.reported.empty());
  EXPECT_EQ(LogFile().find("Started"), std::string::npos);
  // Also proves that the log was written, without which the missing Started line would mean
  // nothing.
  EXPECT_NE(LogFile().find("Ended"), std::string::npos);
  EXPECT_EQ(work.runs, 0);
}

TEST_F(ApplicationTest, HelpOpensNothingWhenTheBuildHasNoHelpPage) {
  strings.entries[IDS_HELP_PAGE] = L"";
  EXPECT_EQ(RunApp(L"-?"), 0);
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_TRUE(reporter.reported.empty());
}

TEST_F(ApplicationTest, AMalformedCommandLineSkipsEveryCheck) {
  checks.signature = kNoSignature;  // would fail if it ran
  EXPECT_EQ(RunApp(L"/log x.txt"), kInvalidParameter);
  EXPECT_EQ(reporter.reported, std::vector<ResultCode>{kInvalidParameter});
  // The report quotes the arguments alone, without the program path that RunApp put before them.
  EXPECT_EQ(reporter.last.rawCommandLine, L"/log x.txt");
}

TEST_F(ApplicationTest, WhenTheHandOverCannotBeMadeTheRunFailsInsteadOfWaiting) {
  struct Case {
    const char* name;
    // Number of events that can be created before one fails: 0 fails the first, 1 the second, and
    // -1 leaves events working so that only the thread fails.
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
    AppRun run;
    run.threading.eventsBeforeFailure = c.eventsBeforeFailure;
    run.threading.eventFailure = kNotEnoughMemory;
    run.threading.threadFailure = c.threadFailure;
    EXPECT_EQ(run.RunApp(L"/IAgreeToTheEULA"), outOfResources) << c.name;
    EXPECT_EQ(run.reporter.reported, std::vector<ResultCode>{outOfResources}) << c.name;
    EXPECT_EQ(run.work.runs, 0) << c.name;
  }
}

TEST_F(ApplicationTest, TheSplashIsShownOnlyInInteractiveRuns) {
  AppRun interactive;
  interactive.RunApp(L"");
  EXPECT_EQ(*interactive.ui.calls, (std::vector<std::string>{"create", "show", "end", "destroy"}));
  AppRun unattended;
  unattended.RunApp(L"/IAgreeToTheEULA");
  // The splash is still created, ended and destroyed in a silent run; only the showing is left
  // out.
  EXPECT_EQ(*unattended.ui.calls, (std::vector<std::string>{"create", "end", "destroy"}));
}

TEST_F(ApplicationTest, ThePayloadsWindowEndsTheSplashOnce) {
  // Signals from inside the work, just before it returns. The expected calls are the same as for
  // an interactive run that never signals, so a second "end" would show up as a difference.
  work.duringRun = [](cmdline::RunSettings&, WorkerContext& context) { context.m_hPayloadShown->Set(); };
  EXPECT_EQ(RunApp(L""), 0);
  // Shown and done may arrive together; "shown" wins the wait, ends the
  // splash and forgets it, so "done" finds nothing left to end.
  EXPECT_EQ(*ui.calls, (std::vector<std::string>{"create", "show", "end", "destroy"}));
}

}  // namespace
}  // namespace varnox::app
