// Translations packed into an installer: what build refuses (by name, with
// nothing written), how each language is stored beside the stub's own
// table, the shipped translations and the translator's template, and the
// round trip through inspect --json and build --config.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "res/string_table.h"
#include "res/texts.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_line.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/languages/language_tables.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/languages/translation.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The LANGID under which the fixture stores the stub's own table. Settings are looked up under it,
// and a translation's blocks lie beside it under LANGIDs of their own.
constexpr std::uint16_t kBase = VARNOX_BASE_LANGUAGE;

// Replaces a file that is already there and creates the folders above it. Binary mode keeps line
// ends as given, so what a test writes is byte for byte what the packer reads.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads in binary mode, so texts can be compared byte for byte. A file that cannot be opened reads
// as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The translator's template made a German translation: every text as the
// English (whose conversions it shares), a few of them translated.
Json German() {
  // Parsed afresh on each call, so a test may change its copy freely. The ordered Json keeps the
  // keys in the template's order.
  Json file = Json::parse(TranslationTemplate());
  file["language"] = "de";
  file["texts"]["button.cancel"]["text"] = "Abbrechen";
  // The conversions stay in the English's order (%s, %.1f, %s); only the words around them change.
  // Another order or type would make this valid starting file a refused one.
  file["texts"]["error.disk_space"]["text"] = "Zu wenig Platz auf Laufwerk \u201E%s\u201C: %.1f %s werden ben\u00F6tigt.";
  file["texts"]["about.caption"]["text"] = "Info \u00FCber %s";
  return file;
}

// The entries of string-table block |block| in |language|, by id.
std::map<std::uint32_t, std::u16string> BlockEntries(const TypeMap& types, std::uint16_t block,
                                                     std::uint16_t language) {
  // A language without the block gives an empty map. A block that no language has makes at()
  // throw, which fails the test. Empty slots are left out, so an empty string and an absent one
  // look the same to callers: count() is 0 and at() throws.
  std::map<std::uint32_t, std::u16string> entries;
  const auto& languages = types.at(ResourceKey::Id(kTypeString)).at(ResourceKey::Id(block));
  const auto found = languages.find(language);
  if (found == languages.end()) return entries;
  const StringBlock decoded = DecodeStringBlock(found->second.Load());
  for (std::uint32_t i = 0; i < 16; ++i) {
    // A string-table block holds 16 consecutive ids, and numbering starts at block 1. Block 11
    // begins at (11 - 1) * 16 = 160, so its slot 3 is id 163.
    if (!decoded[i].empty()) entries[(block - 1u) * 16 + i] = decoded[i];
  }
  return entries;
}

// Gives each test a folder with a stub, a payload of one program and a complete German
// translation. Build runs the packer on them with the test's own options added, and the tests then
// read the resources of the written file. The stub's table has both texts and settings, because a
// language's copy of a block must bring the settings in it along.
class PackLanguagesTest : public ::testing::Test {
 protected:
  PackLanguagesTest() {
    // A stub whose own table holds the English texts and a few settings in
    // the blocks that are translated.
    testing::PeLayout layout;
    // The stub gets exactly the English of the packer's own table. A translation made from the
    // template therefore matches it, and a build gives no warning about changed English.
    for (const TranslatableText& text : TranslatableTexts()) SetString(layout.resources, text.id, text.english, kBase);
    SetString(layout.resources, IDS_PRODUCT_NAME, u"Quelby", kBase);
    SetString(layout.resources, IDS_REQUIRED_DISK_MB, u"100", kBase);
    SetString(layout.resources, IDS_DOTNET_20, u"-1", kBase);
    SetString(layout.resources, IDS_HELP_PAGE, u"https://help.example", kBase);
    testing::WritePe(stub, layout);
    Write(dir / "payload" / "Setup.exe", "program");
    Write(dir / "de.json", German().dump(2));
  }

  // Runs the packer within the test process and returns its status and both outputs. The payload
  // always comes from the command line here, so tests that take it from a project file call
  // RunPackerCommand themselves. |toolFolder| stands for the folder the tool lies in, from which
  // shipped translations are looked up.
  testing::PackerRun Build(std::vector<std::string> args, const fs::path& toolFolder = {}) {
    std::vector<std::string> line = {"build", "--stub", stub.string(), "-o", out.string(), "--payload",
                                     (dir / "payload").string()};
    line.insert(line.end(), args.begin(), args.end());
    line = testing::NamedBuild(std::move(line));
    std::ostringstream output, errors;
    const int status = RunPacker(line, output, errors, toolFolder);
    return {status, output.str(), errors.str()};
  }

  // Returns the path as a string, ready to be joined to "de=". A second call with the same name
  // replaces the file.
  std::string File(const std::string& name, const Json& translation) {
    Write(dir / name, translation.dump(2));
    return (dir / name).string();
  }

  // Must stay declared before |stub| and |out|: members are initialised in the order of
  // declaration, and both paths are built from this one. The test's name in the path keeps the
  // files of different tests apart.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path stub = dir / "stub.exe";
  fs::path out = dir / "out.exe";
};

// Each case runs a whole build and expects its status, a part of its message and no output file.
// |out| is not removed between cases, so a single build that wrongly succeeds makes the later
// cases fail too; look at the first failure.
TEST_F(PackLanguagesTest, EveryBadTranslationIsRefusedByNameAndNothingIsWritten) {
  // Starts from the valid German file and changes one text, so that this text is the one reason
  // for a refusal.
  const auto with = [](const std::string& key, const std::string& text) {
    Json file = German();
    file["texts"][key]["text"] = text;
    return file;
  };
  // Leaves the key out altogether, which is reported as a missing text; an empty text, made with
  // the helper above, has a message of its own.
  const auto without = [](const std::string& key) {
    Json file = German();
    file["texts"].erase(key);
    return file;
  };
  // Indexing a key that is not there adds it, so this file holds every known text and one more.
  Json unknown = German();
  unknown["texts"]["button.okay"] = {{"text", "OK"}};
  Json misspelt = German();
  // Replaces the whole entry, so "text" is gone as well as "txt" being new. The message expected
  // is the one about the unknown field, which points at the misspelling.
  misspelt["texts"]["button.ok"] = {{"txt", "OK"}};
  Json french = German();
  french["language"] = "fr";
  Json noLanguage = German();
  noLanguage.erase("language");
  // A Json object cannot hold one key twice, so the duplicate is spliced into the dumped text,
  // just before the first "button.cancel".
  std::string twice = German().dump();
  twice.insert(twice.find("\"button.cancel\""), "\"button.cancel\": {\"text\": \"Weg\"}, ");

  // One refusal: the options, the file they name and a part of the message that must appear. |raw|
  // serves the contents a Json value cannot express, such as a repeated key or broken syntax.
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "@NAME": the file NAME written from |file|
    Json file;
    std::string message;
    std::string raw = "";  // the file's text instead of |file|
    int status = 1;        // 2: a bad value of --language
  };
  // The lengths sit just above the limits: 21 against 20, 41 against 40, 121 against 120.
  // Conversions count as written, so "%s" and 1023 letters make 1025 characters. Rows that refuse
  // a tag keep the German file even for en-US and en, and the message expected is about the tag,
  // not about the file's language. Status 2 marks a tag that is no usable value for the option; a
  // well-formed request that is refused later gives 1.
  const Case cases[] = {
      {"a key no text has", {"--language", "de=@f"}, unknown, "texts.button.okay: unknown key"},
      {"a field no text has", {"--language", "de=@f"}, misspelt, "texts.button.ok.txt: unknown key"},
      {"a missing text", {"--language", "de=@f"}, without("button.no"), "no text for button.no; translate them"},
      {"an empty text", {"--language", "de=@f"}, with("button.ok", ""), "texts.button.ok: empty"},
      {"a conversion of another type", {"--language", "de=@f"}, with("error.disk_space", "%s: %d %s"),
       "texts.error.disk_space: conversion 2 is \"%d\" where the English has \"%.1f\""},
      {"conversions in another order", {"--language", "de=@f"}, with("error.payload_exit_code", "0x%08x: %s"),
       "texts.error.payload_exit_code: conversion 1 is \"%08x\""},
      {"a conversion too few", {"--language", "de=@f"}, with("about.caption", "Info"),
       "texts.about.caption: its conversions (none) are not the English text's (%s)"},
      {"a conversion too many", {"--language", "de=@f"}, with("button.ok", "OK %s"),
       "texts.button.ok: its conversions (%s) are not the English text's (none)"},
      {"a 64-bit argument", {"--language", "de=@f"}, with("error.failed_to_run", "%s: 0x%I64x"),
       "conversion 2 is \"%I64x\""},
      {"a width from an argument", {"--language", "de=@f"}, with("error.not_admin", "%*s"), "\"*\""},
      {"a numbered argument", {"--language", "de=@f"}, with("error.not_admin", "%1$s"), "numbered argument"},
      {"a conversion the formatter lacks", {"--language", "de=@f"}, with("error.not_admin", "%n"),
       "\"%n\" is no conversion"},
      {"a % at the end", {"--language", "de=@f"}, with("error.not_admin", "%s 100%"), "a % that starts no conversion"},
      {"a control character", {"--language", "de=@f"}, with("button.ok", "O\aK"), "the control character U+0007"},
      {"a C1 control character", {"--language", "de=@f"}, with("button.ok", "O\u0085K"), "U+0085"},
      {"a bidi override", {"--language", "de=@f"}, with("error.not_admin", "\u202E%s"), "override or isolate U+202E"},
      {"a precision that hides the name", {"--language", "de=@f"}, with("error.not_admin", "%.0s"),
       "\"%.0s\" where the English has \"%s\": a translation keeps the English's flags, width and precision"},
      {"a field wider than any window", {"--language", "de=@f"},
       with("error.failed_to_run", "Fehler %99999s 0x%08x."), "\"%99999s\""},
      {"a code cut to nothing", {"--language", "de=@f"}, with("error.failed_to_run", "%s 0x%.0x."), "\"%.0x\""},
      {"a bidi isolate", {"--language", "de=@f"}, with("error.not_admin", "\u2068%s\u2069"), "U+2068"},
      {"a line separator", {"--language", "de=@f"}, with("error.not_admin", "%s\u2028x"), "format character U+2028"},
      {"a zero-width space", {"--language", "de=@f"}, with("button.ok", "O\u200BK"), "U+200B"},
      {"a byte order mark", {"--language", "de=@f"}, with("button.ok", "\uFEFFOK"), "U+FEFF"},
      {"a deprecated format control", {"--language", "de=@f"}, with("button.ok", "O\u206AK"), "U+206A"},
      {"an interlinear annotation", {"--language", "de=@f"}, with("button.ok", "O\uFFF9K"), "U+FFF9"},
      {"a button too long", {"--language", "de=@f"}, with("button.cancel", std::string(21, 'x')),
       "texts.button.cancel: 21 characters (UTF-16 units); its window takes at most 20"},
      {"a heading too long", {"--language", "de=@f"}, with("dialog.error_heading", std::string(41, 'x')), "at most 40"},
      {"a unit too long", {"--language", "de=@f"}, with("unit.gb", std::string(41, 'x')), "at most 40"},
      {"a label too long", {"--language", "de=@f"}, with("temp_folder.label", std::string(121, 'x')), "at most 120"},
      {"an About line too long", {"--language", "de=@f"}, with("about.notice", std::string(121, 'x')),
       "at most 120"},
      {"a message too long", {"--language", "de=@f"}, with("error.corrupt_file", "%s" + std::string(1023, 'x')),
       "1025 characters"},
      {"a file of another language", {"--language", "de=@f"}, french,
       "language: the file is in \"fr\", not in de, as it is packed"},
      {"a file without its language", {"--language", "de=@f"}, noLanguage, "language: missing"},
      {"a key given twice", {"--language", "de=@f"}, nullptr, "\"button.cancel\" given twice", twice},
      {"a file that is no JSON", {"--language", "de=@f"}, nullptr, "not valid JSON", "{\"language\": \"de\","},
      {"a tag that is no tag", {"--language", "de_DE=@f"}, German(), "\"de_DE\" is not a language tag", "", 2},
      {"a tag Windows does not know", {"--language", "qq-QQ=@f"}, German(), "\"qq-QQ\" is not a language Windows knows", "",
       2},
      {"Chinese without a script", {"--language", "zh=@f"}, German(), "give zh-Hans or zh-Hant", "", 2},
      {"a language given twice", {"--language", "de=@f", "--language", "DE=@f"}, German(),
       "DE=" /* the second */},
      {"the stub's own language", {"--language", "en-US=@f"}, German(), "en-US is the stub's own language"},
      // The loader may take it for the base: a translation there could set
      // what only the base gives.
      {"the stub's own language without its region", {"--language", "en=@f"}, German(),
       "en is the stub's own language"},
      {"a default language not packed", {"--language", "de=@f", "--default-language", "fr"}, German(),
       "--default-language: fr is not packed"},
      {"a default language set twice", {"--language", "de=@f", "--default-language", "de", "--set", "155=0407"},
       German(), "both set the default language"},
  };
  for (const Case& c : cases) {
    // Written even when the case has only |raw|; the null value's text is then replaced in the
    // same file, so the path stays valid for both kinds.
    const std::string file = File("f.json", c.file);
    if (!c.raw.empty()) Write(file, c.raw);
    std::vector<std::string> args;
    for (std::string arg : c.args) {
      // The path is known only at run time, so the table holds the placeholder "@f": "de=@f"
      // becomes "de=" and the path of f.json. One replacement per argument is enough, as no
      // argument names two files.
      if (const auto at = arg.find("@f"); at != std::string::npos) arg.replace(at, 2, file);
      args.push_back(arg);
    }
    const testing::PackerRun run = Build(args);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
  // Given twice names both.
  const std::string file = File("f.json", German());
  // Checked outside the table because the message holds the file's path. Tags are compared without
  // regard to case: "DE" is the language "de" with LANGID 0007, and the message quotes the first
  // option, which the second one collides with.
  const testing::PackerRun twiceGiven = Build({"--language", "de=" + file, "--language", "DE=" + file});
  EXPECT_NE(twiceGiven.err.find("de (0007) is given twice: --language de=" + file + " packs it already"),
            std::string::npos)
      << twiceGiven.err;
}

// Being well formed and being known are separate questions: "de-CH-1996" is a proper tag without a
// LANGID here, while "de_DE" is no tag at all. "zh" is well formed but gives no LANGID, since it
// does not say which script is meant.
TEST(LanguageTagsTest, WellFormedTagsWindowsKnowsAndWhichNameOneLanguage) {
  struct Case {
    const char* tag;
    bool wellFormed;
    std::optional<std::uint16_t> langid;
  };
  // "DE-at" shows that case does not matter. A LANGID holds the language in its low ten bits and
  // the region above them: 0x0C07 is language 0x07 with sublanguage 3. "de-x" and "de-a" fail
  // because a single-letter subtag needs another after it, and "toolongtag" because a subtag has
  // at most eight characters.
  const Case cases[] = {
      {"de", true, 0x0007},          {"DE-at", true, 0x0C07},       {"pt-BR", true, 0x0416},
      {"sr-Latn-RS", true, 0x241A},  {"zh-Hant", true, 0x7C04},     {"es-419", true, 0x580A},
      {"ca-ES-valencia", true, 0x0803}, {"de-CH-1996", true, std::nullopt}, {"en-US-x-twain", true, std::nullopt},
      {"qq", true, std::nullopt},    {"zh", true, std::nullopt},    {"de_DE", false, std::nullopt},
      {"d", false, std::nullopt},    {"de-", false, std::nullopt},  {"-de", false, std::nullopt},
      {"de--AT", false, std::nullopt}, {"de-x", false, std::nullopt}, {"toolongtag", false, std::nullopt},
      {"", false, std::nullopt},     {"de-a", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWellFormedLanguageTag(c.tag), c.wellFormed) << c.tag;
    const auto found = FindLanguageTag(c.tag);
    // Reduces the result to an optional LANGID, so that a tag not found and a wrong number fail
    // through the same comparison.
    EXPECT_EQ(found ? std::optional<std::uint16_t>(found->langid) : std::nullopt, c.langid) << c.tag;
  }
  // Every LANGID the table gives is given once, so inspect names it by one tag.
  std::set<std::uint16_t> langids;
  for (const LanguageTag& tag : LanguageTags()) EXPECT_TRUE(langids.insert(tag.langid).second) << tag.tag;

  // A region alone does not make another language, but a script does: zh-CN implies the simplified
  // script and so matches zh-Hans, not zh-TW. Plain zh leaves the script open and matches either.
  // Croatian and Serbian share the primary language number 0x1A on Windows, so comparing the low
  // bits of the LANGIDs would wrongly join hr and sr-Latn.
  EXPECT_TRUE(IsSameLanguage("de", "de-AT"));
  EXPECT_TRUE(IsSameLanguage("zh-CN", "zh-Hans"));
  EXPECT_TRUE(IsSameLanguage("zh", "zh-TW"));
  EXPECT_FALSE(IsSameLanguage("zh-CN", "zh-TW"));
  EXPECT_FALSE(IsSameLanguage("hr", "sr-Latn"));
  EXPECT_FALSE(IsSameLanguage("fr", "de"));
  // Four upper-case digits with the leading zero, the form in which the default language is stored
  // as a string of the installer.
  EXPECT_EQ(LanguageIdText(0x0C0C), "0C0C");
}

// Plants one extra string block in a finished installer and asks whether it still counts as built
// from the stub. The same string is planted each time, so the answer turns on the block's number
// and its language alone.
TEST_F(PackLanguagesTest, VerifyStubTakesOnlyTheBlocksABuildWritesForALanguage) {
  ASSERT_EQ(Build({"--language", "de=" + (dir / "de.json").string()}).status, 0);
  struct Case {
    const char* what;
    std::uint16_t block;
    std::uint16_t language;
    std::optional<std::string> difference;
  };
  // The language need not be one that was packed: 0x0411 is accepted without a Japanese
  // translation in the build. The messages give the language in decimal, so 0x1234 appears as
  // 4660.
  const Case cases[] = {
      {"a text block in a packed language", 8, 0x0007, std::nullopt},
      {"a text block in another language Windows knows", 11, 0x0411, std::nullopt},
      {"a settings block in a language", 1, 0x0007, "resource STRING 1 (language 7), which the stub does not carry"},
      {"the default's block in a language", 10, 0x0007, "resource STRING 10 (language 7)"},
      {"a text block in no language Windows knows", 7, 0x1234, "resource STRING 7 (language 4660)"},
      // Where the loader looks when the base language lacks a block.
      {"a text block in the stub's language without its region", 7, 0x0009, "resource STRING 7 (language 9)"},
  };
  for (const Case& c : cases) {
    // Each case starts again from the untouched |out|, so planted blocks do not add up. A block
    // already there in that language is replaced whole. Slot 3 of block 8, for example, is id 7 *
    // 16 + 3 = 115.
    testing::WriteWithChangedResources(out, dir / "changed.exe", [&c](TypeMap& resources) {
      StringBlock block;
      block[3] = u"planted";
      resources[ResourceKey::Id(kTypeString)][ResourceKey::Id(c.block)][c.language] =
          ResourceData::FromBytes(EncodeStringBlock(block));
    });
    const auto difference = StubDifference(dir / "changed.exe", stub);
    if (!c.difference) {
      EXPECT_EQ(difference, std::nullopt) << c.what;
    } else {
      // Must be an ASSERT: the next line dereferences the optional.
      ASSERT_TRUE(difference) << c.what;
      EXPECT_NE(difference->find(*c.difference), std::string::npos) << c.what << ": " << *difference;
    }
  }
}

// The installer passes the same arguments to a translated format as to the English one, so the
// conversions must agree in number, order, type, flags, width and precision. "%s%%" against "%s%s"
// differs because %% uses up no argument: one conversion stands against two.
TEST(TranslationConversionsTest, OnlyWhatTheFormatterReadsAlikeIsTheSame) {
  struct Case {
    const char16_t* text;
    const char16_t* english;
    bool same;
  };
  const Case cases[] = {
      {u"%.1f %s|%08X", u"%.1f %s|%08x", true},  // the letter's case changes nothing but the look
      {u"%.2f %s", u"%.1f %s", false},          // a precision of its own
      {u"%-8s|%08x", u"%s|%08x", false},        // flags and a width of its own
      {u"%s|%x", u"%s|%08x", false},            // nor fewer of them
      {u"100 %% %i", u"%d", true},              // %% takes no argument; i is d
      {u"%ls", u"%s", true},                    // the length the formatter ignores
      {u"%d", u"%u", false},                    // signed is not unsigned
      {u"%c", u"%s", false},                    // a character is not a text
      {u"%lld", u"%d", false},                  // 64 bits are not 32
      {u"%s%%", u"%s%s", false},
      {u"%", u"", false},
  };
  // An empty answer means no problem. A lone "%" is a problem even against an English text without
  // conversions.
  for (const Case& c : cases) {
    EXPECT_EQ(ConversionProblem(c.text, c.english).empty(), c.same) << Utf16ToUtf8(c.text);
  }
  // The marks U+200E and U+200F must pass, as right-to-left texts need them, although
  // bidirectional overrides and isolates are refused. Tab and line breaks are the control
  // characters let through.
  EXPECT_TRUE(CharacterProblem(u"\u200F\u0627\u200E\t\r\n").empty());  // direction marks and line breaks
}

// A language's copy of a block replaces the base's block as a unit when Windows loads a string, so
// settings that share a block with texts must be copied too. The options here change two such
// settings, ids 103 and 100, to show that the copies are taken after the build's own changes and
// not from the stub.
TEST_F(PackLanguagesTest, EachLanguageGetsTheTranslatedBlocksWithTheBaseTablesSettings) {
  Json french = German();
  french["language"] = "fr";
  french["texts"]["button.cancel"]["text"] = "Annuler";
  const testing::PackerRun run =
      Build({"--language", "de-AT=" + (dir / "de.json").string(), "--language", "fr-CA=" + File("fr.json", french),
             "--default-language", "de-AT", "--disk-mb", "7", "--set", "100=not a text"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Every text is given and each "english" field matches the installer's, so not even a warning is
  // expected.
  EXPECT_EQ(run.err, "");
  const PeImage built(out);
  const TypeMap types = ReadResourceTree(built);

  // The tag on the command line decides the language: the German file is de-AT.
  for (const std::uint16_t language : {std::uint16_t{0x0C07}, std::uint16_t{0x0C0C}}) {
    // Goes through the ids of each translated block, 96 to 111 for block 7, and compares what is
    // no text with the base. An id absent on one side counts as empty, so it must be absent or
    // empty on the other.
    for (const std::uint16_t block : res::kTextBlocks) {
      const auto translated = BlockEntries(types, block, language);
      const auto base = BlockEntries(types, block, kBase);
      for (std::uint32_t id = (block - 1u) * 16; id < block * 16u; ++id) {
        if (FindTranslatableText(id)) continue;
        // The settings (103, 138) and any other entry are the base's, after the build's own.
        EXPECT_EQ(translated.count(id) ? translated.at(id) : u"", base.count(id) ? base.at(id) : u"")
            << language << " " << id;
      }
    }
  }
  // The stub says 100 and the option says 7. Finding 100 here would mean the language was copied
  // before the option took effect.
  EXPECT_EQ(BlockEntries(types, 7, 0x0C07).at(IDS_REQUIRED_DISK_MB), u"7");
  EXPECT_EQ(BlockEntries(types, 7, 0x0C07).at(100), u"not a text");
  EXPECT_EQ(BlockEntries(types, 9, 0x0C0C).at(IDS_DOTNET_20), u"-1");
  EXPECT_EQ(BlockEntries(types, 11, 0x0C07).at(IDS_UI_CANCEL), u"Abbrechen");
  EXPECT_EQ(BlockEntries(types, 11, 0x0C0C).at(IDS_UI_CANCEL), u"Annuler");
  // The base table keeps its English beside both translations, so a system in another language
  // still finds it.
  EXPECT_EQ(BlockEntries(types, 11, kBase).at(IDS_UI_CANCEL), u"Cancel");
  // Only the translated blocks are copied; the default language is setting 155.
  EXPECT_FALSE(types.at(ResourceKey::Id(kTypeString)).at(ResourceKey::Id(1)).count(0x0C07));
  // Block 10 holds ids 144 to 159, with the default language at 155. It exists in the base alone,
  // so there is one answer to which language is the default.
  EXPECT_FALSE(types.at(ResourceKey::Id(kTypeString)).at(ResourceKey::Id(10)).count(0x0C07));
  // The LANGID of de-AT as four hexadecimal digits, not the tag.
  EXPECT_EQ(BlockEntries(types, 10, kBase).at(IDS_DEFAULT_LANGUAGE), u"0C07");
  // And verify-stub knows all of it for a build's.
  EXPECT_EQ(StubDifference(out, stub), std::nullopt);

  // English as the default is the stub's own: 155 stays empty.
  fs::remove(out);
  // The default may be the stub's own language though it is not packed, and "en" without a region
  // counts as that. BlockEntries leaves out empty strings, so a count of zero is what an unset
  // string gives.
  ASSERT_EQ(Build({"--language", "de=" + (dir / "de.json").string(), "--default-language", "en"}).status, 0);
  EXPECT_FALSE(BlockEntries(ReadResourceTree(PeImage(out)), 10, kBase).count(IDS_DEFAULT_LANGUAGE));
}

// Shows the chain a missing text falls through: first the default language, then the stub's
// English. French lacks Cancel and takes the German one; neither file has OK, so both end with the
// English. Without --fill-missing-texts a gap is refused, as the table of bad translations shows.
TEST_F(PackLanguagesTest, MissingTextsAreFilledFromTheDefaultLanguageOnlyWhenAsked) {
  Json french = German();
  french["language"] = "fr";
  french["texts"].erase("button.cancel");
  french["texts"].erase("button.ok");
  Json german = German();
  german["texts"].erase("button.ok");
  // Changes the English noted in the file, not the translation. Such a text is packed all the
  // same, with a warning that it was translated from something else.
  german["texts"]["button.yes"]["english"] = "Yes!";
  const std::string fr = File("fr.json", french);
  const std::string de = File("de.json", german);

  // French comes first on the command line although it is filled from German, so the result must
  // not depend on the order of the options.
  const testing::PackerRun run = Build({"--language", "fr=" + fr, "--language", "de=" + de, "--default-language",
                                        "de", "--fill-missing-texts"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: --language de=" + de + ": no text for button.ok; packed with the texts of the "
                         "stub's own language (en-US)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("warning: --language de=" + de + ": button.yes: translated from another English than the "
                         "installer's"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("warning: --language fr=" + fr + ": no text for button.ok, button.cancel; packed with "
                         "the texts of the default language (de)"),
            std::string::npos)
      << run.err;
  const TypeMap types = ReadResourceTree(PeImage(out));
  // French shows the German word here: the default language comes before the English.
  EXPECT_EQ(BlockEntries(types, 11, 0x000C).at(IDS_UI_CANCEL), u"Abbrechen");
  EXPECT_EQ(BlockEntries(types, 11, 0x000C).at(IDS_UI_OK), u"OK");
  EXPECT_EQ(BlockEntries(types, 11, 0x0007).at(IDS_UI_OK), u"OK");
}

// Two layouts are tried: the languages in share beside the tool's bin folder, and share within the
// tool's own folder. Just two files are copied in, so the list in the refusal is known exactly.
TEST_F(PackLanguagesTest, ATagAloneTakesTheShippedTranslationBesideTheTool) {
  const fs::path tool = dir / "prefix" / "bin";
  fs::create_directories(tool);
  const fs::path shipped = dir / "prefix" / "share" / "varnox-pack" / "languages";
  for (const char* name : {"de.json", "fr.json"}) {
    Write(shipped / name, ReadText(fs::path(VARNOX_SOURCE_DIR) / "res" / "languages" / name));
  }
  // A region takes its language's file when none of its own is shipped.
  ASSERT_EQ(Build({"--language", "de", "--language", "fr-CA"}, tool).status, 0);
  // fr-CA has no file of its own and takes fr.json, but its blocks are stored under 0C0C, the
  // LANGID of the tag asked for.
  const TypeMap types = ReadResourceTree(PeImage(out));
  EXPECT_EQ(BlockEntries(types, 11, 0x0007).at(IDS_UI_CANCEL), u"Abbrechen");
  EXPECT_EQ(BlockEntries(types, 11, 0x0C0C).at(IDS_UI_CANCEL), u"Annuler");

  // Removes the first build's result, so that the check for |out| below shows what the refused
  // build did.
  fs::remove(out);
  // The source tree has an it.json, but this tool folder does not. The refusal shows that
  // translations are sought beside the tool, and its status 2 treats the tag as a bad value of the
  // option.
  const testing::PackerRun missing = Build({"--language", "it"}, tool);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no translation of it is shipped"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("the shipped ones are de, fr"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(out));

  // A tool in its build tree finds them beside it; a project file names
  // them by their tags as well.
  const fs::path built = dir / "build" / "release";
  for (const char* name : {"de.json", "fr.json"}) {
    Write(built / "share" / "varnox-pack" / "languages" / name,
          ReadText(fs::path(VARNOX_SOURCE_DIR) / "res" / "languages" / name));
  }
  // The values are tags here, not paths. With no such files beside the project file, they are
  // looked up among the shipped translations as on the command line.
  Write(dir / "project.json", R"({"languages": {"de": "de", "fr-CA": "fr-CA"}})");
  ASSERT_EQ(Build({"--config", (dir / "project.json").string()}, built).status, 0);
  EXPECT_EQ(BlockEntries(ReadResourceTree(PeImage(out)), 11, 0x0C0C).at(IDS_UI_CANCEL), u"Annuler");
}

// Paths in a project file count from its own folder: "../payload" is the fixture's payload and
// "texts/fr.json" lies beside installer.json. A language on the command line replaces the
// project's entry for the same tag instead of being refused as given twice, and the project's
// other languages stay.
TEST_F(PackLanguagesTest, AProjectFileNamesTranslationsRelativeToItselfAndTheCommandLineReplacesOne) {
  Json french = German();
  french["language"] = "fr";
  french["texts"]["button.cancel"]["text"] = "Annuler";
  Write(dir / "project" / "texts" / "fr.json", french.dump());
  Write(dir / "project" / "texts" / "de.json", German().dump());
  Write(dir / "project" / "installer.json",
        R"({"payload": "../payload", "languages": {"fr": "texts/fr.json", "de": "texts/de.json"},
            "defaultLanguage": "fr"})");
  Json other = German();
  // A word that differs from the project's German file, so the result tells which of the two was
  // packed.
  other["texts"]["button.cancel"]["text"] = "Schlie\u00DFen";
  const std::string config = (dir / "project" / "installer.json").string();
  const testing::PackerRun run = testing::RunPackerCommand(
      testing::NamedBuild({"build", "--stub", stub.string(), "-o", out.string(), "--config", config, "--language",
       "de=" + File("other.json", other)}));
  ASSERT_EQ(run.status, 0) << run.err;
  const TypeMap types = ReadResourceTree(PeImage(out));
  EXPECT_EQ(BlockEntries(types, 11, 0x000C).at(IDS_UI_CANCEL), u"Annuler");
  EXPECT_EQ(BlockEntries(types, 11, 0x0007).at(IDS_UI_CANCEL), u"Schlie\u00DFen");
  EXPECT_EQ(BlockEntries(types, 10, kBase).at(IDS_DEFAULT_LANGUAGE), u"000C");

  // Refusals name the project file and the key.
  Write(dir / "project" / "bad.json", R"({"payload": "../payload", "languages": {"fr": 7}})");
  const testing::PackerRun bad = testing::RunPackerCommand(
      testing::NamedBuild({"build", "--stub", stub.string(), "-o", (dir / "bad.exe").string(), "--config",
       (dir / "project" / "bad.json").string()}));
  // The number 7 is neither a path nor a tag. The message leads to the project file and the key in
  // it, as there is no option to name.
  EXPECT_NE(bad.err.find("bad.json: languages.fr: expected a translation file"), std::string::npos) << bad.err;
  Write(dir / "project" / "mixed.json", R"({"payload": "../payload", "languages": {"de": "texts/fr.json"}})");
  const testing::PackerRun mixed = testing::RunPackerCommand(
      testing::NamedBuild({"build", "--stub", stub.string(), "-o", (dir / "bad.exe").string(), "--config",
       (dir / "project" / "mixed.json").string()}));
  // A file named in a project must be in the language of its key, as one given with --language
  // must.
  EXPECT_NE(mixed.err.find("mixed.json: languages.de: language: the file is in \"fr\""), std::string::npos)
      << mixed.err;
  // Both refused builds were given this one output path, so a single check covers them.
  EXPECT_FALSE(fs::exists(dir / "bad.exe"));
}

// A text that is the English (or the default language's) word for word was
// filled in, or never translated: inspect names it rather than calling the
// language whole.
TEST_F(PackLanguagesTest, InspectNamesTheTextsThatAreTheEnglishOrTheDefaultLanguages) {
  // Puts a letter before every English text, so "Cancel" becomes "DCancel" or "FCancel". No text
  // then equals the English or the other language's by accident, and the exceptions made below are
  // the ones inspect must find. The conversions are untouched, so the files stay valid.
  const auto marked = [](const char* language, const char* mark) {
    Json file = Json::parse(TranslationTemplate());
    file["language"] = language;
    for (auto& [key, text] : file["texts"].items()) text["text"] = mark + text["english"].get<std::string>();
    return file;
  };
  Json german = marked("de", "D");
  // The one German text left as the English.
  german["texts"]["button.cancel"]["text"] = german["texts"]["button.cancel"]["english"];
  Json french = marked("fr", "F");
  // The gap is filled from the default language, German, so French holds "DNo" and inspect must
  // report it as the default's text and not as the English.
  french["texts"].erase("button.no");
  const testing::PackerRun built = Build({"--language", "de=" + File("de-marked.json", german), "--language",
                                          "fr=" + File("fr-marked.json", french), "--default-language", "de",
                                          "--fill-missing-texts"});
  ASSERT_EQ(built.status, 0) << built.err;

  const std::string text = testing::RunPackerCommand({"inspect", out.string()}).out;
  EXPECT_NE(text.find("  de\t0007\tevery text, 1 of them the English, the default\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  fr\t000C\tevery text, 1 the default language's (de)\n"), std::string::npos) << text;
  const Json found = Json::parse(testing::RunPackerCommand({"inspect", out.string(), "--json"}).out)["inspected"];
  for (const Json& language : found["languages"]) {
    if (language["tag"] == "de") {
      EXPECT_EQ(language["asEnglish"], Json::array({"button.cancel"}));
      // The default language is not compared with itself; otherwise every one of its texts would
      // be listed here.
      EXPECT_EQ(language["asDefault"], Json::array());
    } else if (language["tag"] == "fr") {
      EXPECT_EQ(language["asEnglish"], Json::array());
      EXPECT_EQ(language["asDefault"], Json::array({"button.no"}));
    }
  }
}

// The inspected JSON must hold all that decides the build. The French gap was filled with English,
// the Chinese file is wholly English and the default is not the base, so each of these has to
// survive the trip.
TEST_F(PackLanguagesTest, InspectJsonBuildsTheSameInstallerAgainWithEveryLanguage) {
  Json french = German();
  french["language"] = "fr";
  french["texts"]["button.cancel"]["text"] = "Annuler";
  french["texts"].erase("button.no");
  Json chinese = Json::parse(TranslationTemplate());
  chinese["language"] = "zh-Hant";
  ASSERT_EQ(Build({"--language", "de=" + (dir / "de.json").string(), "--language", "fr-CA=" + File("fr.json", french),
                   "--language", "zh-TW=" + File("zh.json", chinese), "--default-language", "fr-CA",
                   "--fill-missing-texts"})
                .status,
            0);
  const testing::PackerRun inspected = testing::RunPackerCommand({"inspect", out.string(), "--json"});
  ASSERT_EQ(inspected.status, 0) << inspected.err;
  const Json project = Json::parse(inspected.out);
  EXPECT_EQ(project["defaultLanguage"], "fr-CA");
  EXPECT_EQ(project["languages"]["de"]["texts"]["button.cancel"]["text"], "Abbrechen");
  EXPECT_EQ(project["languages"]["fr-CA"]["texts"]["button.no"]["text"], "No");  // as it was filled in
  EXPECT_EQ(project["languages"].size(), 3u);
  // The default language appears under its own key alone. If string 155 were listed as well, the
  // rebuild would be refused for setting the default twice.
  EXPECT_FALSE(project.contains("strings") && project["strings"].contains("155"));

  // The JSON and the extracted payload go into one folder, since the rebuild gets no --payload and
  // finds its files through the project file.
  Write(dir / "again" / "installer.json", inspected.out);
  ASSERT_EQ(testing::RunPackerCommand({"extract", out.string(), "-o", (dir / "again" / "payload").string(),
                                       "--payload-only"})
                .status,
            0);
  const fs::path again = dir / "again.exe";
  // Runs without --fill-missing-texts, so the JSON must give every text, including those that were
  // filled in the first time.
  const testing::PackerRun rebuilt = testing::RunPackerCommand(
      {"build", "--stub", stub.string(), "--config", (dir / "again" / "installer.json").string(), "-o",
       again.string()});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  // Byte equality covers what the checks above leave out, such as the settings in each language's
  // blocks and the order of resources.
  EXPECT_EQ(testing::FileBytes(again), testing::FileBytes(out));

  // Packed again from the installer itself, its languages go with its old
  // payload unless they are given again.
  const fs::path repacked = dir / "repacked.exe";
  // The finished installer serves as the stub here. Languages left from its first build would show
  // texts that nobody asked for in the new one.
  ASSERT_EQ(testing::RunPackerCommand(testing::NamedBuild({"build", "--stub", out.string(), "-o", repacked.string(),
                                                           "--payload", (dir / "payload").string()}))
                .status,
            0);
  EXPECT_TRUE(CarriedLanguages(ReadResourceTree(PeImage(repacked)), kBase).empty());
}

// An author must be able to pack the template unchanged, so it has to pass every check with its
// English in place of translations.
TEST_F(PackLanguagesTest, TheTemplatePacksAsItIsWrittenAndHoldsTheStubsEnglish) {
  const fs::path file = dir / "template.json";
  ASSERT_EQ(testing::RunPackerCommand({"texts", "--template", "-o", file.string()}).status, 0);
  EXPECT_EQ(ReadText(file), testing::RunPackerCommand({"texts", "--template"}).out);
  const Json parsed = Json::parse(ReadText(file));
  std::vector<std::string> keys;
  for (const auto& [key, entry] : parsed["texts"].items()) {
    keys.push_back(key);
    EXPECT_EQ(entry["text"], entry["english"]) << key;
  }
  std::vector<std::string> table;
  for (const TranslatableText& text : TranslatableTexts()) table.push_back(text.key);
  // Comparing lists instead of sets checks the order too: the template lists its keys as the table
  // does.
  EXPECT_EQ(keys, table);

  // en-GB is packed as a language of its own, though en-US and plain en are refused as the stub's.
  const testing::PackerRun run = Build({"--language", "en-GB=" + file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const TypeMap types = ReadResourceTree(PeImage(out));
  for (const TranslatableText& text : TranslatableTexts()) {
    // The block of an id is id / 16 + 1, the reverse of the sum in BlockEntries: id 160 lies in
    // block 11.
    EXPECT_EQ(BlockEntries(types, static_cast<std::uint16_t>(text.id / 16 + 1), 0x0809).at(text.id), text.english)
        << text.key;
  }
  // Without --template the command has nothing to write and ends with the status of a bad command
  // line.
  EXPECT_EQ(testing::RunPackerCommand({"texts"}).status, 2);
}

// Every text is known once, by its id and by its key, fits its place, and
// lies in a block each language carries.
TEST(TranslatableTextsTest, EveryTextIsKnownOnceAndFitsItsPlace) {
  std::set<std::uint32_t> ids;
  for (const TranslatableText& text : TranslatableTexts()) {
    EXPECT_TRUE(ids.insert(text.id).second) << text.key;
    // Compares addresses, not contents: both lookups must return the table's own entry. A second
    // entry with the same key or id would be found as the first one and fail here.
    EXPECT_EQ(FindTranslatableText(text.key), &text);
    EXPECT_EQ(FindTranslatableText(text.id), &text);
    // Length is counted in UTF-16 units, as it is for translations, so the English obeys the limit
    // that translators are held to.
    EXPECT_LE(std::u16string_view(text.english).size(), text.maxLength) << text.key;
    const auto blocks = res::kTextBlocks;
    // A text outside these blocks would not be copied for any language and would stay English in
    // all of them.
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), text.id / 16 + 1), blocks.end()) << text.key;
  }
  // Together with the uniqueness check above, this catches an id that was added to the resources
  // but not to the table, or the other way round.
  EXPECT_EQ(ids.size(), std::size(res::kTextIds));
}

// What the packer ships for authors: each file passes every check as the
// language its name gives, with the table's keys in its order and the
// table's English beside each text.
TEST(ShippedTranslationsTest, EachPassesTheChecksWithExactlyTheTablesKeys) {
  const fs::path folder = fs::path(VARNOX_SOURCE_DIR) / "res" / "languages";
  std::vector<std::string> table;
  for (const TranslatableText& text : TranslatableTexts()) table.push_back(text.key);
  std::set<std::string> shipped;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    // The file's name is its tag: pt-BR.json is read as pt-BR and must also say so inside.
    const std::string tag = entry.path().stem().string();
    shipped.insert(tag);
    const std::string text = ReadText(entry.path());
    try {
      // Throws PackError for a file that breaks a rule, but returns missing texts as a list, which
      // is why that list is checked separately.
      const Translation translation = ReadTranslation(text, tag, entry.path().filename().string());
      EXPECT_TRUE(translation.missing.empty()) << tag;
      EXPECT_EQ(translation.language, tag);
    } catch (const PackError& error) {
      // Records the failure and goes on with the next file, so one run reports every bad
      // translation.
      ADD_FAILURE() << error.what();
      continue;
    }
    const Json parsed = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed["texts"].items()) {
      keys.push_back(key);
      // The lookup is dereferenced at once, so it relies on the key being in the table. Differing
      // English means that the source text changed after this translation was made.
      EXPECT_EQ(Utf8ToUtf16(value["english"].get<std::string>()), FindTranslatableText(key)->english)
          << tag << " " << key;
    }
    // As lists these also compare order and number, so a missing, extra or moved key fails.
    EXPECT_EQ(keys, table) << tag;
  }
  const std::set<std::string> promised = {"ar", "ca", "cs", "da", "de", "el", "es", "fi", "fr", "he",
                                          "hu", "id", "it", "ja", "ko", "nb", "nl", "pl", "pt-BR", "pt-PT",
                                          "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh-CN", "zh-TW"};
  // std::includes needs both ranges sorted, which std::set ensures. More languages than the
  // promised ones may be shipped; removing one of these fails the test.
  EXPECT_TRUE(std::includes(shipped.begin(), shipped.end(), promised.begin(), promised.end()));
}

}  // namespace
}  // namespace varnox::pack
