// The installer's windows as a user meets them, driven under Wine: the
// message dialog in error and question mode with its link line, the About
// box, the splash screen, the temporary-folder prompt, and a silent run that
// shows nothing; and whole runs that show the splash and the payload's
// windows. Each window's screenshot is left in the screenshot folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/gui_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr unsigned kCloseCommand = 0xF060;  // SC_CLOSE: the close box


// Each test packs an installer, starts it without waiting for its end, finds a window by its exact
// title, reads or clicks its controls by id, and collects the exit code with Finish. A dialog must
// be answered before Finish, since the run waits for that answer.
class GuiE2eTest : public GuiTest {};

// The first list is taken by value, so the shared kNeedsDotNet35 is not changed; the extra options
// land after it.
std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

TEST_F(GuiE2eTest, AFailureShowsItsMessageWithTheDownloadLinkAndOnlyCancel) {
  Pack(kNeedsDotNet35);
  Start("");
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_TITLE).text, "Error");
  EXPECT_EQ(contents.Of(IDC_MESSAGE_TEXT).text, kDotNet35Text);
  EXPECT_EQ(contents.Of(IDC_LINK).text, kDotNet3Page);
  EXPECT_FALSE(contents.Of(kOkButton).visible) << "error mode hides OK";
  EXPECT_TRUE(contents.Of(kCancelButton).visible);
  EXPECT_EQ(contents.Of(kCancelButton).text, "Cancel");
  EXPECT_GT(Pixels(dialog, IDC_LINK, kLinkBlue), 0) << "the link line is blue";
  // The stub's own banner, decoded from its stored form: its light ground
  // and the mark's navy.
  EXPECT_GT(Pixels(dialog, IDC_BANNER, "F5F5F5"), 30000) << "the banner is shown";
  EXPECT_GT(Pixels(dialog, IDC_BANNER, "18305C"), 2000) << "the banner is shown";
  Screenshot(dialog, "error-dialog");

  SysCommand(dialog, kCloseCommand);
  const RunResult run = Finish();
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x80110409");
  EXPECT_NE(Log().find(std::string(kDotNet35Text) + "\r\n"), std::string::npos) << Log();
}

TEST_F(GuiE2eTest, TheLinkOpensItsTargetAndTurnsPurpleOrOnlyBeeps) {
  // A target the shell can open (a program that leaves a record when it
  // runs: the payload itself never starts here) and one it cannot.
  fs::copy_file(Win64Dir() / "vxpayload.exe", work / "opened.exe");
  const fs::path& opened = record;
  struct Case {
    std::string name;
    std::string target;
    bool opens;
  } cases[] = {
      {"openable", WindowsPath(work / "opened.exe"), true},
      {"missing", WindowsPath(work / "no such folder" / "nothing.txt"), false},
  };
  for (const Case& c : cases) {
    Pack(With(kNeedsDotNet35, {"--dotnet-link", "3=" + c.target}));
    Start("");
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty()) << c.name;
    EXPECT_EQ(Describe(dialog).Of(IDC_LINK).text, c.target) << c.name;
    // The click has been handled, the link opened or not, once Click returns.
    Click(dialog, IDC_LINK);
    if (c.opens) {
      EXPECT_TRUE(WaitFor([&] { return fs::exists(opened); })) << c.name << ": the link's target did not run";
    }
    EXPECT_EQ(Pixels(dialog, IDC_LINK, kLinkPurple) > 0, c.opens) << c.name;
    EXPECT_EQ(Pixels(dialog, IDC_LINK, kLinkBlue) > 0, !c.opens) << c.name;
    Click(dialog, kCancelButton);
    const RunResult run = Finish();
    EXPECT_EQ(run.exitCode, 0x80110409u) << c.name << run.runnerOutput;
    fs::remove(opened);
  }
}

TEST_F(GuiE2eTest, TheAboutBoxNamesTheProductAndTheInstallersVersion) {
  Pack(kNeedsDotNet35);
  Start("");
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  ChooseLastSystemMenuItem(dialog);  // "&About Quelby...", added at the end
  const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  const WindowContents contents = Describe(about);
  EXPECT_EQ(contents.Of(IDC_VERSION_LINE).text, "Quelby Version " + ExpectedVersion());
  EXPECT_NE(contents.Of(IDC_NOTICE_LINE).text.find("Varnox"), std::string::npos);
  Screenshot(about, "about-box");
  Click(about, kOkButton);
  EXPECT_TRUE(WaitUntilGone(about));
  // The message is still there to be answered.
  EXPECT_EQ(Describe(dialog).Of(IDC_TITLE).text, "Error");
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);
}

// '&' is text wherever the installer shows a text, never a mnemonic prefix
// that hides it: in a product's name, a download link, the About box.
TEST_F(GuiE2eTest, AnAmpersandIsShownAsWritten) {
  constexpr unsigned long kNoPrefix = 0x80;  // SS_NOPREFIX
  constexpr char kLink[] = "https://downloads.example/get?a=1&b=2";
  Pack(With(kNeedsDotNet35, {"--product-name", "R&D Tools", "--dotnet-link", std::string("3=") + kLink}));
  Start("");
  const std::string dialog = WaitForWindow("R&D Tools", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_LINK).text, kLink);
  EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).text.find("R&D Tools requires"), std::string::npos);
  for (const int id : {IDC_TITLE, IDC_MESSAGE_TEXT, IDC_LINK}) {
    EXPECT_TRUE(contents.Of(id).style & kNoPrefix) << "control " << id;
  }
  EXPECT_GT(Pixels(dialog, IDC_LINK, kLinkBlue), 0) << "the flag leaves the link a link";
  Screenshot(dialog, "ampersand-dialog");
  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("About R&D Tools", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  const WindowContents aboutContents = Describe(about);
  EXPECT_EQ(aboutContents.Of(IDC_VERSION_LINE).text, "R&D Tools Version " + ExpectedVersion());
  for (const int id : {IDC_VERSION_LINE, IDC_NOTICE_LINE}) EXPECT_TRUE(aboutContents.Of(id).style & kNoPrefix) << id;
  Click(about, kOkButton);
  EXPECT_TRUE(WaitUntilGone(about));
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);
}

TEST_F(GuiE2eTest, AnUnsignedInstallerAsksAndGoesOnOnlyOnYes) {
  PackUnsigned();
  struct Case {
    std::string answer;
    int button;
    std::uint32_t exitCode;
  } cases[] = {{"No", kCancelButton, 0x800B0100}, {"Yes", kOkButton, 3}};
  for (const Case& c : cases) {
    fs::remove(record);
    Start("", {{"VXPAYLOAD_EXIT", "3"}});
    const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(question.empty()) << c.answer;
    WindowContents contents = Describe(question);
    EXPECT_EQ(contents.Of(IDC_TITLE).text, "Verification of Quelby failed. Do you wish to continue?");
    EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).text.find("is not signed"), std::string::npos)
        << contents.Of(IDC_MESSAGE_TEXT).text;
    EXPECT_EQ(contents.Of(kOkButton).text, "Yes");
    EXPECT_EQ(contents.Of(kCancelButton).text, "No");
    EXPECT_TRUE(contents.Of(kOkButton).visible && contents.Of(kCancelButton).visible);
    if (c.answer == "No") Screenshot(question, "signature-question");
    Click(question, c.button);
    if (c.answer == "No") {
      ASSERT_TRUE(WaitUntilGone(question));
      const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(error.empty());
      contents = Describe(error);
      EXPECT_EQ(contents.Of(IDC_MESSAGE_TEXT).text, "Failed to run Quelby error 0x800b0100.");
      Click(error, kCancelButton);
    }
    const RunResult run = Finish();
    ASSERT_TRUE(run.exitCode.has_value()) << c.answer << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(c.exitCode)) << c.answer;
    EXPECT_EQ(fs::exists(record), c.answer == "Yes") << c.answer << ": whether the payload ran";
  }
}

TEST_F(GuiE2eTest, TheSplashHasItsPicturesSizeAndGoesWhenThePayloadsWindowIsUp) {
  Pack();
  const fs::path go = work / "go";
  const fs::path close = work / "close";
  Start("", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}, {"VXPAYLOAD_WINDOW", WindowsPath(close)}});
  const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
  ASSERT_FALSE(splash.empty());
  const WindowContents contents = Describe(splash);
  ASSERT_EQ(contents.controls.size(), 2u);
  const Control picture = contents.Of(IDC_SPLASH_PICTURE);
  const Control bar = contents.Of(IDC_SPLASH_PROGRESS);
  EXPECT_EQ(picture.clientWidth, 425);
  EXPECT_EQ(picture.clientHeight, 208);
  EXPECT_EQ(contents.clientWidth, picture.outerWidth) << "the window is as wide as the picture";
  // The bar lies in a strip of its own under the picture, never over it.
  EXPECT_TRUE(bar.visible);
  EXPECT_GE(bar.place.top, picture.place.bottom);
  EXPECT_TRUE(contents.window.Contains(bar.place));
  EXPECT_GT(contents.clientHeight, picture.outerHeight + bar.place.height()) << "the strip holds the bar";
  Screenshot(splash, "splash");
  MakeFile(go, "");
  EXPECT_TRUE(WaitUntilGone(splash)) << "the splash stays over the payload's window";
  EXPECT_FALSE(WaitForWindow("vxpayload", 0).empty());
  MakeFile(close, "");
  EXPECT_EQ(Finish().exitCode, 0u);
}

TEST_F(GuiE2eTest, TheTempFolderPromptOffersTheFolderSelectedAndTakesAnother) {
  Pack();
  const fs::path usable = work / "usable";
  fs::create_directories(usable);
  struct Case {
    std::string name;
    bool enterUsable;
  } cases[] = {{"another folder", true}, {"cancel", false}};
  for (const Case& c : cases) {
    temp = work / "missing" / "deeper";  // two levels missing: the probe cannot make it
    Start("/dontrun /keep");
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty()) << c.name;
    const WindowContents contents = Describe(prompt);
    const Control edit = contents.Of(IDC_TEMP_FOLDER);
    EXPECT_EQ(edit.text, WindowsPath(temp)) << c.name;
    ASSERT_TRUE(edit.selection.has_value()) << c.name;
    EXPECT_EQ(*edit.selection, std::make_pair(0, static_cast<int>(edit.text.size()))) << "all of it selected";
    // The splash may have come up before the prompt: it goes when it sees
    // the prompt.
    std::vector<std::string> own;
    EXPECT_TRUE(WaitFor([&] { return (own = OwnVisibleWindows()) == std::vector<std::string>{"Quelby"}; }))
        << "the splash hides behind the prompt: " << own.size() << " windows";
    if (c.enterUsable) {
      Screenshot(prompt, "temp-folder-prompt");
      Type(prompt, IDC_TEMP_FOLDER, WindowsPath(usable));  // typing replaces the selection
      EXPECT_TRUE(WaitFor([&] { return Describe(prompt).Of(IDC_TEMP_FOLDER).text == WindowsPath(usable); }))
          << Describe(prompt).Of(IDC_TEMP_FOLDER).text;
      Click(prompt, kOkButton);
    } else {
      Click(prompt, kCancelButton);
      ASSERT_TRUE(WaitUntilGone(prompt));
      const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(error.empty());
      EXPECT_EQ(Describe(error).Of(IDC_MESSAGE_TEXT).text,
                "Contact Technical Support. Incorrect Quelby build. (Try setting the temp folder from the command "
                "line.)");
      Click(error, kCancelButton);
    }
    const RunResult run = Finish();
    ASSERT_TRUE(run.exitCode.has_value()) << c.name << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), c.enterUsable ? "0x00000000" : "0x80004005") << c.name;
    // The run goes on from the folder entered, or extracts nothing.
    EXPECT_EQ(EntriesIn(usable), c.enterUsable ? 1u : 0u) << c.name;
    fs::remove_all(usable);
    fs::create_directories(usable);
  }
}

TEST_F(GuiE2eTest, AnAuthorsOwnPicturesAreTheOnesShown) {
  // Plain colours, so the screen shows whose picture it is.
  const fs::path banner = work / "banner.bmp";
  const fs::path splashPicture = work / "splash.bmp";
  const fs::path icon = work / "icon.ico";
  const fs::path convert = HostTool("convert");
  for (const auto& [picture, arguments] : std::vector<std::pair<fs::path, std::vector<std::string>>>{
           {banner, {"-size", "634x78", "xc:#CC2020", "-type", "TrueColor", "BMP3:" + banner.string()}},
           {splashPicture, {"-size", "425x208", "xc:#20CC20", "-type", "TrueColor", "BMP3:" + splashPicture.string()}},
           {icon, {"-size", "48x48", "xc:#E07000", "(", "+clone", "-resize", "32x32", ")", "(", "+clone", "-resize",
                   "16x16", ")", icon.string()}}}) {
    const ProgramOutput made = RunHostProgram(convert, arguments);
    ASSERT_EQ(made.status, 0) << picture << ": " << made.output;
  }
  const std::vector<std::string> pictures = {"--banner", banner.string(), "--splash", splashPicture.string(),
                                             "--icon",   icon.string()};

  Pack(With(kNeedsDotNet35, pictures));
  const ProgramOutput icons = RunWindowsProgram(Win64Dir() / "vxres.exe", {"icon", WindowsPath(installer)});
  EXPECT_NE(icons.output.find("16 16x16 E07000\n32 32x32 E07000\n48 48x48 E07000\n"), std::string::npos)
      << icons.output;
  Start("");
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  EXPECT_GT(Pixels(dialog, IDC_BANNER, "CC2020"), 600 * 70) << "the author's banner fills the top";
  Screenshot(dialog, "branded-error-dialog");
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);

  Pack(pictures);
  const fs::path go = work / "go";
  Start("", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
  ASSERT_FALSE(splash.empty());
  EXPECT_EQ(Pixels(splash, IDC_SPLASH_PICTURE, "20CC20"), 425 * 208) << "the author's splash, whole";
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);
}

TEST_F(GuiE2eTest, ASilentRunShowsNoWindowAtAll) {
  Pack();
  const fs::path go = work / "go";
  Start("/IAgreeToTheEULA", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record); })) << "the payload never started";
  // Every run makes the splash, and a run with windows shows it before it
  // goes on: once past that point, a silent one has shown nothing.
  EXPECT_EQ(VisibleOnceMade("", IDC_SPLASH_PROGRESS), std::optional<bool>(false)) << "a splash";
  EXPECT_EQ(OwnVisibleWindows(), std::vector<std::string>{}) << "no splash";
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);

  // A failure in a silent run is only logged: the run ends by itself.
  Pack(kNeedsDotNet35);
  const RunResult failed = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(failed.exitCode.has_value()) << "a window waited for an answer: " << failed.runnerOutput;
  EXPECT_EQ(Hex(*failed.exitCode), "0x80110409");
  EXPECT_NE(Log().find(std::string(kDotNet35Text) + "\r\n"), std::string::npos) << Log();
}

// Whole runs whose windows share the screen (the splash, the payload's):
// among the GUI tests, one at a time, so that none lies over a window that
// another test photographs.
using RunTest = InstallerTest;

// The titles, for a failure's message.
std::string Listed(const std::vector<std::string>& titles) {
  std::string listed;
  for (const std::string& title : titles) listed += " \"" + title + "\"";
  return listed.empty() ? " none" : listed;
}

TEST_F(RunTest, TheSplashShowsUntilThePayloadsWindowIsUp) {
  Pack();
  const fs::path go = work / "go";
  const fs::path close = work / "close";
  auto running = std::async(std::launch::async, [&] {
    return Run("extra", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}, {"VXPAYLOAD_WINDOW", WindowsPath(close)}});
  });
  ASSERT_TRUE(PayloadStarted(running));
  // The payload runs but has no window yet: the splash (no caption) is up,
  // or comes up (the payload may start before the installer's window
  // thread shows it), and stays while the payload waits.
  std::vector<std::string> windows;
  EXPECT_TRUE(WaitFor([&] { return (windows = VisibleWindows()) == std::vector<std::string>{""}; }))
      << "no splash while the payload has no window; windows:" << Listed(windows);
  EXPECT_EQ(VisibleWindows(), std::vector<std::string>{""}) << "the splash went before the payload's window came";
  MakeFile(go, "");
  EXPECT_TRUE(WaitFor([&] { return (windows = VisibleWindows()) == std::vector<std::string>{"vxpayload"}; }))
      << "the splash is gone once the payload's window is up; windows:" << Listed(windows);
  MakeFile(close, "");
  const RunResult run = running.get();
  EXPECT_EQ(run.exitCode, 0u) << run.runnerOutput;
}

// The one bound on time among the tests: how long the splash stays over the
// payload's window is what a user sees. Both ends are seen by the driver on
// the Windows side, on its own clock, so a slow machine delays the run but
// not the measure; the driver's own delays in seeing the splash go count
// against it, so every one of several runs must be within it.
constexpr long kLongestHandoverMicroseconds = 250'000;
constexpr long kLongestUnansweredMicroseconds = 250'000;
constexpr int kHandoverRuns = 5;

TEST_F(RunTest, TheSplashGoesWithinAQuarterSecondOfThePayloadsWindowAndAnswersMeanwhile) {
  Pack();
  const fs::path go = work / "go";
  const fs::path close = work / "close";
  for (int run = 1; run <= kHandoverRuns; ++run) {
    for (const fs::path& left : {go, close, record, pidFile}) fs::remove(left);
    auto running = std::async(std::launch::async, [&] {
      return Run("extra", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}, {"VXPAYLOAD_WINDOW", WindowsPath(close)}});
    });
    ASSERT_TRUE(PayloadStarted(running));
    // The driver makes |go| itself once it watches the splash, so it sees
    // the payload's window come.
    const ProgramOutput watched =
        RunWindowsProgram(Win64Dir() / "vxgui.exe",
                          {"handover", Pid(), WindowsPath(go), std::to_string(kRunSeconds * 1000)}, kRunSeconds + 30);
    MakeFile(close, "");
    const RunResult ended = running.get();
    EXPECT_EQ(ended.exitCode, 0u) << ended.runnerOutput;
    ASSERT_EQ(watched.status, 0) << "run " << run << ": " << watched.output << "Log:\n" << Log();
    long handover = -1;
    long unanswered = -1;
    std::istringstream lines(watched.output);
    for (std::string name; lines >> name;) {
      if (name == "shown-to-gone-us") lines >> handover;
      if (name == "unanswered-us") lines >> unanswered;
    }
    ASSERT_GE(handover, 0) << watched.output;
    ASSERT_GE(unanswered, 0) << watched.output;
    std::printf("run %d: the splash gone %ld us after the payload's window, longest without an answer %ld us\n", run,
                handover, unanswered);
    EXPECT_LE(handover, kLongestHandoverMicroseconds) << "run " << run << ": the splash stays over the payload's window";
    EXPECT_LE(unanswered, kLongestUnansweredMicroseconds) << "run " << run << ": the splash stopped answering";
  }
}

TEST_F(RunTest, AWindowOfAnotherProcessDoesNotEndTheSplash) {
  Pack();
  const fs::path close = work / "close";
  auto running = std::async(std::launch::async,
                            [&] { return Run("extra", {{"VXPAYLOAD_CHILD_WINDOW", WindowsPath(close)}}); });
  // The payload's child shows a window until it is told to close it; the
  // payload itself none.
  std::vector<std::string> windows;
  const auto splashAndChildWindow = [&] {
    windows = VisibleWindows();
    std::sort(windows.begin(), windows.end());
    return windows == std::vector<std::string>{"", "vxpayload"};
  };
  ASSERT_TRUE(WaitFor(splashAndChildWindow)) << "never the splash beside the child's window; windows:"
                                             << Listed(windows);
  // All that time, many of the installer's 100 ms looks for the payload's
  // window later, the splash stays: looked at again and again for a second
  // and more.
  int looks = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(splashAndChildWindow()) << "after " << looks << " looks; windows:" << Listed(windows);
  } while (++looks < 10);
  MakeFile(close, "");
  const RunResult run = running.get();
  EXPECT_EQ(run.exitCode, 0u) << run.runnerOutput;
}

TEST_F(RunTest, TheSamplePayloadRunsAndReturnsItsExitCode) {
  fs::remove_all(payload);
  fs::copy(fs::path(SourceDir()) / "samples" / "payload" / "files", payload, fs::copy_options::recursive);
  fs::copy_file(Win64Dir() / "QuelbySetup.exe", payload / "QuelbySetup.exe");
  const ProgramOutput packed =
      RunHostProgram(HostPacker(), NamedBuild({"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o",
                                               (work / "unsigned.exe").string(), "--payload", payload.string()}));
  ASSERT_EQ(packed.status, 0) << packed.output;
  SignInstaller(work / "unsigned.exe", installer);
  const RunResult run = Run("/IAgreeToTheEULA /exitcode 3 /autofinish");
  ASSERT_EQ(run.exitCode, 3u) << run.runnerOutput;
  EXPECT_NE(Log().find("RunProgram returned 3\r\n"), std::string::npos) << Log();
  EXPECT_EQ(EntriesIn(temp), 0u);
}

}  // namespace
}  // namespace varnox::e2e
