// The installer's windows as a user meets them, driven under Wine: the
// message dialog in error and question mode with its link line, the About
// box, the splash screen, the temporary-folder prompt, and a silent run that
// shows nothing. Each window's screenshot is left in the screenshot folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/e2e/gui_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kMessageText = 1000;
constexpr int kLinkLine = 1001;
constexpr int kTitleLine = 1003;
constexpr int kTempFolderEdit = 1005;
constexpr int kVersionLine = 1001;
constexpr int kNoticeLine = 1002;
constexpr int kSplashPicture = 1006;
constexpr int kSplashProgress = 1007;
constexpr int kBanner = 1008;
constexpr unsigned kCloseCommand = 0xF060;  // SC_CLOSE: the close box

// Only .NET Framework 3.5 SP 1 will do: the session's machine has 4.8 alone.
const std::vector<std::string> kNeedsDotNet35 = {
    "--dotnet", "3.5=1",       "--dotnet", "4.0-full=-1", "--dotnet", "4.5-client=-1",
    "--dotnet", "4.5-full=-1", "--dotnet", "4.6-full=-1", "--dotnet", "4.7.2-full=-1"};
constexpr char kDotNet35Text[] =
    "Quelby requires .NET 3.5 SP 1. Please download from the Microsoft Download Center and retry.";
constexpr char kDotNet3Page[] = "https://dotnet.microsoft.com/download/dotnet-framework/net35-sp1";

class GuiE2eTest : public GuiTest {};

std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

TEST_F(GuiE2eTest, AFailureShowsItsMessageWithTheDownloadLinkAndOnlyCancel) {
  Pack(kNeedsDotNet35);
  Start("");
  const std::string dialog = WaitForWindow("Quelby");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(kTitleLine).text, "Error");
  EXPECT_EQ(contents.Of(kMessageText).text, kDotNet35Text);
  EXPECT_EQ(contents.Of(kLinkLine).text, kDotNet3Page);
  EXPECT_FALSE(contents.Of(kOkButton).visible) << "error mode hides OK";
  EXPECT_TRUE(contents.Of(kCancelButton).visible);
  EXPECT_EQ(contents.Of(kCancelButton).text, "Cancel");
  EXPECT_GT(Pixels(dialog, kLinkLine, kLinkBlue), 0) << "the link line is blue";
  // The stub's own banner, decoded from its stored form: its light ground
  // and the mark's navy.
  EXPECT_GT(Pixels(dialog, kBanner, "F5F5F5"), 30000) << "the banner is shown";
  EXPECT_GT(Pixels(dialog, kBanner, "18305C"), 2000) << "the banner is shown";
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
    const std::string dialog = WaitForWindow("Quelby");
    ASSERT_FALSE(dialog.empty()) << c.name;
    EXPECT_EQ(Describe(dialog).Of(kLinkLine).text, c.target) << c.name;
    // The click has been handled, the link opened or not, once Click returns.
    Click(dialog, kLinkLine);
    if (c.opens) {
      EXPECT_TRUE(WaitFor([&] { return fs::exists(opened); }, std::chrono::seconds(10)))
          << c.name << ": the link's target did not run";
    }
    EXPECT_EQ(Pixels(dialog, kLinkLine, kLinkPurple) > 0, c.opens) << c.name;
    EXPECT_EQ(Pixels(dialog, kLinkLine, kLinkBlue) > 0, !c.opens) << c.name;
    Click(dialog, kCancelButton);
    const RunResult run = Finish();
    EXPECT_EQ(run.exitCode, 0x80110409u) << c.name << run.runnerOutput;
    fs::remove(opened);
  }
}

TEST_F(GuiE2eTest, TheAboutBoxNamesTheProductAndTheInstallersVersion) {
  Pack(kNeedsDotNet35);
  Start("");
  const std::string dialog = WaitForWindow("Quelby");
  ASSERT_FALSE(dialog.empty());
  ChooseLastSystemMenuItem(dialog);  // "&About Quelby...", added at the end
  const std::string about = WaitForWindow("About Quelby");
  ASSERT_FALSE(about.empty());
  const WindowContents contents = Describe(about);
  EXPECT_EQ(contents.Of(kVersionLine).text, "Quelby Version " + ExpectedVersion());
  EXPECT_NE(contents.Of(kNoticeLine).text.find("Varnox"), std::string::npos);
  Screenshot(about, "about-box");
  Click(about, kOkButton);
  EXPECT_TRUE(WaitUntilGone(about));
  // The message is still there to be answered.
  EXPECT_EQ(Describe(dialog).Of(kTitleLine).text, "Error");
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
  const std::string dialog = WaitForWindow("R&D Tools");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(kLinkLine).text, kLink);
  EXPECT_NE(contents.Of(kMessageText).text.find("R&D Tools requires"), std::string::npos);
  for (const int id : {kTitleLine, kMessageText, kLinkLine}) {
    EXPECT_TRUE(contents.Of(id).style & kNoPrefix) << "control " << id;
  }
  EXPECT_GT(Pixels(dialog, kLinkLine, kLinkBlue), 0) << "the flag leaves the link a link";
  Screenshot(dialog, "ampersand-dialog");
  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("About R&D Tools");
  ASSERT_FALSE(about.empty());
  const WindowContents aboutContents = Describe(about);
  EXPECT_EQ(aboutContents.Of(kVersionLine).text, "R&D Tools Version " + ExpectedVersion());
  for (const int id : {kVersionLine, kNoticeLine}) EXPECT_TRUE(aboutContents.Of(id).style & kNoPrefix) << id;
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
    const std::string question = WaitForWindow("Quelby");
    ASSERT_FALSE(question.empty()) << c.answer;
    WindowContents contents = Describe(question);
    EXPECT_EQ(contents.Of(kTitleLine).text, "Verification of Quelby failed. Do you wish to continue?");
    EXPECT_NE(contents.Of(kMessageText).text.find("is not signed"), std::string::npos)
        << contents.Of(kMessageText).text;
    EXPECT_EQ(contents.Of(kOkButton).text, "Yes");
    EXPECT_EQ(contents.Of(kCancelButton).text, "No");
    EXPECT_TRUE(contents.Of(kOkButton).visible && contents.Of(kCancelButton).visible);
    if (c.answer == "No") Screenshot(question, "signature-question");
    Click(question, c.button);
    if (c.answer == "No") {
      ASSERT_TRUE(WaitUntilGone(question));
      const std::string error = WaitForWindow("Quelby");
      ASSERT_FALSE(error.empty());
      contents = Describe(error);
      EXPECT_EQ(contents.Of(kMessageText).text, "Failed to run Quelby error 0x800b0100.");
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
  Start("", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}, {"VXPAYLOAD_WINDOW", "3000"}});
  const std::string splash = WaitForWindow("");
  ASSERT_FALSE(splash.empty());
  const WindowContents contents = Describe(splash);
  ASSERT_EQ(contents.controls.size(), 2u);
  const Control picture = contents.Of(kSplashPicture);
  const Control bar = contents.Of(kSplashProgress);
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
  EXPECT_FALSE(WaitForWindow("vxpayload").empty());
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
    const std::string prompt = WaitForWindow("Quelby");
    ASSERT_FALSE(prompt.empty()) << c.name;
    const WindowContents contents = Describe(prompt);
    const Control edit = contents.Of(kTempFolderEdit);
    EXPECT_EQ(edit.text, WindowsPath(temp)) << c.name;
    ASSERT_TRUE(edit.selection.has_value()) << c.name;
    EXPECT_EQ(*edit.selection, std::make_pair(0, static_cast<int>(edit.text.size()))) << "all of it selected";
    EXPECT_EQ(OwnVisibleWindows(), std::vector<std::string>{"Quelby"}) << "the splash hides behind the prompt";
    if (c.enterUsable) {
      Screenshot(prompt, "temp-folder-prompt");
      Type(prompt, kTempFolderEdit, WindowsPath(usable));  // typing replaces the selection
      EXPECT_TRUE(WaitFor([&] { return Describe(prompt).Of(kTempFolderEdit).text == WindowsPath(usable); }))
          << Describe(prompt).Of(kTempFolderEdit).text;
      Click(prompt, kOkButton);
    } else {
      Click(prompt, kCancelButton);
      ASSERT_TRUE(WaitUntilGone(prompt));
      const std::string error = WaitForWindow("Quelby");
      ASSERT_FALSE(error.empty());
      EXPECT_EQ(Describe(error).Of(kMessageText).text,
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
  const std::string dialog = WaitForWindow("Quelby");
  ASSERT_FALSE(dialog.empty());
  EXPECT_GT(Pixels(dialog, kBanner, "CC2020"), 600 * 70) << "the author's banner fills the top";
  Screenshot(dialog, "branded-error-dialog");
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);

  Pack(pictures);
  const fs::path go = work / "go";
  Start("", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  const std::string splash = WaitForWindow("");
  ASSERT_FALSE(splash.empty());
  EXPECT_EQ(Pixels(splash, kSplashPicture, "20CC20"), 425 * 208) << "the author's splash, whole";
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);
}

TEST_F(GuiE2eTest, ASilentRunShowsNoWindowAtAll) {
  Pack();
  const fs::path go = work / "go";
  Start("/IAgreeToTheEULA", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  // A splash would be up before the payload starts: once it runs, none came.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record); })) << "the payload never started";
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

}  // namespace
}  // namespace varnox::e2e
