// Texts longer than the windows were laid out for, on a 1280 x 800 screen
// at 100, 200 and 500 %: a heading of many words or many lines, left to
// right and right to left, a message of thousands of characters, a label
// that would widen the prompt past the screen. Each window stays inside the
// work area with its buttons; the heading shows whole, every line of it, and
// what the screen cannot hold scrolls, reached with Tab. Screenshots of each
// are left in the screenshot folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "res/string_table.h"
#include "tests/e2e/screen_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// Packs installers with oversized texts, runs them at a chosen DPI and checks every window twice
// over: by the boxes, styles and texts that Describe reports, and by the ink found in a
// screenshot. A test packs, starts, waits for a window, describes it, measures it, answers it with
// a click or key and reads the exit code with Finish. The description is a snapshot that the ink
// measurements reuse, so it must match the window the screenshot shows. A screenshot has to be
// taken before InkProfile can open it by name.
constexpr int kOkButton = 1;
// The id also shows up in what FocusedControl returns: "2 Button" is this one, "1 Button" the one
// above.
constexpr int kCancelButton = 2;
constexpr unsigned kTab = 9, kEnter = 13, kEscape = 27, kEnd = 35;
constexpr unsigned long kVerticalScroll = 0x00200000;  // WS_VSCROLL

// Joins the copies with nothing between them, so a part must bring its own space or newline. Zero
// or fewer times gives an empty text.
std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// 190 characters: the question as a long translation asks it.
const std::string kLongQuestion =
    "Die \xC3\x9C" "berpr\xC3\xBC" "fung der digitalen Signatur von Quelby ist fehlgeschlagen, die Datei "
    "k\xC3\xB6nnte ver\xC3\xA4ndert worden sein. M\xC3\xB6" "chten Sie die Installation trotzdem fortsetzen "
    "und fortfahren?";
// Five parts that end in a newline and a sixth that does not make six lines, with no empty one at
// the end. A capital E has an unbroken stem and nothing below the baseline, so each line gives one
// band of ink with a blank gap after it.
const std::string kSixLines = Repeated("EEEE EEEE\n", 5) + "EEEE EEEE";
// There is no newline in it, so a second line can only come from wrapping. The Latin name in each
// sentence mixes both directions within a line.
const std::string kArabicQuestion = Repeated("\xD9\x81\xD8\xB4\xD9\x84 \xD8\xA7\xD9\x84\xD8\xAA\xD8\xAD\xD9\x82\xD9\x82 "
                                             "\xD9\x85\xD9\x86 Quelby. ",
                                             9);

// Adds measurements to ScreenTest. Control boxes and the window's box share the screen's
// coordinates, while a screenshot starts at the window's own corner, so InkProfile has to subtract
// the one from the other.
class LongTextE2eTest : public ScreenTest {
 protected:
  // Which rows (|rows|) or columns of |id|'s box in the screenshot |name|
  // hold ink: drawn text darker than the dialog's face.
  std::vector<bool> InkProfile(const std::string& name, const WindowContents& contents, int id, bool rows) {
    const Box control = contents.Of(id).place;
    std::ostringstream crop, scale;
    // ImageMagick wants width x height + x + y. A control of 300 x 40 at 120,90 in a window at
    // 100,50 gives "300x40+20+40".
    crop << control.width() << "x" << control.height() << "+" << control.left - contents.window.left << "+"
         << control.top - contents.window.top;
    // Squeezes the box to one pixel per row or per column: 300 x 40 becomes "1x40!" for rows and
    // "300x1!" for columns. The "!" makes convert ignore the aspect ratio.
    scale << (rows ? 1 : control.width()) << "x" << (rows ? control.height() : 1) << "!";
    // The first threshold and the negation turn ink white and the rest black. Scaling then
    // averages each row or column into one pixel, and the threshold of 0 turns any average above
    // black white again, so a little ink anywhere in a row is enough. The repage drops the crop's
    // offset.
    const ProgramOutput profile = RunHostProgram(
        HostTool("convert"), {(ScreenshotDir() / (name + ".png")).string(), "-crop", crop.str(), "+repage",
                              "-colorspace", "Gray", "-threshold", "60%", "-negate", "-scale", scale.str(),
                              "-threshold", "0", "txt:-"});
    // A failed convert is recorded but does not stop the test, and the profile may then come back
    // empty. Callers check the size before they use front() or back().
    EXPECT_EQ(profile.status, 0) << profile.output;
    std::vector<bool> ink;
    std::istringstream lines(profile.output);
    for (std::string line; std::getline(lines, line);) {
      // The txt format opens with a header line that starts with '#'. Counting it would shift
      // every row by one.
      if (line.empty() || line[0] == '#') continue;
      // Pixels are printed from the top down or from left to right, so the index in the vector is
      // the row or column within the control's box.
      ink.push_back(line.find("FFFFFF") != std::string::npos);
    }
    return ink;
  }
  // How many bands of ink rows |id| shows: its lines of text.
  long InkBands(const std::string& name, const WindowContents& contents, int id) {
    // Counts the steps from blank to ink: rows 0 1 1 0 1 give two bands. Ink in the very first row
    // counts, as the row before it is taken as blank. Lines that touch without a blank row between
    // them count as one.
    long bands = 0;
    bool previous = false;
    for (const bool row : InkProfile(name, contents, id, true)) {
      if (row && !previous) ++bands;
      previous = row;
    }
    return bands;
  }

  // The window inside its work area, and its visible buttons inside both.
  static void ExpectOnScreen(const WindowContents& contents) {
    EXPECT_TRUE(contents.workArea.Contains(contents.window))
        << contents.window.left << "," << contents.window.top << " " << contents.window.width() << " x "
        << contents.window.height() << " on " << contents.workArea.width() << " x " << contents.workArea.height();
    for (const auto& [id, control] : contents.controls) {
      // Hidden buttons may lie anywhere, and other classes are left to the tests that care about
      // them.
      if (!control.visible || control.className != "Button") continue;
      EXPECT_TRUE(contents.window.Contains(control.place) && contents.workArea.Contains(control.place))
          << "button " << id << " at " << control.place.left << "," << control.place.top << " is off the screen";
    }
  }
};

TEST_F(LongTextE2eTest, AHeadingOfManyWordsOrLinesShowsWholeAboveTheMessage) {
  struct Case {
    std::string name;
    std::string heading;
    std::string locale;  // empty: English
    long lines;          // 0: at least two
  };
  // Only the heading with its own newlines has a fixed count of lines. Where the others wrap
  // depends on the width of the font and of the window, so they only have to show more than one
  // line.
  const Case cases[] = {
      {"long-heading", kLongQuestion, "", 0},
      {"six-line-heading", kSixLines, "", 6},
      {"rtl-long-heading", kArabicQuestion, "ar_SA.UTF-8", 0},
  };
  // 96 DPI is 100 % and 192 is 200 %. Each pass packs and runs all the cases anew.
  for (const unsigned dpi : {96u, 192u}) {
    UseDpi(dpi);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " at " + std::to_string(dpi) + " DPI");
      std::vector<std::string> options;
      if (c.locale.empty()) {
        // --set takes the number of a string and its new text, joined by '='.
        options = {"--set", std::to_string(IDS_MSG_VERIFY_QUESTION) + "=" + c.heading};
      } else {
        // The heading is pasted into the JSON as it is, which works because it has no quote,
        // backslash or line break. A heading with any of these would need escaping first. The file
        // translates a single text, hence --fill-missing-texts.
        const fs::path translation = work / "ar.json";
        MakeFile(translation, "{\"language\": \"ar\", \"texts\": {\"question.verification\": {\"text\": \"" +
                                  c.heading + "%s\"}}}");
        options = {"--language", "ar=" + translation.string(), "--fill-missing-texts"};
      }
      PackUnsigned(options);
      // The locale reaches the program through LC_ALL. For English the map stays empty and the
      // variable is not set here.
      Start("", On(c.locale.empty() ? std::map<std::string, std::string>{}
                                    : std::map<std::string, std::string>{{"LC_ALL", c.locale}}));
      const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(question.empty());
      const WindowContents contents = Describe(question);
      ExpectOnScreen(contents);
      const Box title = contents.Of(IDC_TITLE).place;
      EXPECT_LE(title.bottom, contents.Of(IDC_MESSAGE_TEXT).place.top) << "the heading runs into the message";
      // Case and DPI together keep the six screenshots from overwriting one another.
      const std::string shot = c.name + "-" + std::to_string(dpi) + "dpi";
      // InkBands and InkProfile read this picture from the disk, so it comes before them.
      Screenshot(question, shot);
      const long bands = InkBands(shot, contents, IDC_TITLE);
      if (c.lines) {
        EXPECT_EQ(bands, c.lines) << "lines of the heading shown";
      } else {
        EXPECT_GE(bands, 2) << "the heading is cut to one line";
      }
      // Not cut at the box's edges: its last rows and columns blank.
      const std::vector<bool> rows = InkProfile(shot, contents, IDC_TITLE, true);
      const std::vector<bool> columns = InkProfile(shot, contents, IDC_TITLE, false);
      // front() and back() on an empty vector are undefined, so these two stop the test if convert
      // gave no pixels.
      ASSERT_GE(rows.size(), 2u);
      ASSERT_GE(columns.size(), 2u);
      // Arabic's glyphs, from another font than the heading's, may reach
      // past its lines' cells.
      if (c.locale.empty()) {
        EXPECT_FALSE(rows.back()) << "the heading is cut at the bottom";
      }
      // A line cut off would leave ink in the outermost column on the side where it ends: the
      // right one for English, the left one for Arabic.
      EXPECT_FALSE(c.locale.empty() ? columns.back() : columns.front()) << "the heading is cut at its end";
      Click(question, kCancelButton);
      // The error window has the same title and the same message control as the question. Without
      // this wait, WaitForWindow could find the question once more.
      ASSERT_TRUE(WaitUntilGone(question));
      const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(error.empty());
      Click(error, kCancelButton);
      EXPECT_EQ(Finish().exitCode, 0x800B0100u);
    }
  }
}

TEST_F(LongTextE2eTest, AHeadingTallerThanTheScreenScrollsWithTheButtonsInSight) {
  // 980 newlines make 981 lines, more than the screen's 800 pixels even at one pixel a line, so
  // the heading cannot fit whatever the font.
  PackUnsigned({"--set", std::to_string(IDS_MSG_VERIFY_QUESTION) + "=" + Repeated("\n", 980) + "Continue?"});
  UseDpi(96);
  Start("", On());
  const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(question.empty());
  const WindowContents contents = Describe(question);
  ExpectOnScreen(contents);
  const Control title = contents.Of(IDC_TITLE);
  EXPECT_NE(title.style & kVerticalScroll, 0u) << "the heading does not scroll";
  // The control holds the whole text down to its last line, although only part of it can be in
  // view.
  EXPECT_TRUE(title.text.ends_with("Continue?")) << title.text.substr(title.text.size() - 20);
  EXPECT_TRUE(contents.Of(kOkButton).visible && contents.Of(kCancelButton).visible);
  Screenshot(question, "many-line-heading-96dpi");
  // Tab goes from "No" round to the heading and on to "Yes"; Esc still
  // answers no.
  EXPECT_EQ(FocusedControl(question), "2 Button");
  Key(question, kTab);
  // The key is handled by another process, so the focus is polled for. The heading is a Static, a
  // class that takes no focus by default; here it must, or the keyboard could not scroll it.
  EXPECT_TRUE(WaitFor([&] { return FocusedControl(question) == std::to_string(IDC_TITLE) + " Static"; }))
      << FocusedControl(question);
  Key(question, kTab);
  EXPECT_TRUE(WaitFor([&] { return FocusedControl(question) == "1 Button"; })) << FocusedControl(question);
  // Pressed while "Yes" has the focus, so the exit code below shows that Esc answers no whichever
  // button is focused.
  Key(question, kEscape);
  ASSERT_TRUE(WaitUntilGone(question));
  const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(error.empty());
  Click(error, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x800B0100u);
}

TEST_F(LongTextE2eTest, AMessageTallerThanTheScreenScrollsWithTheButtonsInSight) {
  // 27,000 characters of pass-through command line in the usage message,
  // in English and in Arabic.
  const std::string passedOn = Repeated("abcdefgh ", 3000);
  // One installer serves all four runs. The language is chosen at the start, by the locale, and
  // not by packing again.
  Pack({"--language", "ar=" + (SourceDir() / "res" / "languages" / "ar.json").string()});
  for (const unsigned dpi : {96u, 192u}) {
    for (const std::string locale : {"", "ar_SA.UTF-8"}) {
      const std::string name = "huge-message-" + std::string(locale.empty() ? "" : "rtl-") + std::to_string(dpi) + "dpi";
      SCOPED_TRACE(name);
      UseDpi(dpi);
      Start("/extract C:\\e " + passedOn,
            On(locale.empty() ? std::map<std::string, std::string>{}
                              : std::map<std::string, std::string>{{"LC_ALL", locale}}));
      const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(dialog.empty());
      const WindowContents contents = Describe(dialog);
      ExpectOnScreen(contents);
      const Control text = contents.Of(IDC_MESSAGE_TEXT);
      EXPECT_NE(text.style & kVerticalScroll, 0u) << "the message does not scroll";
      EXPECT_NE(text.text.find("abcdefgh abcdefgh"), std::string::npos) << text.text.substr(0, 40);
      EXPECT_TRUE(contents.Of(kCancelButton).visible);
      // The counterpart of the check above: only the part that is too tall gets a scroll bar.
      EXPECT_EQ(contents.Of(IDC_TITLE).style & kVerticalScroll, 0u) << "a heading of one word scrolls";
      Screenshot(dialog, name);
      // Tab reaches the text, End scrolls it; Esc there still cancels.
      EXPECT_EQ(FocusedControl(dialog), "2 Button");
      Key(dialog, kTab);
      EXPECT_TRUE(WaitFor([&] { return FocusedControl(dialog) == std::to_string(IDC_MESSAGE_TEXT) + " Static"; }))
          << FocusedControl(dialog);
      // End shows the message's last lines, the switches, not its first.
      Screenshot(dialog, name + "-focused");
      // The baseline comes from a picture taken after Tab, not from the first one, so that a
      // change in how the focused text is drawn cannot pass for scrolling.
      const std::vector<bool> first = InkProfile(name + "-focused", contents, IDC_MESSAGE_TEXT, true);
      Key(dialog, kEnd);
      // Each try takes the picture again under the same name and compares its rows with the
      // baseline, until the text has moved or the wait runs out.
      EXPECT_TRUE(WaitFor([&] {
        Screenshot(dialog, name + "-end");
        return InkProfile(name + "-end", contents, IDC_MESSAGE_TEXT, true) != first;
      })) << "End did not scroll the message";
      Key(dialog, kEscape);
      EXPECT_TRUE(WaitUntilGone(dialog));
      EXPECT_EQ(Finish().exitCode, 0x80030057u);
    }
  }
}

TEST_F(LongTextE2eTest, AWideConversionInATranslationScrollsAndEnterStillCancels) {
  // A width of 99999 pads the inserted text to at least 99,999 characters, so a short translation
  // still grows into a message far taller than the screen.
  PackUnsigned({"--set", std::to_string(IDS_MSG_FAILED_TO_RUN) + "=Failed to run %99999s error 0x%08x."});
  UseDpi(96);
  Start("", On());
  const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(question.empty());
  Click(question, kCancelButton);
  ASSERT_TRUE(WaitUntilGone(question));
  const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(error.empty());
  const WindowContents contents = Describe(error);
  ExpectOnScreen(contents);
  EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).style & kVerticalScroll, 0u) << "the message does not scroll";
  Screenshot(error, "wide-conversion-96dpi");
  // Enter is pressed without moving the focus first. The exit code is the one the other tests get
  // by clicking the cancel button.
  Key(error, kEnter);
  EXPECT_TRUE(WaitUntilGone(error));
  EXPECT_EQ(Finish().exitCode, 0x800B0100u);
}

TEST_F(LongTextE2eTest, EveryWindowFitsTheScreenAt500Percent) {
  Pack({"--dotnet", "3.5=1", "--dotnet", "4.0-full=-1", "--dotnet", "4.5-client=-1", "--dotnet", "4.5-full=-1",
        "--dotnet", "4.6-full=-1", "--dotnet", "4.7.2-full=-1"});
  // 480 / 96 is 500 %. The setting also holds for the splash further down, which is started
  // without another UseDpi.
  UseDpi(480);
  Start("", On());
  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  ExpectOnScreen(contents);
  EXPECT_TRUE(contents.Of(kCancelButton).visible);
  Screenshot(dialog, "message-dialog-480dpi");
  // The About box opens from the dialog's system menu while the dialog stays up, so the box is
  // closed first and the dialog answered after it.
  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  ExpectOnScreen(Describe(about));
  Screenshot(about, "about-box-480dpi");
  Click(about, kOkButton);
  ASSERT_TRUE(WaitUntilGone(about));
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80110409u);

  // The splash, while the payload waits.
  Pack();
  // The file does not exist yet. The payload gets its path in Windows form, as it runs under Wine.
  const fs::path go = work / "go";
  Start("", On({{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}}));
  const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
  ASSERT_FALSE(splash.empty());
  const WindowContents splashContents = Describe(splash);
  EXPECT_TRUE(splashContents.workArea.Contains(splashContents.window))
      << splashContents.window.width() << " x " << splashContents.window.height();
  // ExpectOnScreen looks only at buttons and would pass over the progress control, so it is
  // checked here.
  EXPECT_TRUE(splashContents.window.Contains(splashContents.Of(IDC_SPLASH_PROGRESS).place));
  Screenshot(splash, "splash-480dpi");
  // Lets the payload go on. Any earlier and the splash could be gone before it is described and
  // pictured.
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);
}

TEST_F(LongTextE2eTest, ALongLabelWrapsInsteadOfWideningThePromptPastTheScreen) {
  // 119 characters.
  const std::string label =
      "Geben Sie den Laufwerkbuchstaben f\xC3\xBCr den tempor\xC3\xA4ren Ordner ein, in dem die "
      "Installationsdateien entpackt werden sollen:";
  Pack({"--set", std::to_string(IDS_UI_TEMP_FOLDER_LABEL) + "=" + label});
  // Kept so that the fixture's own folder can be put back after the loop.
  const fs::path usableTemp = temp;
  temp = work / "missing" / "deeper";  // the probe cannot make it: the prompt asks
  for (const unsigned dpi : {192u, 480u}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    UseDpi(dpi);
    Start("/dontrun", On());
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty());
    const WindowContents contents = Describe(prompt);
    ExpectOnScreen(contents);
    // Stricter than ExpectOnScreen: labels and edit boxes must lie inside the window too, not just
    // buttons.
    for (const auto& [id, control] : contents.controls) {
      if (control.visible) {
        EXPECT_TRUE(contents.window.Contains(control.place)) << "control " << id << " sticks out";
      }
    }
    const Box labelBox = contents.Of(IDC_TEMP_FOLDER_LABEL).place;
    // The label stands left of the edit box and above the example, so growing too wide or too tall
    // would run into one or the other. Touching edges are allowed.
    EXPECT_LE(labelBox.right, contents.Of(IDC_TEMP_FOLDER).place.left) << "the label runs into the edit box";
    EXPECT_LE(labelBox.bottom, contents.Of(IDC_TEMP_FOLDER_EXAMPLE).place.top) << "the label runs into the example";
    Screenshot(prompt, "long-label-prompt-" + std::to_string(dpi) + "dpi");
    Click(prompt, kCancelButton);
    ASSERT_TRUE(WaitUntilGone(prompt));
    // Cancelling the prompt leads to an error window with the same title, told apart by its
    // message control. It has to fit the screen as well.
    const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(error.empty());
    ExpectOnScreen(Describe(error));
    Click(error, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80004005u);
  }
  temp = usableTemp;
}

}  // namespace
}  // namespace varnox::e2e
