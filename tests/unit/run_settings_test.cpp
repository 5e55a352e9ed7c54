/*
 * Drives ResolveSettings with typed argument strings, split by SplitCommandLine first, and checks
 * what comes out: the RunSettings fields, the command line rebuilt for the payload, the help flag
 * and the log text. The file system is a fake whose relative paths resolve against C:\work, and a
 * redirected log is read back from its map of files. DefaultTempFolder is tested apart from that,
 * with a table of folder answers whose lengths sit on either side of its limits.
 */
#include "cmdline/run_settings.h"

#include <gtest/gtest.h>

#include "cmdline/argument_vector.h"
#include "tests/unit/fakes.h"

namespace varnox::cmdline {
namespace {

class RunSettingsTest : public ::testing::Test {
 protected:
  // The program name goes in front because SplitCommandLine takes a whole command line. Neither
  // settings nor help is reset here, so a second call in one test starts from what the first one
  // left.
  ResultCode Resolve(const std::wstring& arguments) {
    return ResolveSettings(SplitCommandLine(L"prog.exe " + arguments), settings, help, {files, log});
  }
  // Closes the log before looking, so the content is read once the log is done with the file. A
  // path that was never written gives "<no file>", which tests compare against instead of failing
  // on a missing key.
  std::string LogFile(const std::wstring& path) {
    log.CloseLogFile();
    return files.files.count(path) ? files.files.at(path) : "<no file>";
  }

  testing::FakeFileSystem files;
  testing::FakeCodec codec;
  // Has to stay below files and codec: members are constructed in order of declaration, and the
  // log is built from both.
  log::DiagnosticLog log{files, codec};
  RunSettings settings;
  bool help = false;
};

TEST_F(RunSettingsTest, NoParametersGiveTheDefaults) {
  EXPECT_EQ(Resolve(L""), kOk);
  EXPECT_FALSE(settings.m_bZeroGuid);
  EXPECT_TRUE(settings.m_bRemoveFolder);
  EXPECT_TRUE(settings.m_bRun);
  EXPECT_FALSE(settings.m_bSilent);
  EXPECT_EQ(settings.m_strTempFolder, *files.tempPath);
  EXPECT_EQ(settings.m_strCommandLine, L"");
  EXPECT_FALSE(help);
  EXPECT_TRUE(files.files.empty());
  // Without a log parameter no file is opened, so the text is still pending and can be compared
  // whole.
  EXPECT_EQ(log.PendingText(),
            L"Command line params \nTemp folder 'C:\\Users\\me\\AppData\\Local\\Temp\\'\n"
            L"Zero Guid 'NotSet'\nKeep 'NotSet'\n");
}

TEST_F(RunSettingsTest, SwitchesSetFlagsAndOnlyTheSilentOneIsPassedOn) {
  EXPECT_EQ(Resolve(L"/IAgreeToTheEULA -dontrun /zeroguid /keep /Keep extra"), kOk);
  EXPECT_TRUE(settings.m_bSilent);
  EXPECT_FALSE(settings.m_bRun);
  EXPECT_TRUE(settings.m_bZeroGuid);
  EXPECT_FALSE(settings.m_bRemoveFolder);
  // /Keep is not keep: it goes to the payload.
  EXPECT_NE(settings.m_strCommandLine.find(L"/Keep "), std::wstring::npos);
  // The search is case sensitive, so the /Keep that was passed on does not match here.
  EXPECT_EQ(settings.m_strCommandLine.find(L"/keep"), std::wstring::npos);
  EXPECT_EQ(settings.m_strCommandLine.find(L"dontrun"), std::wstring::npos);
  EXPECT_EQ(settings.m_strCommandLine.find(L"zeroguid"), std::wstring::npos);
  EXPECT_NE(settings.m_strCommandLine.find(L"/IAgreeToTheEULA "), std::wstring::npos);
  EXPECT_NE(log.PendingText().find(L"Zero Guid 'Set'\nKeep 'Set'\n"), std::wstring::npos);
}

TEST_F(RunSettingsTest, LogPathIsMadeAbsoluteOpenedAndPassedOn) {
  files.directories.insert(L"C:\\work\\logs");
  EXPECT_EQ(Resolve(L"log logs\\run.log /IAgreeToTheEULA extra"), kOk);
  // Not the order typed: the unknown word comes first, then the recognised parameters. /log stands
  // before /IAgreeToTheEULA, as their buckets 8 and 16 do in the string map's tests.
  EXPECT_EQ(settings.m_strCommandLine, L"extra /log \"C:\\work\\logs\\run.log\" /IAgreeToTheEULA ");
  const std::string text = LogFile(L"C:\\work\\logs\\run.log");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  // Pending text ends its lines with \n, the file with \r\n.
  EXPECT_EQ(text.rfind("Command line params extra /log \"C:\\work\\logs\\run.log\" /IAgreeToTheEULA \r\n", 0), 0u)
      << text;
}

TEST_F(RunSettingsTest, LogPathThatIsAFolderGetsTheStandardFileName) {
  EXPECT_EQ(Resolve(L"log D:\\Logs"), kOk);
  EXPECT_EQ(settings.m_strCommandLine, L"/log \"D:\\Logs\\BWInstall.log\" ");
  EXPECT_NE(LogFile(L"D:\\Logs\\BWInstall.log"), "<no file>");
}

TEST_F(RunSettingsTest, LogAsTheLastTokenLogsToTheDrivesRoot) {
  // No value follows the word, yet this is no error: the log falls back to the standard file name.
  EXPECT_EQ(Resolve(L"log"), kOk);
  EXPECT_EQ(settings.m_strCommandLine, L"/log \"C:\\BWInstall.log\" ");
  EXPECT_NE(LogFile(L"C:\\BWInstall.log"), "<no file>");
}

TEST_F(RunSettingsTest, ALogPathTheCodePageCannotSpellStillTakesTheLog) {
  files.directories.insert(L"C:\\work\\\u4e2d");
  EXPECT_EQ(Resolve(L"log \u4e2d\\run.log"), kOk);
  // The file is opened by its wide path; its text stays in the code page.
  EXPECT_EQ(LogFile(L"C:\\work\\\u4e2d\\run.log").rfind("Command line params /log \"C:\\work\\?\\run.log\" \r\n", 0), 0u);
}

TEST_F(RunSettingsTest, PathParametersInSwitchFormAreRefused) {
  struct Case {
    std::wstring arguments;
    ResultCode expected;
  };
  // A path parameter needs its bare form; a slash or a dash before it is refused. The last row
  // shows that a question mark outranks that refusal.
  const Case cases[] = {
      {L"/log D:\\x.txt", kInvalidParameter},
      {L"-temp C:\\t", kInvalidParameter},
      {L"/extract C:\\e", kInvalidParameter},
      {L"/products x", kOk},  // not a path parameter
      {L"/log x ?", kHelpRequested},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.arguments), c.expected) << std::string(c.arguments.begin(), c.arguments.end());
  }
  EXPECT_TRUE(files.files.empty());  // the log was never redirected
}

TEST_F(RunSettingsTest, HelpIsAskedByAnyFormOfTheQuestionMark) {
  for (const wchar_t* arguments : {L"?", L"-?", L"/?"}) {
    // Resolve leaves the flag set, so without this the second and third forms would pass on the
    // first one's result.
    help = false;
    EXPECT_EQ(Resolve(arguments), kHelpRequested);
    EXPECT_TRUE(help);
  }
  EXPECT_NE(log.PendingText().find(L"Ask for help\n"), std::wstring::npos);
}

TEST_F(RunSettingsTest, TempAndExtractValues) {
  // Against C:\work, sub\t becomes C:\work\sub\t and ..\out climbs one level to C:\out.
  EXPECT_EQ(Resolve(L"temp sub\\t extract ..\\out products P"), kOk);
  EXPECT_EQ(settings.m_strTempFolder, L"C:\\work\\sub\\t");
  // temp goes on as typed, extract absolute, products as typed
  EXPECT_NE(settings.m_strCommandLine.find(L"/temp \"sub\\t\" "), std::wstring::npos);
  EXPECT_NE(settings.m_strCommandLine.find(L"/extract \"C:\\out\" "), std::wstring::npos);
  EXPECT_NE(settings.m_strCommandLine.find(L"/products \"P\" "), std::wstring::npos);
}

TEST_F(RunSettingsTest, APathTooLongForAnAbsoluteFormIsUsedAsTyped) {
  // 303 characters, more than the 260 of MAX_PATH.
  const std::wstring longPath = L"C:\\" + std::wstring(300, L'a');
  EXPECT_EQ(Resolve(L"temp " + longPath), kOk);
  EXPECT_EQ(settings.m_strTempFolder, longPath);
}

TEST(DefaultTempFolderTest, FirstSourceThatQualifies) {
  // The prefix counts three characters: 3 + 97 = 100, and 3 + 87 = 90 for the common folder below.
  const std::wstring len100 = L"C:\\" + std::wstring(97, L'x');
  const std::wstring len101 = len100 + L"y";
  const std::wstring common90 = L"C:\\" + std::wstring(87, L'c');
  const std::wstring common89 = L"C:\\" + std::wstring(86, L'c');
  struct Case {
    const char* name;
    std::optional<std::wstring> temp;  // nothing: the query fails
    std::optional<std::wstring> roaming;
    std::optional<std::wstring> common;
    std::wstring expected;
  };
  // A user temp path is accepted up to 100 characters; at 101 the roaming folder is next, then the
  // common one. The common folder gets its subfolder only below 90: 89 plus the 10 added
  // characters makes 99. A failed temp query differs from one that is too long, since it does not
  // move on to roaming.
  const Case cases[] = {
      {"user temp of 100", len100, L"C:\\R", L"C:\\P", len100},
      {"user temp of 101 falls to roaming", len101, L"C:\\R", L"C:\\P", L"C:\\R"},
      {"failed temp query is taken empty", std::nullopt, L"C:\\R", L"C:\\P", L""},
      {"user temp beyond every buffer falls to roaming", L"C:\\" + std::wstring(2000, L'z'), L"C:\\R", L"C:\\P",
       L"C:\\R"},
      {"roaming too long, common gets the subfolder", len101, len101, L"C:\\P", L"C:\\P\\Brackwell"},
      {"common of 89 gets the subfolder", len101, std::nullopt, common89, common89 + L"\\Brackwell"},
      {"common of exactly 90 does not", len101, std::nullopt, common90, common90},
      {"everything fails: the system drive", len101, std::nullopt, std::nullopt, L"C:"},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem files;
    files.tempPath = c.temp;
    files.roamingAppData = c.roaming;
    files.commonAppData = c.common;
    EXPECT_EQ(DefaultTempFolder(files), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace varnox::cmdline
