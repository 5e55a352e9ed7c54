// The language a run shows its texts in: the choice from the user's UI
// language and the packed ones, texts read in it while settings never are,
// the log in English while the dialog shows the translation, and an
// installer without translations reading exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "report/failure_report.h"
#include "report/text_language.h"
#include "res/string_table.h"
#include "res/texts.h"
#include "tests/unit/fakes.h"
#include "tests/unit/stub_texts.h"

namespace varnox::report {
namespace {

// These tests drive the choice of a run's text language and the reading of texts in it, first
// piece by piece, then through the application object. Under them lies FakeStrings: its entries
// are the base table, its translations hold one table per language id, and translatedReads lists
// the ids read from a translation. TextsInLanguage reads on top of it in the language given to
// Use, so tests without the application call Use themselves before loading. The application takes
// its language from the fake process instead, so whatever the fakes answer must be set before
// InitInstance.
constexpr std::uint16_t kEnglishUs = 0x0409, kGerman = 0x0007, kGermanGermany = 0x0407, kGermanAustria = 0x0C07,
                        kGermanSwiss = 0x0807, kGermanLuxembourg = 0x1007, kGermanLiechtenstein = 0x1407,
                        kFrench = 0x000C, kFrenchFrance = 0x040C, kFrenchCanada = 0x0C0C, kItalian = 0x0410,
                        kJapanese = 0x0411, kChineseHans = 0x0004, kChineseTaiwan = 0x0404, kChinaChinese = 0x0804,
                        kChineseHongKong = 0x0C04, kChineseHant = 0x7C04, kCroatian = 0x041A,
                        kSerbianLatin = 0x081A, kBosnianLatin = 0x141A, kEnglishUk = 0x0809, kArabicSaudi = 0x0401;

// A single entry is enough for a language to count as packed. An empty list leaves no
// translations, so only the base English can be chosen.
testing::FakeStrings PackedIn(const std::vector<std::uint16_t>& languages) {
  testing::FakeStrings strings;
  for (const std::uint16_t language : languages) strings.translations[language][IDS_UI_OK] = L"OK";
  return strings;
}

// A language id holds its primary language in the low ten bits and its region above them: 0x0C07
// and 0x0407 are both primary 0x07, so one German can stand in for another. The expected order is
// the exact id, the neutral one, region 0x0407, then the lowest id. The primary alone does not
// decide: 0x0404 and 0x0804 share 0x04 but differ in script, and 0x041A and 0x081A share 0x1A but
// are Croatian and Serbian, so neither may replace the other.
TEST(TextLanguage, IsChosenFromTheUsersLanguageThenItsRegionsThenTheDefault) {
  struct Case {
    const char* name;
    std::uint16_t user;
    std::vector<std::uint16_t> packed;
    // Four hexadecimal digits in either case are accepted, so L"000c" gives 0x000C. Three digits,
    // a prefix, a trailing space, a G or 0000 count as no default, and a well-formed id helps only
    // if that language is packed.
    std::wstring defaultSetting;
    std::uint16_t chosen;
  };
  // English is the base and needs no packed table, so for 0x0409 and 0x0809 the default L"0407"
  // must not win although German is packed.
  const Case cases[] = {
      {"exact region", kGermanAustria, {kGermanGermany, kGermanAustria}, L"", kGermanAustria},
      {"exact base", kEnglishUs, {kGermanGermany}, L"0407", kEnglishUs},
      {"fr-CA gets the packed regional fr", kFrenchCanada, {kFrenchFrance, kGermanGermany}, L"", kFrenchFrance},
      {"fr-CA gets the packed neutral fr", kFrenchCanada, {kFrench}, L"", kFrench},
      {"neutral before every region", kGermanSwiss, {kGermanAustria, kGermanGermany, kGerman}, L"", kGerman},
      {"primary region before the others", kGermanSwiss, {kGermanLuxembourg, kGermanGermany}, L"", kGermanGermany},
      {"then the lowest id", kGermanLiechtenstein, {kGermanLuxembourg, kGermanAustria}, L"", kGermanAustria},
      {"another English is the base", kEnglishUk, {kGermanGermany}, L"0407", kEnglishUs},
      {"zh-TW never gets zh-CN", kChineseTaiwan, {kChinaChinese, kChineseHans}, L"", kEnglishUs},
      {"zh-TW gets zh-HK", kChineseTaiwan, {kChinaChinese, kChineseHongKong}, L"", kChineseHongKong},
      {"zh-HK gets neutral Hant first", kChineseHongKong, {kChineseTaiwan, kChineseHant}, L"", kChineseHant},
      {"zh-CN gets neutral Hans, never Hant", kChinaChinese, {kChineseTaiwan, kChineseHant, kChineseHans}, L"",
       kChineseHans},
      {"hr never gets sr", kCroatian, {kSerbianLatin, kBosnianLatin}, L"", kEnglishUs},
      {"hr gets the default, as any unpacked language", kCroatian, {kSerbianLatin, kGermanGermany}, L"0407",
       kGermanGermany},
      {"unpacked gets the default", kItalian, {kGermanGermany, kFrench}, L"000C", kFrench},
      {"default in lower case", kItalian, {kGermanGermany, kFrench}, L"000c", kFrench},
      {"default not packed gets the base", kItalian, {kGermanGermany}, L"040C", kEnglishUs},
      {"no default gets the base", kJapanese, {kGermanGermany}, L"", kEnglishUs},
      {"default of three digits", kItalian, {kFrench}, L"00C", kEnglishUs},
      {"default with a prefix", kItalian, {kFrench}, L"0x0C", kEnglishUs},
      {"default not hexadecimal", kItalian, {kFrench}, L"00G0", kEnglishUs},
      {"default with a space", kItalian, {kFrench}, L"000C ", kEnglishUs},
      {"default of zero", kItalian, {kFrench}, L"0000", kEnglishUs},
      {"nothing packed", kArabicSaudi, {}, L"", kEnglishUs},
  };
  for (const Case& c : cases) {
    const testing::FakeStrings strings = PackedIn(c.packed);
    EXPECT_EQ(ChooseTextLanguage(c.user, strings, c.defaultSetting), c.chosen) << c.name;
  }
}

// Every entry set in both the base and a translation, each to a text of its
// own: what the run reads tells which table it came from.
testing::FakeStrings EveryEntryTwice(std::uint16_t language) {
  testing::FakeStrings strings;
  // Ids 0 to 255 take in settings, texts and ids that are neither, so a read from the wrong table
  // gives a wrong string and not an empty one.
  for (std::uint32_t id = 0; id < 256; ++id) {
    strings.entries[id] = L"base " + std::to_wstring(id);
    strings.translations[language][id] = L"translated " + std::to_wstring(id);
  }
  return strings;
}

TEST(TextLanguage, TextsComeFromTheTranslationAndSettingsNeverDo) {
  // The build settings, and every text a user can read.
  const std::vector<std::uint32_t> settings = {0,   1,   103, 138, 139, 140, 141, 142, 143, 144,
                                               145, 147, 148, 149, 150, 151, 152, 153, 154, 155, 200};
  const std::vector<std::uint32_t> texts(std::begin(res::kTextIds), std::end(res::kTextIds));
  // Checked both ways: an id in kTextIds must be translatable, and an id outside it must not be,
  // including those in neither list above.
  for (std::uint32_t id = 0; id < 256; ++id) {
    EXPECT_EQ(res::IsTranslatableText(id), std::find(texts.begin(), texts.end(), id) != texts.end()) << id;
  }
  const testing::FakeStrings strings = EveryEntryTwice(kGermanGermany);
  TextsInLanguage run(strings);
  run.Use(kGermanGermany);
  // Id 103 has both L"base 103" and L"translated 103", so the expected string shows that the
  // translation's entry was passed over, not merely absent.
  for (const std::uint32_t id : settings) {
    EXPECT_FALSE(res::IsTranslatableText(id)) << id;
    EXPECT_EQ(run.Load(id), L"base " + std::to_wstring(id)) << id;
  }
  for (const std::uint32_t id : texts) {
    EXPECT_TRUE(res::IsTranslatableText(id)) << id;
    EXPECT_EQ(run.Load(id), L"translated " + std::to_wstring(id)) << id;
  }
  // The strings compared above would not show a translated setting that was read and then dropped;
  // the fake's own list of reads does.
  for (const std::uint32_t id : strings.translatedReads) EXPECT_TRUE(res::IsTranslatableText(id)) << id;

  // A text the translation lacks is the base's.
  testing::FakeStrings partial = strings;
  // Only this text goes from the copy, so the fallback is tested for a single text and not for a
  // whole language. Its id is 102, as the expected string shows.
  partial.translations[kGermanGermany].erase(IDS_MSG_DISK_SPACE);
  TextsInLanguage partialRun(partial);
  partialRun.Use(kGermanGermany);
  EXPECT_EQ(partialRun.Load(IDS_MSG_DISK_SPACE), L"base 102");
}

TEST(TextLanguage, TheLogIsEnglishWhileTheDialogShowsTheTranslation) {
  testing::FakeAppPlatform platform;
  platform.strings.entries[IDS_MSG_NOT_ADMIN] = testing::StubText(IDS_MSG_NOT_ADMIN);
  // The product name's entry is bait: if it were read, the dialog would name L"Übersetzt" and not
  // Quelby.
  platform.strings.translations[kGermanGermany] = {
      {IDS_MSG_NOT_ADMIN, L"Sie benötigen lokale Administratorrechte, um %s auszuführen."},
      {IDS_PRODUCT_NAME, L"Übersetzt"},
  };
  platform.texts.Use(kGermanGermany);
  // This configuration reads platform.strings directly, so the call to Use on platform.texts
  // cannot reach the log's wording.
  const cmdline::BuildConfiguration english(platform.strings);
  const cmdline::BuildConfiguration texts(platform.texts);
  FailureReporter reporter(english, texts, platform.log, platform.ui);
  const cmdline::RunSettings settings;
  const checks::DotNetRequirement dotNet;
  const checks::DiskSpaceFigures disk;
  reporter.ReportFailure({settings, L"", dotNet, disk, 0}, kNotAdministrator);
  EXPECT_EQ(platform.log.PendingText(), L"You need local administrator privileges to run Quelby.\n");
  EXPECT_EQ(platform.ui.errors,
            std::vector<std::wstring>{L"Sie benötigen lokale Administratorrechte, um Quelby auszuführen.|"});
}

// The application object on fakes: the language it hands the windows, and
// the texts its run reads.
struct LanguageRun : testing::FakeAppPlatform {
  // A test sets process and strings first, then calls this. The application rejects this command
  // line, which brings up one usage error, the window the tests look at. dotnetSetup is declared
  // before app so that it outlives the object it is handed to.
  void Run() {
    process.commandLine = L"setup.exe /log x.txt";
    testing::ScriptedDotNetSetup dotnetSetup;
    app::CVarnoxInstallerApp app({process, files, texts, threading, shell, ui, log, checks, work, reporter, dotnetSetup});
    app.InitInstance();
    app.ExitInstance();
  }
  testing::PassingChecks checks;
  class NoWork final : public app::IInstallerWork {
   public:
    ResultCode Run(cmdline::RunSettings&, app::WorkerContext&, std::int32_t&) override { return kOk; }
  } work;
  // Reads through texts, hence in the language in use at the time of the read. It serves the
  // reporter below for both the log and the dialog, so these runs check the dialog alone.
  cmdline::BuildConfiguration config{texts};
  FailureReporter reporter{config, config, log, ui};
};

// No Austrian German is packed, so 0x0C07 settles on 0x0407. The list of exactly one language
// shows that it was handed to the windows once, and the translated usage text that it was in use
// before the error was worded.
TEST(TextLanguage, IsChosenOnceBeforeTheFirstWindow) {
  LanguageRun run;
  run.process.uiLanguage = kGermanAustria;
  // The base has a usage text of its own, so a run still reading English would show L"usage " and
  // fail the prefix check.
  run.strings.entries[IDS_MSG_USAGE] = L"usage %s";
  run.strings.translations[kGermanGermany][IDS_MSG_USAGE] = L"Aufruf %s";
  run.Run();
  EXPECT_EQ(run.ui.languages, std::vector<std::uint16_t>{kGermanGermany});
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_TRUE(run.ui.errors[0].starts_with(L"Aufruf ")) << testing::Narrow(run.ui.errors[0]);
}

// With nothing packed, even a German user with a German default gets 0x0409. An empty
// translatedReads shows that no text came from a translation on the way.
TEST(TextLanguage, AnInstallerWithoutTranslationsReadsAsBefore) {
  for (const std::uint16_t user : {kGermanGermany, kArabicSaudi, kEnglishUs}) {
    LanguageRun run;
    run.process.uiLanguage = user;
    run.strings.entries[IDS_DEFAULT_LANGUAGE] = L"0407";
    run.Run();
    EXPECT_EQ(run.ui.languages, std::vector<std::uint16_t>{kEnglishUs}) << user;
    EXPECT_TRUE(run.strings.translatedReads.empty()) << user;
    ASSERT_EQ(run.ui.errors.size(), 1u);
    EXPECT_TRUE(run.ui.errors[0].starts_with(L"Command line '/log x.txt' incorrect.")) << user;
  }
}

// Every check passes but the disk space's: 9000 GB are needed on C:.
class DiskFullChecks final : public checks::IStartupChecks {
 public:
  bool IsDllRedirected() override { return false; }
  ResultCode SignatureGate(const cmdline::RunSettings&) override { return kOk; }
  void LogSignerDetails() override {}
  bool IsAdminCheckRequired() override { return false; }
  bool IsUserAdministrator() override { return true; }
  bool CheckDotNet(checks::DotNetRequirement&) override { return true; }
  bool CheckMsiEngine() override { return true; }
  bool CheckFreeDiskSpace(const std::wstring&, checks::DiskSpaceFigures& figures) override {
    // The first figure is the amount required, in thousandths of the unit shown: 9000000 / 1000
    // gives the 9000.0 of the expected texts. The 10 appears in none of them.
    figures = {9000000, 10, L"C:"};
    return false;
  }
};

// The window writes the amount with the user's decimal separator, and in a
// right-to-left language holds the drive and the amount in order with LRM
// marks; the log line is the English one with its point, whatever the
// window shows.
TEST(TextLanguage, TheWindowFollowsTheUsersLocaleAndDirectionWhileTheLogStaysAsItWas) {
  const std::wstring m = L"\u200E";
  const std::wstring logged = L"Insufficient disk space on drive 'C:'. 9000.0 GB of free disk space is required.\n";
  struct Case {
    const char* name;
    std::uint16_t user;
    std::wstring separator;
    std::wstring window;
  };
  // The separator follows the user's locale and not the text's language: English text with a comma
  // gives 9000,0. An empty separator leaves the point. In the Arabic row the drive and the amount
  // each stand between two marks while the unit, itself translated, stays outside them; the other
  // rows have no marks.
  const Case cases[] = {
      {"German with a comma", kGermanGermany, L",",
       L"Nicht genügend Speicherplatz auf Laufwerk „C:“. 9000,0 GB freier Speicherplatz erforderlich.|"},
      {"German, no answer from the system", kGermanGermany, L"",
       L"Nicht genügend Speicherplatz auf Laufwerk „C:“. 9000.0 GB freier Speicherplatz erforderlich.|"},
      {"Arabic with the Arabic separator", kArabicSaudi, L"\u066B",
       L"\u0645\u0633\u0627\u062d\u0629 \"" + m + L"C:" + m + L"\" " + m + L"9000\u066B0" + m +
           L" \u063a\u064a\u063a\u0627|"},
      {"English with a point", kEnglishUs, L".",
       L"Insufficient disk space on drive 'C:'. 9000.0 GB of free disk space is required.|"},
      {"English for a user whose locale writes a comma", kEnglishUs, L",",
       L"Insufficient disk space on drive 'C:'. 9000,0 GB of free disk space is required.|"},
  };
  for (const Case& c : cases) {
    testing::FakeAppPlatform platform;
    // insert leaves an entry the fake already has as it is, so the fake's own values win over the
    // stub's English.
    platform.strings.entries.insert(testing::StubTexts().begin(), testing::StubTexts().end());
    platform.strings.translations[kGermanGermany] = {
        {IDS_MSG_DISK_SPACE, L"Nicht genügend Speicherplatz auf Laufwerk „%s“. %.1f %s freier Speicherplatz erforderlich."}};
    platform.strings.translations[kArabicSaudi] = {{IDS_MSG_DISK_SPACE, L"\u0645\u0633\u0627\u062d\u0629 \"%s\" %.1f %s"},
                                                   {IDS_MSG_UNIT_GB, L"\u063a\u064a\u063a\u0627"}};
    platform.process.commandLine = L"setup.exe";
    platform.process.uiLanguage = c.user;
    platform.process.decimalSeparator = c.separator;
    DiskFullChecks checks;
    class NoWork final : public app::IInstallerWork {
     public:
      ResultCode Run(cmdline::RunSettings&, app::WorkerContext&, std::int32_t&) override { return kOk; }
    } work;
    const cmdline::BuildConfiguration english(platform.strings);
    // Built before the language is known: it reads through platform.texts, so its wording follows
    // a choice the application makes later.
    const cmdline::BuildConfiguration shown(platform.texts);
    FailureReporter reporter(english, shown, platform.log, platform.ui);
    testing::ScriptedDotNetSetup dotnetSetup;
    app::CVarnoxInstallerApp app({platform.process, platform.files, platform.texts, platform.threading, platform.shell,
                                  platform.ui, platform.log, checks, work, reporter, dotnetSetup});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), kMediumFull) << c.name;
    EXPECT_EQ(platform.ui.errors, std::vector<std::wstring>{c.window}) << c.name;
    const std::wstring log = platform.log.PendingText();
    // Searched for and not compared whole, since a run of the whole application may log other
    // lines too.
    EXPECT_NE(log.find(logged), std::wstring::npos) << c.name << "\n" << testing::Narrow(log);
    EXPECT_EQ(log.find(m), std::wstring::npos) << c.name;
  }
}

}  // namespace
}  // namespace varnox::report
