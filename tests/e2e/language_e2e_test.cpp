// The installer in its user's language under Wine, which sets the user's UI
// language from LC_ALL: the disk-space error and the About box in German,
// fr-CA falling back to the packed French, a language that is not packed
// getting the default one, Arabic mirrored, Japanese drawn with real
// glyphs, the temporary-folder prompt and the signature question in
// languages that run long. Screenshots of each are left in the screenshot folder, and the
// disk-space error in three languages side by side as languages.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "res/resource.h"
#include "tests/e2e/gui_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr unsigned long kLayoutRightToLeft = 0x00400000;  // WS_EX_LAYOUTRTL
constexpr unsigned long kRightToLeftReading = 0x00002000;  // WS_EX_RTLREADING

// More disk space than any machine has: the run stops at the check.
const std::vector<std::string> kNeedsTooMuchDisk = {"--disk-mb", "2000000000"};

class LanguageE2eTest : public GuiTest {
 protected:
  // Packs the installer with the shipped translations of |tags| and any
  // |extra| options.
  void PackLanguages(const std::vector<std::string>& tags, std::vector<std::string> extra = {}) {
    std::vector<std::string> options = kNeedsTooMuchDisk;
    for (const std::string& tag : tags) {
      options.insert(options.end(), {"--language", tag + "=" + (SourceDir() / "res" / "languages" / (tag + ".json")).string()});
    }
    options.insert(options.end(), extra.begin(), extra.end());
    Pack(options);
  }

  // Starts the installer for a user whose Windows speaks |locale|, and
  // waits for the message dialog.
  std::string StartIn(const std::string& locale) {
    Start("", {{"LC_ALL", locale}});
    return WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  }

  void CloseAndFinish(const std::string& dialog) {
    Click(dialog, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80030070u) << Log();
  }

  // Every control of |contents| inside its window.
  static void ExpectInside(const WindowContents& contents) {
    for (const auto& [id, control] : contents.controls) {
      if (control.visible) {
        EXPECT_TRUE(contents.window.Contains(control.place)) << "control " << id << " sticks out";
      }
    }
  }
};

TEST_F(LanguageE2eTest, TheDiskSpaceErrorAndTheAboutBoxInGerman) {
  PackLanguages({"de", "fr"});
  const std::string dialog = StartIn("de_DE.UTF-8");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_TITLE).text, "Fehler");
  EXPECT_TRUE(contents.Of(IDC_MESSAGE_TEXT).text.starts_with("Nicht genügend Speicherplatz auf Laufwerk „"))
      << contents.Of(IDC_MESSAGE_TEXT).text;
  // A German user's locale writes a decimal comma.
  EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).text.find("2000000,0 GB freier Speicherplatz"), std::string::npos)
      << contents.Of(IDC_MESSAGE_TEXT).text;
  EXPECT_EQ(contents.Of(kCancelButton).text, "Abbrechen");
  EXPECT_EQ(contents.exStyle & kLayoutRightToLeft, 0u);
  ExpectInside(contents);
  Screenshot(dialog, "language-de-disk-space");

  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow("Info über Quelby", IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  const WindowContents aboutContents = Describe(about);
  EXPECT_EQ(aboutContents.Of(IDC_NOTICE_LINE).text, "Copyright © 2026 Varnox. Alle Rechte vorbehalten.");
  EXPECT_TRUE(aboutContents.Of(IDC_VERSION_LINE).text.starts_with("Quelby Version "));
  EXPECT_EQ(aboutContents.Of(kOkButton).text, "OK");
  ExpectInside(aboutContents);
  Screenshot(about, "language-de-about");
  Click(about, kOkButton);
  ASSERT_TRUE(WaitUntilGone(about));
  CloseAndFinish(dialog);
  // The log keeps its English lines, and its point.
  EXPECT_NE(Log().find("Insufficient disk space on drive '"), std::string::npos) << Log();
  EXPECT_NE(Log().find("'. 2000000.0 GB of free disk space is required.\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("Speicherplatz"), std::string::npos) << Log();
}

TEST_F(LanguageE2eTest, TheTemporaryFolderPromptHoldsItsLongestTexts) {
  Pack({"--language", "de=" + (SourceDir() / "res" / "languages" / "de.json").string(), "--language",
        "ru=" + (SourceDir() / "res" / "languages" / "ru.json").string()});
  for (const auto& [locale, label] : {std::pair{"de_DE.UTF-8", "Geben Sie den Laufwerkbuchstaben für den temporären "
                                                              "Ordner ein:"},
                                      std::pair{"ru_RU.UTF-8", "Введите букву диска для временной папки:"}}) {
    SCOPED_TRACE(locale);
    temp = work / "missing" / "deeper";  // two levels missing: the probe cannot make it
    Start("/dontrun /keep", {{"LC_ALL", locale}});
    const std::string prompt = WaitForWindow("Quelby", IDC_TEMP_FOLDER_LABEL);
    ASSERT_FALSE(prompt.empty());
    const WindowContents contents = Describe(prompt);
    EXPECT_EQ(contents.Of(IDC_TEMP_FOLDER_LABEL).text, label);
    ExpectInside(contents);
    // The label on one line beside the edit, never under it.
    EXPECT_LE(contents.Of(IDC_TEMP_FOLDER_LABEL).place.right, contents.Of(IDC_TEMP_FOLDER).place.left);
    EXPECT_LE(contents.Of(kOkButton).place.right, contents.Of(kCancelButton).place.left);
    Screenshot(prompt, "language-" + std::string(locale).substr(0, 2) + "-temp-folder");
    Click(prompt, kCancelButton);
    ASSERT_TRUE(WaitUntilGone(prompt));
    const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(error.empty());
    Click(error, kCancelButton);
    EXPECT_EQ(Finish().exitCode, 0x80004005u);
  }
}

TEST_F(LanguageE2eTest, TheSignatureQuestionAsksInRussian) {
  PackUnsigned({"--language", "ru=" + (SourceDir() / "res" / "languages" / "ru.json").string()});
  Start("", {{"LC_ALL", "ru_RU.UTF-8"}});
  const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(question.empty());
  const WindowContents contents = Describe(question);
  EXPECT_EQ(contents.Of(kOkButton).text, "Да");
  EXPECT_EQ(contents.Of(kCancelButton).text, "Нет");
  EXPECT_TRUE(contents.Of(kOkButton).visible && contents.Of(kCancelButton).visible);
  EXPECT_NE(contents.Of(IDC_TITLE).text.find("Quelby"), std::string::npos) << contents.Of(IDC_TITLE).text;
  EXPECT_EQ(contents.Of(IDC_TITLE).text.find("Verification"), std::string::npos) << contents.Of(IDC_TITLE).text;
  // The verdict below it is Russian too, with the installer's path and the
  // system's error; the log has it in English.
  EXPECT_TRUE(contents.Of(IDC_MESSAGE_TEXT).text.starts_with("Файл «")) << contents.Of(IDC_MESSAGE_TEXT).text;
  EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).text.find("» не подписан. Ошибка 0x800b0100"), std::string::npos)
      << contents.Of(IDC_MESSAGE_TEXT).text;
  ExpectInside(contents);
  Screenshot(question, "language-ru-signature-question");
  Click(question, kCancelButton);
  ASSERT_TRUE(WaitUntilGone(question));
  const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(error.empty());
  Click(error, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x800B0100u);
  EXPECT_NE(Log().find("Failed to run Quelby error 0x800b0100."), std::string::npos) << Log();
  EXPECT_NE(Log().find("\" is not signed. Error 0x800b0100\r\n'"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("подписан"), std::string::npos) << Log();
}

TEST_F(LanguageE2eTest, UsersOfAnotherRegionOrAnUnpackedLanguageGetTheNearestOrTheDefault) {
  PackLanguages({"de", "fr"}, {"--default-language", "de"});
  struct Case {
    const char* locale;
    const char* heading;
    const char* cancel;
  };
  for (const Case& c : {Case{"fr_CA.UTF-8", "Erreur", "Annuler"}, Case{"it_IT.UTF-8", "Fehler", "Abbrechen"},
                        Case{"en_GB.UTF-8", "Error", "Cancel"}}) {
    SCOPED_TRACE(c.locale);
    const std::string dialog = StartIn(c.locale);
    ASSERT_FALSE(dialog.empty());
    const WindowContents contents = Describe(dialog);
    EXPECT_EQ(contents.Of(IDC_TITLE).text, c.heading);
    EXPECT_EQ(contents.Of(kCancelButton).text, c.cancel);
    Screenshot(dialog, std::string("language-") + c.locale);
    CloseAndFinish(dialog);
  }
}

TEST_F(LanguageE2eTest, ArabicIsMirroredWithItsPicturesAsTheyAre) {
  PackLanguages({"ar"});
  const std::string dialog = StartIn("ar_SA.UTF-8");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_TITLE).text, "خطأ");
  EXPECT_NE(contents.exStyle & kLayoutRightToLeft, 0u) << "the dialog is not mirrored";
  EXPECT_NE(contents.Of(IDC_MESSAGE_TEXT).exStyle & kRightToLeftReading, 0u);
  EXPECT_NE(contents.Of(IDC_TITLE).exStyle & kRightToLeftReading, 0u);
  EXPECT_EQ(contents.Of(IDC_BANNER).exStyle & kLayoutRightToLeft, 0u) << "the banner would be drawn mirrored";
  // Mirrored: the Cancel button stands at the left edge, the heading's box
  // on the right.
  const Box cancel = contents.Of(kCancelButton).place;
  EXPECT_LT(cancel.left - contents.window.left, contents.window.right - cancel.right);
  ExpectInside(contents);
  Screenshot(dialog, "language-ar-disk-space");
  CloseAndFinish(dialog);
}

TEST_F(LanguageE2eTest, ArabicTextReadsRightToLeftAroundItsLatinWords) {
  // Alef first and beh last, the drive and the figures between them: read
  // right to left, beh (wide and low) ends the line at its left and alef
  // (narrow and tall) starts it at its right; laid out left to right, alef
  // would stand at the left.
  const fs::path translation = work / "ar-order.json";
  std::ofstream(translation) << R"({"language": "ar", "texts": {"error.disk_space": )"
                             << R"({"text": "\u0627 %s %.1f %s \u0628"}}})";
  Pack({"--disk-mb", "2000000000", "--language", "ar=" + translation.string(), "--fill-missing-texts"});
  const std::string dialog = StartIn("ar_SA.UTF-8");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  Screenshot(dialog, "language-ar-reading-order");
  std::vector<Box> shapes = InkShapes("language-ar-reading-order", contents, IDC_MESSAGE_TEXT);
  ASSERT_GE(shapes.size(), 4u);
  const auto byLeft = [](const Box& a, const Box& b) { return a.left < b.left; };
  const Box leftmost = *std::min_element(shapes.begin(), shapes.end(), byLeft);
  const Box rightmost = *std::max_element(shapes.begin(), shapes.end(), [](const Box& a, const Box& b) {
    return a.right < b.right;
  });
  EXPECT_GT(leftmost.width(), leftmost.height()) << "the line does not end with beh at its left";
  EXPECT_GT(rightmost.height(), 2 * rightmost.width()) << "the line does not start with alef at its right";
  CloseAndFinish(dialog);
}

TEST_F(LanguageE2eTest, JapaneseIsDrawnWithRealGlyphs) {
  PackLanguages({"ja"});
  const std::string dialog = StartIn("ja_JP.UTF-8");
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_TITLE).text, "エラー");
  EXPECT_EQ(contents.Of(kCancelButton).text, "キャンセル");
  ExpectInside(contents);
  Screenshot(dialog, "language-ja-disk-space");
  // エ, ラ and ー are three different shapes; missing glyphs would be three
  // equal boxes.
  EXPECT_GE(InkShapeSizes("language-ja-disk-space", contents, IDC_TITLE), 3);
  EXPECT_GE(InkShapeSizes("language-ja-disk-space", contents, kCancelButton), 3);
  CloseAndFinish(dialog);
}

TEST_F(LanguageE2eTest, TheDiskSpaceErrorInThreeLanguagesSideBySide) {
  PackLanguages({"de", "ja", "ar"});
  std::vector<std::string> shots;
  for (const std::string locale : {"de_DE.UTF-8", "ja_JP.UTF-8", "ar_SA.UTF-8"}) {
    const std::string dialog = StartIn(locale);
    ASSERT_FALSE(dialog.empty());
    const std::string name = "languages-" + locale.substr(0, 2);
    Screenshot(dialog, name);
    shots.push_back((ScreenshotDir() / (name + ".png")).string());
    CloseAndFinish(dialog);
  }
  // Each picture with a white border of its own, then all in one row.
  std::vector<std::string> arguments = {"-background", "white", "-gravity", "north"};
  for (const std::string& shot : shots) arguments.push_back(shot);
  arguments.insert(arguments.end(), {"-bordercolor", "white", "-border", "8", "+append",
                                     (ScreenshotDir() / "languages.png").string()});
  const ProgramOutput joined = RunHostProgram(HostTool("convert"), arguments);
  EXPECT_EQ(joined.status, 0) << joined.output;
}

}  // namespace
}  // namespace varnox::e2e
