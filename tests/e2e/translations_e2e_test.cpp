// Every shipped translation on a 200 % screen, each in a run of its own:
// the signature question, the disk-space error and its About box, the
// temporary-folder prompt and the error after it, each inside the screen
// with every control inside its window, in the translation's own words and
// drawn with real glyphs. A screenshot of each window is left in the
// screenshot folder as translation-TAG-WINDOW.png.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/screen_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;

// The Linux locale whose LC_ALL makes Wine's user speak each shipped
// language. A new translation without a line here fails its test.
const std::map<std::string, std::string> kLocales = {
    {"ar", "ar_SA"}, {"ca", "ca_ES"}, {"cs", "cs_CZ"}, {"da", "da_DK"}, {"de", "de_DE"},    {"el", "el_GR"},
    {"es", "es_ES"}, {"fi", "fi_FI"}, {"fr", "fr_FR"}, {"he", "he_IL"}, {"hu", "hu_HU"},    {"id", "id_ID"},
    {"it", "it_IT"}, {"ja", "ja_JP"}, {"ko", "ko_KR"}, {"nb", "nb_NO"}, {"nl", "nl_NL"},    {"pl", "pl_PL"},
    {"pt-BR", "pt_BR"}, {"pt-PT", "pt_PT"}, {"ro", "ro_RO"}, {"ru", "ru_RU"}, {"sv", "sv_SE"}, {"th", "th_TH"},
    {"tr", "tr_TR"}, {"uk", "uk_UA"}, {"vi", "vi_VN"}, {"zh-CN", "zh_CN"}, {"zh-TW", "zh_TW"},
};

fs::path LanguagesDir() { return SourceDir() / "res" / "languages"; }

std::vector<std::string> ShippedLanguages() {
  std::vector<std::string> tags;
  for (const fs::directory_entry& entry : fs::directory_iterator(LanguagesDir())) {
    if (entry.path().extension() == ".json") tags.push_back(entry.path().stem().string());
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

class TranslationE2eTest : public ScreenTest, public ::testing::WithParamInterface<std::string> {
 protected:
  TranslationE2eTest() { UseDpi(192); }

  std::map<std::string, std::string> Environment(const std::string& locale) { return On({{"LC_ALL", locale + ".UTF-8"}}); }

  // The translation's text of |key|, with the product's name for its %s:
  // in a right-to-left language between the LRM marks (UTF-8) that the
  // installer puts around a Latin value.
  std::string Text(const std::string& key, const std::string& productName = "") const {
    std::string text = m_translation.at("texts").at(key).at("text").get<std::string>();
    if (const std::size_t at = text.find("%s"); at != std::string::npos && !productName.empty()) {
      const std::string language = m_translation.at("language").get<std::string>();
      const std::string mark = language == "ar" || language == "he" ? "\u200E" : "";
      text.replace(at, 2, mark + productName + mark);
    }
    return text;
  }

  // The window inside its screen's work area, each visible control inside
  // the window, and a screenshot of it.
  void ExpectFits(const std::string& window, const std::string& what) {
    const WindowContents contents = Describe(window);
    EXPECT_TRUE(contents.workArea.Contains(contents.window))
        << what << ": " << contents.window.width() << " x " << contents.window.height() << " on "
        << contents.workArea.width() << " x " << contents.workArea.height();
    for (const auto& [id, control] : contents.controls) {
      if (control.visible) {
        EXPECT_TRUE(contents.window.Contains(control.place)) << what << ": control " << id;
      }
    }
    Screenshot(window, "translation-" + GetParam() + "-" + what);
  }

  // How many different sizes of ink shapes |id| shows in the screenshot
  // |what| of |window|.
  long InkShapeSizes(const std::string& window, const std::string& what, int id) {
    return GuiTest::InkShapeSizes("translation-" + GetParam() + "-" + what, Describe(window), id);
  }

  // The height of the ink inside |id|'s rectangle, less |inset| pixels at
  // each side (a button's frame), in the screenshot |what|.
  long InkHeight(const WindowContents& contents, const std::string& what, int id, long inset) {
    const Box control = contents.Of(id).place;
    std::ostringstream crop;
    crop << control.width() - 2 * inset << "x" << control.height() - 2 * inset << "+"
         << control.left - contents.window.left + inset << "+" << control.top - contents.window.top + inset;
    const fs::path shot = ScreenshotDir() / ("translation-" + GetParam() + "-" + what + ".png");
    const ProgramOutput size = RunHostProgram(HostTool("convert"), {shot.string(), "-crop", crop.str(), "+repage",
                                                                    "-fuzz", "25%", "-trim", "-format", "%h", "info:"});
    EXPECT_EQ(size.status, 0) << size.output;
    return std::atol(size.output.c_str());
  }

  nlohmann::json m_translation;
};

TEST_P(TranslationE2eTest, EveryWindowFitsTheScreenAt200PercentInTheTranslationsOwnWords) {
  const std::string tag = GetParam();
  const auto locale = kLocales.find(tag);
  ASSERT_NE(locale, kLocales.end()) << "no locale for the shipped translation " << tag;
  const fs::path file = LanguagesDir() / (tag + ".json");
  m_translation = nlohmann::json::parse(ReadFile(file));
  const std::vector<std::string> language = {"--language", tag + "=" + file.string()};

  // Unsigned and asking for more disk space than any machine has: the
  // question first, then the disk-space error.
  std::vector<std::string> tooMuchDisk = language;
  tooMuchDisk.insert(tooMuchDisk.end(), {"--disk-mb", "2000000000"});
  PackUnsigned(tooMuchDisk);
  Start("", Environment(locale->second));
  const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(question.empty());
  EXPECT_EQ(Describe(question).Of(kOkButton).text, Text("button.yes"));
  EXPECT_EQ(Describe(question).Of(kCancelButton).text, Text("button.no"));
  ExpectFits(question, "signature-question");
  // Inside its frame (2 pixels under Wine at 200 %) and off the focus,
  // which No has: a line of the body's font.
  const long yesText = InkHeight(Describe(question), "signature-question", kOkButton, 5);
  Click(question, kOkButton);
  ASSERT_TRUE(WaitUntilGone(question));

  const std::string dialog = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(dialog.empty());
  const WindowContents contents = Describe(dialog);
  EXPECT_EQ(contents.Of(IDC_TITLE).text, Text("dialog.error_heading"));
  EXPECT_EQ(contents.Of(kCancelButton).text, Text("button.cancel"));
  ExpectFits(dialog, "disk-space");
  EXPECT_GE(InkShapeSizes(dialog, "disk-space", kCancelButton), 2) << "the button's glyphs are missing";
  EXPECT_GE(InkShapeSizes(dialog, "disk-space", IDC_TITLE), 2) << "the heading's glyphs are missing";
  const long heading = InkHeight(contents, "disk-space", IDC_TITLE, 0);

  ChooseLastSystemMenuItem(dialog);
  const std::string about = WaitForWindow(Text("about.caption", "Quelby"), IDC_NOTICE_LINE);
  ASSERT_FALSE(about.empty());
  ExpectFits(about, "about");
  Click(about, kOkButton);
  ASSERT_TRUE(WaitUntilGone(about));
  Click(dialog, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80030070u) << Log();

  // Signed, with a temporary folder it cannot make: the prompt.
  Pack(language);
  temp = work / "missing" / "deeper";
  Start("/dontrun", Environment(locale->second));
  const std::string prompt = WaitForWindow(Text("temp_folder.caption", "Quelby"), IDC_TEMP_FOLDER_LABEL);
  ASSERT_FALSE(prompt.empty());
  const WindowContents promptContents = Describe(prompt);
  EXPECT_EQ(promptContents.Of(IDC_TEMP_FOLDER_LABEL).text, Text("temp_folder.label"));
  ExpectFits(prompt, "temp-folder");
  // Neither focused nor the default button: a plain frame.
  const long cancelText = InkHeight(promptContents, "temp-folder", kCancelButton, 5);
  // The bold heading, one line, as tall as a line of the body's font,
  // which the buttons have: measured by the shorter of two words, and with
  // a pixel per 96 DPI to spare, as a word's accents and descenders
  // ("Mégse") make it that much taller than one without ("Hiba"). A
  // heading in a face without the script's letters is 3 pixels short.
  const long bodyLine = std::min(yesText, cancelText);
  constexpr long kSpare = 2;  // at 192 DPI
  EXPECT_GT(bodyLine, 8) << "no ink in the buttons";
  EXPECT_GE(heading + kSpare, bodyLine) << "the heading is drawn smaller than the body text: " << heading
                                        << " against " << bodyLine;
  Click(prompt, kCancelButton);
  ASSERT_TRUE(WaitUntilGone(prompt));
  const std::string error = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
  ASSERT_FALSE(error.empty());
  ExpectFits(error, "temp-folder-error");
  Click(error, kCancelButton);
  EXPECT_EQ(Finish().exitCode, 0x80004005u) << Log();
}

INSTANTIATE_TEST_SUITE_P(Shipped, TranslationE2eTest, ::testing::ValuesIn(ShippedLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& shipped) {
                           std::string name = shipped.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace varnox::e2e
