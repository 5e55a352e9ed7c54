// The installer's windows for someone without a mouse, with a screen
// reader, or with a high-contrast colour scheme: each window driven by keys
// alone, what the accessibility interfaces tell about every control, every
// window drawn in the system's colours, and the banner across its whole
// dialog. Screenshots in high contrast are left in the screenshot folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/screen_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// The same two ids serve every dialog these tests answer: in the unsigned installer's question Yes
// carries 1 and No carries 2, so kOkButton there means Yes.
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr unsigned kTab = 9, kEnter = 13, kEscape = 27, kSpace = 32;

// ROLE_SYSTEM_… and STATE_SYSTEM_… as oleacc.h numbers them.
constexpr char kRoleDialog[] = "18";
// Roles are decimal text because Accessible returns its answers as strings, and the tests compare
// them as strings.
constexpr char kRoleLink[] = "30";
constexpr char kRoleGraphic[] = "40";
constexpr char kRoleStaticText[] = "41";
constexpr char kRoleProgressBar[] = "48";
// A number, unlike the roles, because a state is a set of bits: the test masks out this one and
// lets the others be what they are.
constexpr long kStateLinked = 0x400000;


// Takes its first list by value, so a shared constant such as kNeedsDotNet35 stays as it was; the
// additions follow the options already there.
std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Builds the form FocusedControl answers in: the control's id, a space and its window class, so 2
// and Button give "2 Button".
std::string Focused(const std::string& id, const std::string& className) { return id + " " + className; }

class AccessE2eTest : public ScreenTest {
 protected:
  // Waits until the control of |id| has the focus.
  bool FocusReaches(const std::string& window, int id, const std::string& className) {
    // Polls, because the focus moves some time after a key is sent. A focus that never arrives
    // gives false rather than ending the test, so the caller can print where it is instead.
    return WaitFor([&] { return FocusedControl(window) == Focused(std::to_string(id), className); });
  }
};

// Runs the refusal for a missing .NET once for each key that may open the link. In both rounds the
// focus goes from Cancel to the link and, with a second Tab, back to Cancel, which proves the tab
// order closes on itself.
TEST_F(AccessE2eTest, TheMessageAndItsLinkWorkFromTheKeyboardAlone) {
  // A link target that leaves a record when the shell opens it.
  fs::copy_file(Win64Dir() / "vxpayload.exe", work / "opened.exe");
  // The shell that opens the link runs inside Wine, so the target has to be named by its Windows
  // path.
  const std::string target = WindowsPath(work / "opened.exe");
  struct Case {
    std::string name;
    unsigned key;  // what opens the link
  } cases[] = {{"enter", kEnter}, {"space", kSpace}};
  Pack(With(kNeedsDotNet35, {"--dotnet-link", "3=" + target}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The opened program writes this record. Left over from the Enter round, it would let the
    // Space round pass without the link being opened; in the first round there may be nothing to
    // remove, which is no error.
    fs::remove(record);
    Start("", On());
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(FocusedControl(dialog), "2 Button");
    Key(dialog, kTab);
    EXPECT_TRUE(FocusReaches(dialog, IDC_LINK, "Static")) << "Tab does not reach the link: " << FocusedControl(dialog);
    if (c.key == kEnter) Screenshot(dialog, "keyboard-link-focused");
    Key(dialog, c.key);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(record); })) << "the link's target did not run";
    // The record proves that the target ran, this colour that the window noticed it: the link is
    // repainted only once it counts as opened, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return Pixels(dialog, IDC_LINK, kLinkPurple) > 0; })) << "the link is not marked opened";
    Key(dialog, kTab);
    EXPECT_TRUE(FocusReaches(dialog, kCancelButton, "Button")) << FocusedControl(dialog);
    Key(dialog, kEscape);
    EXPECT_TRUE(WaitUntilGone(dialog)) << "Esc does not close the message";
    EXPECT_EQ(Finish().exitCode, 0x80110409u);
  }
}

// Three installers in turn, since each window belongs to a different outcome: an unsigned file
// asks, a missing .NET shows the message that leads to the About box, and an unusable temporary
// folder brings up the prompt.
TEST_F(AccessE2eTest, TheQuestionThePromptAndTheAboutBoxWorkFromTheKeyboardAlone) {
  // The question: No has the focus, Tab goes to Yes, Enter presses it.
  PackUnsigned();
  // The payload is told to end with 3. Seeing 3 as the installer's own exit code below therefore
  // proves that Yes let the payload run, which a plain 0 would not show.
  Start("", On({{"VXPAYLOAD_EXIT", "3"}}));
  const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(question.empty());
  EXPECT_EQ(FocusedControl(question), "2 Button");
  Key(question, kTab);
  EXPECT_TRUE(FocusReaches(question, kOkButton, "Button")) << FocusedControl(question);
  Key(question, kEnter);
  EXPECT_EQ(Finish().exitCode, 3u) << "Enter on Yes does not go on";

  // The About box from the system menu by keys, Esc closes it; Enter on the
  // message's Cancel ends the run.
  Pack(kNeedsDotNet35);
  Start("", On());
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  EXPECT_EQ(FocusedControl(about), "1 Button");
  Key(about, kEscape);
  EXPECT_TRUE(WaitUntilGone(about)) << "Esc does not close the About box";
  // The focus has to be back on Cancel before Enter is sent, as Enter is meant to press that
  // button and end the run.
  EXPECT_TRUE(FocusReaches(dialog, kCancelButton, "Button")) << FocusedControl(dialog);
  Key(dialog, kEnter);
  EXPECT_TRUE(WaitUntilGone(dialog));
  EXPECT_EQ(Finish().exitCode, 0x80110409u);

  // The prompt: typing replaces the folder, Enter accepts it.
  Pack();
  const fs::path usable = work / "usable";
  fs::create_directories(usable);
  // The fixture's folder is kept aside and put back at the end; the run in between gets a path
  // whose parent does not exist either, which is what makes the installer ask.
  const fs::path usableTemp = temp;
  temp = work / "missing" / "deeper";
  Start("/dontrun /keep", On());
  const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
  ASSERT_FALSE(prompt.empty());
  EXPECT_EQ(FocusedControl(prompt), std::to_string(IDC_TEMP_FOLDER) + " Edit");
  Type(prompt, IDC_TEMP_FOLDER, WindowsPath(usable));
  // Enter must not be sent before the whole path stands in the field, or the prompt could accept
  // part of it.
  EXPECT_TRUE(WaitFor([&] { return Describe(prompt).Of(IDC_TEMP_FOLDER).text == WindowsPath(usable); }));
  Key(prompt, kEnter);
  EXPECT_EQ(Finish().exitCode, 0u);
  // With /keep the workspace stays after the run, so exactly one entry shows that the typed folder
  // was used and not the missing one.
  EXPECT_EQ(EntriesIn(usable), 1u) << "Enter did not take the folder";
  temp = usableTemp;
}

// Reads the accessibility data of three windows: message, About box and splash. Accessible returns
// a map, and a property it lacks reads as an empty string through the brackets, so a missing one
// fails its comparison instead of throwing.
TEST_F(AccessE2eTest, AScreenReaderIsToldEachControlsNameRoleAndValue) {
  Pack(kNeedsDotNet35);
  Start("", On());
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  auto link = Accessible(dialog, IDC_LINK);
  EXPECT_EQ(link["name"], kDotNet3Page);
  EXPECT_EQ(link["role"], kRoleLink);
  EXPECT_EQ(link["value"], kDotNet3Page) << "the link's address";
  EXPECT_EQ(link["action"], "Jump");
  // The leading 0 keeps std::stol from throwing on an empty state and changes no other value:
  // "4194304" becomes "04194304", still decimal, which is 0x400000 and has the bit; an empty state
  // becomes "0" and fails the check.
  EXPECT_NE(std::stol("0" + link["state"]) & kStateLinked, 0) << link["state"];
  auto banner = Accessible(dialog, IDC_BANNER);
  EXPECT_EQ(banner["role"], kRoleGraphic);
  EXPECT_EQ(banner["name"], "") << "the banner is decoration";
  auto heading = Accessible(dialog, IDC_TITLE);
  EXPECT_EQ(heading["name"], "Error");
  EXPECT_EQ(heading["role"], kRoleStaticText);
  EXPECT_EQ(Accessible(dialog, IDC_MESSAGE_TEXT)["name"], kDotNet35Text);
  EXPECT_EQ(Accessible(dialog, kCancelButton)["name"], "Cancel");
  // Id 0 asks about the window itself instead of one of its controls.
  auto whole = Accessible(dialog, 0);
  EXPECT_EQ(whole["role"], kRoleDialog);
  EXPECT_EQ(whole["description"], std::string("Error\r\n") + kDotNet35Text) << "the message, read as it opens";

  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  EXPECT_EQ(Accessible(about, IDC_VERSION_LINE)["name"], "Quelby Version " + ExpectedVersion());
  EXPECT_EQ(Accessible(about, kOkButton)["name"], "OK");
  Key(about, kEscape);
  ASSERT_TRUE(WaitUntilGone(about));
  // A screen reader's "do it" opens the link, as a click would.
  EXPECT_TRUE(DoDefaultAction(dialog, IDC_LINK));
  // No record is written for this link, so the change to the opened colour is the evidence that
  // the action took effect.
  EXPECT_TRUE(WaitFor([&] { return Pixels(dialog, IDC_LINK, kLinkPurple) > 0; })) << "the default action did nothing";
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);

  // The splash: named for the product, its bar's value in per cent.
  Pack();
  const fs::path go = work / "go";
  // The payload waits until the file appears, which keeps the splash up while it is examined;
  // creating the file further down lets the run end.
  Start("", On({{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}}));
  const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
  ASSERT_FALSE(splash.empty());
  EXPECT_EQ(Accessible(splash, 0)["name"], "Quelby");
  auto bar = Accessible(splash, IDC_SPLASH_PROGRESS);
  EXPECT_EQ(bar["role"], kRoleProgressBar);
  EXPECT_EQ(bar["name"], "Quelby");
  // Only the per cent sign is checked, as the figure depends on how far the run has come. An empty
  // value has no last character to read, so a blank stands in for it and fails the comparison.
  EXPECT_EQ(bar["value"].empty() ? ' ' : bar["value"].back(), '%') << bar["value"];
  EXPECT_EQ(Accessible(splash, IDC_SPLASH_PICTURE)["role"], kRoleGraphic);
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);
}

// A high-contrast scheme: white text, a yellow link and a green
// highlight on black. Wine cannot switch the high-contrast flag on, but
// draws with these system colours.
constexpr char kHighContrastColours[] =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"
    "\"Window\"=\"0 0 0\"\n\"WindowText\"=\"255 255 255\"\n\"ButtonFace\"=\"0 0 0\"\n"
    "\"ButtonText\"=\"255 255 255\"\n\"ButtonShadow\"=\"128 128 128\"\n\"ButtonHilight\"=\"255 255 255\"\n"
    "\"Highlight\"=\"26 235 255\"\n\"HighlightText\"=\"0 0 0\"\n\"HotTrackingColor\"=\"255 255 0\"\n"
    "\"GrayText\"=\"63 242 63\"\n\"Menu\"=\"0 0 0\"\n\"MenuText\"=\"255 255 255\"\n";

// Takes every window through the scheme at 100 and 200 per cent scaling. The counts of more than
// 20 pixels ask for real strokes of text, not a stray dot that happens to match.
TEST_F(AccessE2eTest, EveryWindowDrawsWithTheSystemsHighContrastColours) {
  m_machine.ImportRegistry(kHighContrastColours);
  // The import comes first and the restart second, both before any installer starts, so that the
  // windows belong to a session begun with the new colours.
  m_machine.RestartServer();
  for (const unsigned dpi : {96u, 192u}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const std::string at = "-" + std::to_string(dpi) + "dpi";
    UseDpi(dpi);
    Pack(kNeedsDotNet35);
    Start("", On());
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty());
    Screenshot(dialog, "high-contrast-message" + at);
    for (const int id : {IDC_TITLE, IDC_MESSAGE_TEXT}) {
      EXPECT_GT(Pixels(dialog, id, "FFFFFF"), 20) << "control " << id << " is not in the system's text colour";
      // White pixels alone would also be found in black text on white. Text covers less than its
      // background, so more black than white shows which of the two is the ground.
      EXPECT_GT(Pixels(dialog, id, "000000"), Pixels(dialog, id, "FFFFFF")) << "control " << id << " on black";
    }
    EXPECT_GT(Pixels(dialog, IDC_LINK, "FFFF00"), 20) << "the link is not in the system's link colour";
    // Yellow might be drawn for part of the link only; not one pixel of the usual blue may remain.
    EXPECT_EQ(Pixels(dialog, IDC_LINK, kLinkBlue), 0);
    EXPECT_GT(Pixels(dialog, kCancelButton, "FFFFFF"), 20);

    ChooseLastSystemMenuItem(dialog);
    const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
    ASSERT_FALSE(about.empty());
    Screenshot(about, "high-contrast-about" + at);
    for (const int id : {IDC_VERSION_LINE, IDC_NOTICE_LINE, kOkButton}) {
      EXPECT_GT(Pixels(about, id, "FFFFFF"), 20) << "About control " << id;
    }
    Key(about, kEscape);
    ASSERT_TRUE(WaitUntilGone(about));
    Click(dialog, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80110409u);

    Pack();
    const fs::path usableTemp = temp;
    temp = work / "missing" / "deeper";
    Start("/dontrun", On());
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty());
    Screenshot(prompt, "high-contrast-temp-folder" + at);
    for (const int id : {IDC_TEMP_FOLDER_LABEL, IDC_TEMP_FOLDER_EXAMPLE, kOkButton}) {
      EXPECT_GT(Pixels(prompt, id, "FFFFFF"), 20) << "prompt control " << id;
    }
    // Esc at the prompt does not end the run at once: an error message follows, and only closing
    // that one gives the exit code.
    Key(prompt, kEscape);
    const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(error.empty());
    Key(error, kEscape);
    EXPECT_EQ(Finish().exitCode, 0x80004005u);
    // The splash run that follows, and the next scale, need a folder that can be used.
    temp = usableTemp;

    const fs::path go = work / "go";
    // The file made at 96 DPI is still there at 192. Without this the second payload would not
    // wait, and the splash could be gone before its screenshot.
    fs::remove(go);
    Start("", On({{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}}));
    const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
    ASSERT_FALSE(splash.empty());
    Screenshot(splash, "high-contrast-splash" + at);
    MakeFile(go, "");
    EXPECT_EQ(Finish().exitCode, 0u);
  }
}

// One installer holds all three languages and is packed once; scale and locale change only at run
// time, which makes six runs.
TEST_F(AccessE2eTest, TheBannerSpansItsDialogAtEveryScaleAndInEveryLanguage) {
  // An author's banner of one colour: any band of another beside it shows.
  const fs::path banner = work / "banner.bmp";
  const ProgramOutput made = RunHostProgram(
      HostTool("convert"), {"-size", "634x78", "xc:#20CC20", "-type", "TrueColor", "BMP3:" + banner.string()});
  ASSERT_EQ(made.status, 0) << made.output;
  // German runs longest, Arabic mirrors the dialog.
  const fs::path languages = SourceDir() / "res" / "languages";
  Pack(With(kNeedsDotNet35, {"--banner", banner.string(), "--language", "de=" + (languages / "de.json").string(),
                             "--language", "ar=" + (languages / "ar.json").string()}));
  for (const unsigned dpi : {96u, 192u}) {
    for (const std::string locale : {"", "de_DE.UTF-8", "ar_SA.UTF-8"}) {
      // Names both the trace and the screenshot: "de_DE.UTF-8" at 192 gives "banner-de-192dpi",
      // and the empty locale, the base language, gives "banner-en-96dpi" at 96.
      const std::string name = "banner-" + (locale.empty() ? std::string("en") : locale.substr(0, 2)) + "-" +
                               std::to_string(dpi) + "dpi";
      SCOPED_TRACE(name);
      UseDpi(dpi);
      // For the base language LC_ALL is not passed at all, rather than passed empty.
      Start("", On(locale.empty() ? std::map<std::string, std::string>{}
                                  : std::map<std::string, std::string>{{"LC_ALL", locale}}));
      const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(dialog.empty());
      const WindowContents contents = Describe(dialog);
      const Control shown = contents.Of(IDC_BANNER);
      // Compares the control's outer width with the inside of the dialog; the pixel count that
      // follows then covers what is drawn within the control. Either check alone would miss a gap
      // the other finds.
      EXPECT_EQ(shown.outerWidth, contents.clientWidth) << "the banner control is narrower than its dialog";
      // Its whole inside in the picture's colour: no band at either side.
      EXPECT_GE(Pixels(dialog, IDC_BANNER, "20CC20"), static_cast<long>(shown.clientWidth) * shown.clientHeight)
          << shown.clientWidth << " x " << shown.clientHeight;
      Screenshot(dialog, name);
      Key(dialog, kEscape);
      EXPECT_TRUE(WaitUntilGone(dialog));
      EXPECT_EQ(Finish().exitCode, 0x80110409u);
    }
  }
}

}  // namespace
}  // namespace varnox::e2e
