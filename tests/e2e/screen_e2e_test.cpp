// What a person sees while the installer runs, on screens of 100, 150 and
// 200 %: the splash's bar following the extraction, and every window laid
// out for the screen's DPI, inside the screen, its bold first line no
// smaller than its text and its pictures at the screen's scale. Screenshots
// of each window at each DPI are left in the screenshot folder, and of the
// translations that run longest or need other fonts at 200 %.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>

#include "res/resource.h"
#include "res/string_table.h"
#include "tests/e2e/screen_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOkButton = 1;      // kOkButton
constexpr int kCancelButton = 2;  // kCancelButton

// Only .NET Framework 3.5 SP 1 will do: the machine has 4.8 alone. The
// message is capitals only, so that its ink is as tall as its letters.
const std::vector<std::string> kFailsWithCapitals = {
    "--dotnet", "3.5=1",       "--dotnet", "4.0-full=-1", "--dotnet", "4.5-client=-1",
    "--dotnet", "4.5-full=-1", "--dotnet", "4.6-full=-1", "--dotnet", "4.7.2-full=-1",
    "--set",    std::to_string(IDS_MSG_DOTNET_SP_REQUIRED) + "=EEEE EEEE EEEE"};

class ScreenE2eTest : public ScreenTest {};

constexpr unsigned kDpis[] = {96, 144, 192};

TEST_F(ScreenE2eTest, TheMessageDialogAndTheAboutBoxFitTheScreenWithAHeadingAsTallAsTheirText) {
  // The author's banner in one colour at 100 % and another at 200 %: the
  // screen shows which was taken.
  const fs::path banner = work / "banner.bmp";
  const fs::path banner2x = work / "banner-2x.bmp";
  for (const auto& [picture, size, colour] :
       {std::tuple{banner, "634x78", "#20CC20"}, std::tuple{banner2x, "1268x156", "#2020CC"}}) {
    const ProgramOutput made = RunHostProgram(HostTool("convert"), {"-size", size, std::string("xc:") + colour, "-type",
                                                                    "TrueColor", "BMP3:" + picture.string()});
    ASSERT_EQ(made.status, 0) << made.output;
  }
  std::vector<std::string> options = kFailsWithCapitals;
  options.insert(options.end(), {"--banner", banner.string(), "--banner-2x", banner2x.string()});
  Pack(options);
  for (const unsigned dpi : kDpis) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    UseDpi(dpi);
    Start("", On());
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty());
    const WindowContents contents = Describe(dialog);
    EXPECT_TRUE(contents.workArea.Contains(contents.window))
        << contents.window.width() << " x " << contents.window.height() << " on " << contents.workArea.width() << " x "
        << contents.workArea.height();
    for (const int id : {IDC_BANNER, IDC_TITLE, IDC_MESSAGE_TEXT, IDC_LINK, IDC_SEPARATOR, kCancelButton}) {
      EXPECT_TRUE(contents.window.Contains(contents.Of(id).place)) << "control " << id << " sticks out";
    }
    // The picture of the scale nearest to the screen's, scaled to it: 200 %
    // serves 150 % too.
    const Box bannerBox = contents.Of(IDC_BANNER).place;
    const long bannerArea = bannerBox.width() * bannerBox.height();
    EXPECT_GT(Pixels(dialog, IDC_BANNER, dpi == 96 ? "20CC20" : "2020CC"), bannerArea * 8 / 10);
    EXPECT_EQ(Pixels(dialog, IDC_BANNER, dpi == 96 ? "2020CC" : "20CC20"), 0);
    // "Error" against "EEEE": the heights of capitals of each font.
    EXPECT_GE(InkRows(dialog, IDC_TITLE), InkRows(dialog, IDC_MESSAGE_TEXT));
    Screenshot(dialog, "message-dialog-" + std::to_string(dpi) + "dpi");

    ChooseLastSystemMenuItem(dialog);
    const std::string about = WaitForWindow("About Quelby", IDC_NOTICE_LINE);
    ASSERT_FALSE(about.empty());
    const WindowContents aboutContents = Describe(about);
    EXPECT_TRUE(aboutContents.workArea.Contains(aboutContents.window));
    for (const int id : {IDC_VERSION_LINE, IDC_NOTICE_LINE, kOkButton}) {
      EXPECT_TRUE(aboutContents.window.Contains(aboutContents.Of(id).place)) << "control " << id << " sticks out";
    }
    Screenshot(about, "about-box-" + std::to_string(dpi) + "dpi");
    Click(about, kOkButton);
    ASSERT_TRUE(WaitUntilGone(about));
    Click(dialog, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80110409u);
  }
}

TEST_F(ScreenE2eTest, ALongMessageGrowsTheDialogInsteadOfBeingCut) {
  std::vector<std::string> options = kFailsWithCapitals;
  std::string longText;
  for (int word = 0; word < 120; ++word) longText += "EEEEEE ";
  options.back() = std::to_string(IDS_MSG_DOTNET_SP_REQUIRED) + "=" + longText;
  // The message as shipped, for the README's picture of the dialog at 200 %.
  Pack(std::vector<std::string>(kFailsWithCapitals.begin(), kFailsWithCapitals.end() - 2));
  const fs::path shortInstaller = work / "short.exe";
  fs::copy_file(installer, shortInstaller);
  Pack(options);
  UseDpi(192);
  std::map<std::string, long> heights;
  for (const auto& [name, file] : {std::pair{"short", shortInstaller}, std::pair{"long", installer}}) {
    SCOPED_TRACE(name);
    fs::copy_file(file, work / "run.exe", fs::copy_options::overwrite_existing);
    installer = work / "run.exe";
    Start("", On());
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty());
    const WindowContents contents = Describe(dialog);
    EXPECT_TRUE(contents.workArea.Contains(contents.window));
    const Box text = contents.Of(IDC_MESSAGE_TEXT).place;
    EXPECT_LE(text.bottom, contents.Of(IDC_LINK).place.top) << "the text runs into the link line";
    EXPECT_LE(text.bottom, contents.Of(IDC_SEPARATOR).place.top) << "the text runs into the buttons";
    heights[name] = contents.window.height();
    Screenshot(dialog, std::string(name) == "short" ? "error-dialog-192dpi" : "message-dialog-long-192dpi");
    Click(dialog, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80110409u);
  }
  EXPECT_GT(heights["long"], heights["short"]) << "the long text got no room of its own";
}

TEST_F(ScreenE2eTest, TheSplashAndThePromptFitTheScreenWithTheSplashPictureAtItsScale) {
  Pack();
  const fs::path go = work / "go";
  for (const unsigned dpi : kDpis) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    UseDpi(dpi);
    fs::remove(go);
    Start("", On({{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}}));
    const std::string splash = WaitForWindow("", IDC_SPLASH_PROGRESS);
    ASSERT_FALSE(splash.empty());
    const WindowContents contents = Describe(splash);
    EXPECT_TRUE(contents.workArea.Contains(contents.window));
    EXPECT_EQ(contents.Of(IDC_SPLASH_PICTURE).clientWidth, Scaled(425, dpi));
    EXPECT_EQ(contents.Of(IDC_SPLASH_PICTURE).clientHeight, Scaled(208, dpi));
    EXPECT_TRUE(contents.window.Contains(contents.Of(IDC_SPLASH_PROGRESS).place));
    Screenshot(splash, "splash-" + std::to_string(dpi) + "dpi");
    MakeFile(go, "");
    EXPECT_EQ(Finish().exitCode, 0u);

    const fs::path usableTemp = temp;
    temp = work / "missing" / "deeper";  // the probe cannot make it: the prompt asks
    Start("/dontrun", On());
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty());
    const WindowContents promptContents = Describe(prompt);
    EXPECT_TRUE(promptContents.workArea.Contains(promptContents.window));
    Screenshot(prompt, "temp-folder-prompt-" + std::to_string(dpi) + "dpi");
    Click(prompt, kCancelButton);
    const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(error.empty());
    Click(error, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80004005u);
    temp = usableTemp;
  }
}

TEST_F(ScreenE2eTest, TranslatedWindowsFitTheScreenAt200Percent) {
  std::vector<std::string> languages;
  for (const char* tag : {"de", "ru", "ja", "ar"}) {
    languages.insert(languages.end(), {"--language", std::string(tag) + "=" +
                                                         (SourceDir() / "res" / "languages" / tag).string() + ".json"});
  }
  // One installer that asks for more disk space than any machine has, and
  // one that asks for the temporary folder when it cannot make its own.
  std::vector<std::string> tooMuchDisk = languages;
  tooMuchDisk.insert(tooMuchDisk.end(), {"--disk-mb", "2000000000"});
  Pack(tooMuchDisk);
  const fs::path diskInstaller = work / "disk.exe";
  fs::copy_file(installer, diskInstaller);
  Pack(languages);
  const fs::path promptInstaller = work / "prompt.exe";
  fs::copy_file(installer, promptInstaller);
  // And one whose signature does not verify: it asks first.
  PackUnsigned(languages);
  const fs::path questionInstaller = work / "question.exe";
  fs::copy_file(installer, questionInstaller);
  UseDpi(192);
  for (const char* locale : {"de_DE.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8", "ar_SA.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string language = std::string(locale).substr(0, 2);
    installer = diskInstaller;
    Start("", On({{"LC_ALL", locale}}));
    const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(dialog.empty());
    const WindowContents contents = Describe(dialog);
    EXPECT_TRUE(contents.workArea.Contains(contents.window))
        << contents.window.width() << " x " << contents.window.height();
    for (const int id : {IDC_BANNER, IDC_TITLE, IDC_MESSAGE_TEXT, IDC_SEPARATOR, kCancelButton}) {
      EXPECT_TRUE(contents.window.Contains(contents.Of(id).place)) << "control " << id << " sticks out";
    }
    EXPECT_LE(contents.Of(IDC_MESSAGE_TEXT).place.bottom, contents.Of(IDC_SEPARATOR).place.top)
        << "the text runs into the buttons";
    Screenshot(dialog, "language-" + language + "-disk-space-192dpi");
    if (language == "de") {
      ChooseLastSystemMenuItem(dialog);
      const std::string about = WaitForWindow("Info über Quelby", IDC_NOTICE_LINE);
      ASSERT_FALSE(about.empty());
      const WindowContents aboutContents = Describe(about);
      EXPECT_TRUE(aboutContents.workArea.Contains(aboutContents.window));
      for (const int id : {IDC_VERSION_LINE, IDC_NOTICE_LINE, kOkButton}) {
        EXPECT_TRUE(aboutContents.window.Contains(aboutContents.Of(id).place)) << "control " << id << " sticks out";
      }
      Screenshot(about, "language-de-about-192dpi");
      Click(about, kOkButton);
      ASSERT_TRUE(WaitUntilGone(about));
    }
    Click(dialog, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80030070u);

    if (language == "ru") {
      installer = questionInstaller;
      Start("", On({{"LC_ALL", locale}}));
      const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(question.empty());
      const WindowContents questionContents = Describe(question);
      EXPECT_TRUE(questionContents.workArea.Contains(questionContents.window));
      for (const int id : {IDC_TITLE, IDC_MESSAGE_TEXT, kOkButton, kCancelButton}) {
        EXPECT_TRUE(questionContents.window.Contains(questionContents.Of(id).place)) << "control " << id << " sticks out";
      }
      Screenshot(question, "language-ru-signature-question-192dpi");
      Click(question, kCancelButton);
      ASSERT_TRUE(WaitUntilGone(question));
      const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(error.empty());
      Click(error, kCancelButton);
      EXPECT_EQ(Finish().exitCode, 0x800B0100u);
    }

    if (language != "de" && language != "ru") continue;  // the longest labels
    installer = promptInstaller;
    const fs::path usableTemp = temp;
    temp = work / "missing" / "deeper";  // the probe cannot make it: the prompt asks
    Start("/dontrun", On({{"LC_ALL", locale}}));
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty());
    const WindowContents promptContents = Describe(prompt);
    ASSERT_TRUE(promptContents.controls.contains(IDC_TEMP_FOLDER_LABEL)) << "not the prompt";
    EXPECT_TRUE(promptContents.workArea.Contains(promptContents.window));
    for (const auto& [id, control] : promptContents.controls) {
      if (control.visible) {
        EXPECT_TRUE(promptContents.window.Contains(control.place)) << "control " << id << " sticks out";
      }
    }
    EXPECT_LE(promptContents.Of(IDC_TEMP_FOLDER_LABEL).place.right, promptContents.Of(IDC_TEMP_FOLDER).place.left);
    Screenshot(prompt, "language-" + language + "-temp-folder-192dpi");
    Click(prompt, kCancelButton);
    ASSERT_TRUE(WaitUntilGone(prompt));
    const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(error.empty()) << Log();
    Click(error, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80004005u);
    temp = usableTemp;
  }
}

TEST_F(ScreenE2eTest, TheSplashBarFollowsTheExtractionToItsEnd) {
  // Stored, in many files, so that writing it takes a few seconds under
  // Wine even into the page cache: the time goes to making each file, and
  // the bar moves with every one. One large file is written in a third of
  // a second on a quick machine, too fast for a bar read ten times a second.
  constexpr int kFiles = 1600;
  constexpr std::streamoff kFileBytes = 128 << 10;  // 200 MB in all
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream part(payload / ("part" + std::to_string(i) + ".bin"), std::ios::binary);
    part.seekp(kFileBytes - 1);
    part.put('\x01');
  }
  Pack();
  const fs::path go = work / "go";
  // Watching from before the run starts; the payload waits meanwhile, and
  // the splash with it, its bar full.
  fs::remove(pidFile);
  auto followed = std::async(std::launch::async, [this] { return FollowSplashProgress(); });
  Start("", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  const auto [range, positions] = followed.get();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(record); })) << "the payload never started";
  MakeFile(go, "");
  EXPECT_EQ(Finish().exitCode, 0u);
  // Gigabytes of scratch space are not kept for a look.
  fs::remove_all(payload);
  for (const fs::path& large : {work / "unsigned.exe", installer}) fs::remove(large);

  ASSERT_GT(range, 0);
  std::string shown;
  for (const long position : positions) shown += " " + std::to_string(position);
  EXPECT_GE(positions.size(), 5u) << "the bar hardly moved:" << shown;
  for (std::size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]) << shown;
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), range) << "the bar stopped short while the payload ran:" << shown;
  std::printf("positions:%s\n", shown.c_str());
}

}  // namespace
}  // namespace varnox::e2e
