// The question an interactive run asks before it installs the .NET
// Framework the installer carries, under Wine on a machine without it: Yes
// installs and goes on, No ends the run with the .NET stage's code and no
// second message; the question in English and German at 100 % and 200 %.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "res/resource.h"
#include "tests/e2e/gui_fixture.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// The ids of the question's buttons, used both to read their texts and to click them. They are 1
// and 2, not the 6 and 7 of Windows' IDYES and IDNO.
constexpr int kYesButton = 1;
constexpr int kNoButton = 2;

// Each run is started, its question awaited, read and answered, and only then finished: the
// installer waits on the window in between, so a test that leaves out the click holds it there.
class PrereqGuiTest : public GuiTest {
 protected:
  void PackWithRedist(const std::vector<std::string>& extra = {}) {
    SignInstaller(Win64Dir() / "vxredist.exe", work / "redist.exe");
    std::vector<std::string> options = {"--dotnet-redist", (work / "redist.exe").string()};
    options.insert(options.end(), extra.begin(), extra.end());
    Pack(options);
  }
  // A machine without the framework, whose screen has |dpi| pixels per inch.
  std::map<std::string, std::string> Machine(PrivateMachine& machine, unsigned dpi = 96) {
    char value[16];
    // A registry file takes a dword as hexadecimal digits without a prefix: 96 becomes 00000060
    // and 192 becomes 000000c0. Eight digits and the terminator fit the 16 bytes.
    std::snprintf(value, sizeof(value), "%08x", dpi);
    // Imported before the installer starts, so that its windows are laid out at this scale from
    // the first one on.
    machine.ImportRegistry(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:") +
                           value + "\n");
    std::map<std::string, std::string> environment = machine.Environment();
    environment["VXREDIST_RECORD"] = WindowsPath(work / "redist-record.txt");
    environment["VXREDIST_RELEASE"] = "528040";
    return environment;
  }
};

// Both answers start from the same state, a machine without the framework, so the button alone
// decides between 0x80110409 with nothing run and 0 with setup and payload run.
TEST_F(PrereqGuiTest, YesInstallsTheFrameworkAndNoEndsTheRunWithoutASecondMessage) {
  PackWithRedist();
  struct Case {
    const char* answer;
    int button;
    std::uint32_t exitCode;
  } cases[] = {{"No", kNoButton, 0x80110409}, {"Yes", kYesButton, 0}};
  for (const Case& c : cases) {
    // Both records are shared by the cases; one left by an earlier run would count as this one's.
    fs::remove(record);
    fs::remove(work / "redist-record.txt");
    PrivateMachine machine(work / (std::string("machine-") + c.answer));
    // No switches: /IAgreeToTheEULA would make the run unattended, and it would install without
    // asking.
    Start("", Machine(machine));
    const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
    ASSERT_FALSE(question.empty()) << c.answer;
    const WindowContents contents = Describe(question);
    EXPECT_EQ(contents.Of(IDC_TITLE).text, "Install .NET Framework 4.8 now?");
    EXPECT_EQ(contents.Of(IDC_MESSAGE_TEXT).text,
              "Quelby needs .NET Framework 4.8, which this computer does not have. Setup can install it now (0.2 MB). "
              "Yes installs it and then goes on; No ends setup.");
    EXPECT_EQ(contents.Of(kYesButton).text, "Yes");
    EXPECT_EQ(contents.Of(kNoButton).text, "No");
    // Clicked only after the texts are read, since the window goes away with the answer.
    Click(question, c.button);
    // A second message would hold the run until its time limit.
    const RunResult run = Finish();
    ASSERT_TRUE(run.exitCode.has_value()) << c.answer << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(c.exitCode)) << c.answer << "\n" << Log();
    EXPECT_EQ(fs::exists(record), c.answer == std::string("Yes")) << c.answer << ": whether the payload ran";
    // After No the setup should have written nothing, and the check below counts on that reading
    // as empty text.
    const std::string command = ReadFile(work / "redist-record.txt");
    if (c.answer == std::string("Yes")) {
      // /passive where the unattended run passes /q: someone is at the screen.
      EXPECT_NE(command.find("/passive /norestart /ChainingPackage Quelby"), std::string::npos) << command;
    } else {
      EXPECT_EQ(command, "") << "the setup ran after No";
      EXPECT_NE(Log().find("The user declined the .NET Framework setup\r\n"), std::string::npos) << Log();
    }
    EXPECT_EQ(EntriesIn(temp), 0u) << c.answer << ": a workspace was left";
  }
}

TEST_F(PrereqGuiTest, TheQuestionInEnglishAndGermanAt100And200Percent) {
  PackWithRedist({"--language", "de=" + (SourceDir() / "res" / "languages" / "de.json").string()});
  struct Case {
    const char* locale;
    const char* tag;
    const char* title;
  } languages[] = {{"C.UTF-8", "en", "Install .NET Framework 4.8 now?"},
                   {"de_DE.UTF-8", "de", "Jetzt .NET Framework 4.8 installieren?"}};
  for (const Case& language : languages) {
    for (const unsigned dpi : {96u, 192u}) {
      // Multiplied before dividing, so the whole numbers come out exact: 192 * 100 / 96 is 200.
      // The name tells apart the four machines and their pictures.
      const std::string name = std::string("dotnet-question-") + language.tag + "-" + std::to_string(dpi * 100 / 96);
      PrivateMachine machine(work / ("machine-" + name));
      std::map<std::string, std::string> environment = Machine(machine, dpi);
      // The locale picks the language of the question; German is there only because its file was
      // packed above.
      environment["LC_ALL"] = language.locale;
      Start("", environment);
      const std::string question = WaitForWindow("Quelby", IDC_MESSAGE_TEXT);
      ASSERT_FALSE(question.empty()) << name;
      EXPECT_EQ(Describe(question).Of(IDC_TITLE).text, language.title) << name;
      // Taken while the question is still open, before the click closes it.
      Screenshot(question, name);
      // No ends the run at once, with nothing installed: only the question matters here, and
      // 0x80110409 shows the click arrived.
      Click(question, kNoButton);
      const RunResult run = Finish();
      ASSERT_TRUE(run.exitCode.has_value()) << name << run.runnerOutput;
      EXPECT_EQ(Hex(*run.exitCode), "0x80110409") << name;
    }
  }
}

}  // namespace
}  // namespace varnox::e2e
