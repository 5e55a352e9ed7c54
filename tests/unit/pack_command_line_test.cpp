// varnox-pack as authors drive it: the command line's exit statuses and
// messages, the project file (relative paths, flags over the file, refusals
// by key), and the round trip from an installer to a project file and back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "res/string_table.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/picture_files.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/packed_installer.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::PackerRun;

// The list starts after the program's name, so its first element is an option such as --version or
// a command such as build. The outcome's status, out and err are what the tests below compare.
Outcome Pack(const std::vector<std::string>& args) { return testing::RunPackerCommand(args); }

// Creates the parent folders first, because an ofstream does not make them. Binary mode keeps "\n"
// and UTF-8 bytes as given on every platform. The stream is a temporary that closes at the end of
// its statement, so the text is on disk before the next command runs. An existing file is
// replaced, which the table tests rely on when they reuse one name.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the map by value: the PackedInstaller is a temporary and is gone once the function
// returns, so callers need a table of their own to keep.
std::map<std::uint32_t, std::u16string> Strings(const fs::path& installer) { return PackedInstaller(installer).strings(); }

// Gives a test a folder named after it, a stub and a two-file payload. GoogleTest makes a new
// fixture object per test, so what one test adds to the payload or project folder is kept apart
// from the others by the folder's name.
class PackCommandLineTest : public ::testing::Test {
 protected:
  // The body runs after the member initializers below, so dir and stub are already set here. The
  // program sits in a subfolder so that tests can check how a nested path is given, stored and
  // rebuilt.
  PackCommandLineTest() {
    testing::PeLayout layout;
    testing::WritePe(stub, layout);
    Write(dir / "project" / "payload" / "sub" / "Setup.exe", "program");
    Write(dir / "project" / "payload" / "data.txt", "data");
  }

  // Must stay declared before stub, which is built from it: members are initialised in declaration
  // order. current_test_info() is valid here because the fixture is constructed while its test is
  // running.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path stub = dir / "stub.exe";
};

// Runs a table of whole command lines. Mistakes in the command line itself give 2 and the pointer
// to the help; the well-formed build whose stub does not exist gives 3 and no pointer.
TEST_F(PackCommandLineTest, ExitStatusesAndMessagesFollowConvention) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // in the output for status 0, else in the errors
    bool pointer;         // the errors end in one line pointing at the help
  } cases[] = {
      {{"--version"}, 0, "varnox-pack " VARNOX_VERSION, false},
      {{"-V"}, 0, "varnox-pack " VARNOX_VERSION, false},
      {{"help"}, 0, "verify-stub", false},
      {{"help", "build"}, 0, "--splash-2x", false},
      {{"help", "frobnicate"}, 2, "help: unknown command \"frobnicate\"", true},
      {{"inspect", "--help"}, 0, "--json", false},
      {{"build", "--help"}, 0, "--splash-2x", false},
      {{}, 2, "A subcommand is required", true},
      {{"frobnicate"}, 2, "frobnicate", true},
      {{"build", "--bogus"}, 2, "--bogus", true},
      {{"build", "--program-type", "arm"}, 2, "--program-type", true},
      {{"build", "--stub", "s.exe", "-o", "o.exe"}, 2, "build needs --payload", true},
      {{"build", "--dotnet", "9.9=0"}, 2, "--dotnet: unknown row \"9.9\"", true},
      {{"inspect"}, 2, "installer is required", true},
      {testing::NamedBuild({"build", "--stub", (dir / "none.exe").string(), "-o", (dir / "o.exe").string(),
                            "--payload", (dir / "project" / "payload").string()}),
       3, "no such file", false},
  };
  // The cases share no output that has to be cleared: the successful ones print versions or help,
  // and the others fail before an installer is made.
  for (const Case& c : cases) {
    const Outcome outcome = Pack(c.args);
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    EXPECT_EQ(outcome.status, c.status) << name << outcome.err;
    // The stream searched depends on the expected status. For {"help", "build"}, status 0,
    // "--splash-2x" must be in the standard output; for {"build", "--bogus"}, status 2, "--bogus"
    // must be in the errors.
    EXPECT_NE((c.status == 0 ? outcome.out : outcome.err).find(c.message), std::string::npos)
        << name << outcome.out << outcome.err;
    // Compares two truth values, so it fails both when an expected pointer is absent and when one
    // appears where the case says false, as after "no such file" or a successful run.
    EXPECT_EQ(outcome.err.find("--help\" for") != std::string::npos, c.pointer) << name << outcome.err;
    EXPECT_EQ(outcome.err.find("Usage:"), std::string::npos) << name << "the whole usage after an error:\n"
                                                             << outcome.err;
  }
}

// The product name is given in the file and by a flag, and the flag has to win. The other settings
// come from the file alone, so they also show that one flag does not discard the rest of the file.
TEST_F(PackCommandLineTest, AProjectFileBuildsFromItsOwnFolderAndFlagsOverrideIt) {
  // "payload" is relative and the folder lies beside this file, under dir/project. The command
  // gets no --payload, so the build depends on resolving the path from the project file's folder
  // and not from the working directory.
  Write(dir / "project" / "installer.json", R"({
    "payload": "payload", "program": "sub/Setup.exe", "productName": "From the file", "diskMB": 250,
    "adminRequired": false, "dotnet": {"3.5": 1, "4.0-full": -1}, "strings": {"500": "custom"},
    "infoText": "<info/>", "helpUrl": "https://help.test/from-the-file"
  })");
  const fs::path output = dir / "out.exe";
  const Outcome built = Pack({"build", "--config", (dir / "project" / "installer.json").string(), "--stub",
                              stub.string(), "-o", output.string(), "--product-name", "From the flag"});
  ASSERT_EQ(built.status, 0) << built.err;
  // Settings of different JSON types all end up as text in the string table: the number 250 as
  // "250", false as "0", and -1 with its sign. at() throws when an entry is missing, which also
  // fails the test.
  const auto strings = Strings(output);
  EXPECT_EQ(strings.at(IDS_PRODUCT_NAME), u"From the flag");
  EXPECT_EQ(strings.at(IDS_REQUIRED_DISK_MB), u"250");
  EXPECT_EQ(strings.at(IDS_ADMIN_REQUIRED), u"0");
  EXPECT_EQ(strings.at(IDS_DOTNET_35), u"1");
  EXPECT_EQ(strings.at(IDS_DOTNET_40_FULL), u"-1");
  // JSON object keys are strings, so the key "500" has to be turned into the numeric id 500 on the
  // way in.
  EXPECT_EQ(strings.at(500), u"custom");
  const PackedInstaller installer(output);
  // ASSERT and not EXPECT, because the next line dereferences the pointer. The same holds for the
  // info block's has_value() below.
  ASSERT_NE(installer.Program(), nullptr);
  // The project file says "sub/Setup.exe" with a forward slash; the installer stores the name with
  // a backslash, as wide characters.
  EXPECT_EQ(installer.Program()->name, L"sub\\Setup.exe");
  ASSERT_TRUE(installer.infoBlock().has_value());
  EXPECT_EQ(std::string(installer.infoBlock()->begin(), installer.infoBlock()->end()), "<info/>");
}

// Every string-table setting, given by its flag or by its project-file key:
// both take exactly the same values, and write the same entry.
TEST_F(PackCommandLineTest, FlagsAndProjectFileKeysAcceptAndRefuseTheSameValues) {
  // A row gives one setting in both forms and the entry both must write. Where entry is null, id
  // is not read, so rows for unknown names such as the .NET row "9.9" can carry any id.
  struct Case {
    std::vector<std::string> flag;  // the flag and its value
    const char* json;               // the same in a project file
    std::uint32_t id;
    const char16_t* entry;  // null: refused by both
  } cases[] = {
      {{"--product-name", "Quelby Pro"}, R"({"productName": "Quelby Pro"})", IDS_PRODUCT_NAME, u"Quelby Pro"},
      {{"--product-name", ""}, R"({"productName": ""})", IDS_PRODUCT_NAME, nullptr},
      {{"--program-type", "x64"}, R"({"programType": "x64"})", IDS_PROGRAM_TYPE, u"x64"},
      {{"--program-type", "arm"}, R"({"programType": "arm"})", IDS_PROGRAM_TYPE, nullptr},
      {{"--disk-mb", "250"}, R"({"diskMB": 250})", IDS_REQUIRED_DISK_MB, u"250"},
      {{"--disk-mb", "0"}, R"({"diskMB": 0})", IDS_REQUIRED_DISK_MB, u"0"},
      {{"--disk-mb", "-5"}, R"({"diskMB": -5})", IDS_REQUIRED_DISK_MB, nullptr},
      {{"--disk-mb", "2147483648"}, R"({"diskMB": 2147483648})", IDS_REQUIRED_DISK_MB, nullptr},
      {{"--disk-mb", "lots"}, R"({"diskMB": "lots"})", IDS_REQUIRED_DISK_MB, nullptr},
      {{"--admin-required", "no"}, R"({"adminRequired": false})", IDS_ADMIN_REQUIRED, u"0"},
      {{"--admin-required", "yes"}, R"({"adminRequired": true})", IDS_ADMIN_REQUIRED, u"1"},
      {{"--admin-required", "maybe"}, R"({"adminRequired": "maybe"})", IDS_ADMIN_REQUIRED, nullptr},
      {{"--dotnet", "4.0-full=-1"}, R"({"dotnet": {"4.0-full": -1}})", IDS_DOTNET_40_FULL, u"-1"},
      {{"--dotnet", "4.0-full=1001"}, R"({"dotnet": {"4.0-full": 1001}})", IDS_DOTNET_40_FULL, nullptr},
      {{"--dotnet", "9.9=0"}, R"({"dotnet": {"9.9": 0}})", IDS_DOTNET_40_FULL, nullptr},
      {{"--dotnet-link", "4.5=https://get.test/45"}, R"({"dotnetLinks": {"4.5": "https://get.test/45"}})",
       IDS_LINK_DOTNET_45, u"https://get.test/45"},
      {{"--dotnet-link", "5=https://get.test/5"}, R"({"dotnetLinks": {"5": "https://get.test/5"}})",
       IDS_LINK_DOTNET_45, nullptr},
      {{"--help-url", "https://help.test/"}, R"({"helpUrl": "https://help.test/"})", IDS_HELP_PAGE,
       u"https://help.test/"},
      {{"--help-url", "none"}, R"({"helpUrl": null})", IDS_HELP_PAGE, u""},
      {{"--help-url", ""}, R"({"helpUrl": ""})", IDS_HELP_PAGE, nullptr},
  };
  const fs::path output = dir / "out.exe";
  // Leaves out the product name and help address on purpose. They come from the project file of
  // the run, so a case can replace either without meeting a second flag for the same setting.
  const std::vector<std::string> build = {"build", "--stub", stub.string(), "-o", output.string(), "--payload",
                                          (dir / "project" / "payload").string()};
  // What every build names, where the case does not give it.
  const nlohmann::json named = {{"productName", testing::kProductName}, {"helpUrl", testing::kHelpUrl}};
  // This file serves the flag runs. A flag is laid over valid values, so --product-name "" must be
  // refused even though the file beneath it holds a usable name.
  Write(dir / "named.json", named.dump());
  for (const Case& c : cases) {
    const std::string name = c.flag[0] + " " + c.flag[1];
    nlohmann::json settings = nlohmann::json::parse(c.json);
    for (const auto& [key, value] : named.items()) {
      // Fills in just the keys the case lacks. contains() looks at the key and not its value, so
      // {"helpUrl": null} keeps its null and gains only productName; testing for null instead
      // would overwrite the very value under test.
      if (!settings.contains(key)) settings[key] = value;
    }
    Write(dir / "settings.json", settings.dump());
    std::vector<std::string> byFlag = build;
    byFlag.insert(byFlag.end(), {"--config", (dir / "named.json").string()});
    byFlag.insert(byFlag.end(), c.flag.begin(), c.flag.end());
    std::vector<std::string> byKey = build;
    byKey.insert(byKey.end(), {"--config", (dir / "settings.json").string()});
    // Both forms go through the same checks, so a value accepted in one and refused in the other
    // fails on one of the two passes.
    for (const auto& args : {byFlag, byKey}) {
      // Clears the result of the previous run. Without this, an installer left by an accepted
      // value would make the next refused value look as if it had written one. Removing a file
      // that is not there is no error.
      fs::remove(output);
      const Outcome outcome = Pack(args);
      if (!c.entry) {
        // Asks for any non-zero status, because the two forms differ: a bad flag value is a
        // command-line error with status 2, while a bad value in a project file gives 1.
        // args.back() is the flag's value or the settings file's path, which tells the two passes
        // apart.
        EXPECT_NE(outcome.status, 0) << name << ": accepted by " << args.back();
        EXPECT_FALSE(fs::exists(output)) << name;
        continue;
      }
      ASSERT_EQ(outcome.status, 0) << name << ": " << outcome.err;
      const auto strings = Strings(output);
      const auto entry = strings.find(c.id);
      // An absent entry is read as an empty string. For --help-url none the expected text is
      // empty, so a missing entry and an empty one both pass; for --disk-mb 250 the entry has to
      // be there with "250".
      EXPECT_EQ(entry == strings.end() ? std::u16string() : entry->second, c.entry) << name;
      EXPECT_TRUE(entry != strings.end() || *c.entry == u'\0') << name;
    }
  }
}

// A refusal must name the file and the full key, with dots between levels: 0 under "9.9" inside
// "dotnet" is reported as dotnet.9.9. Duplicate keys are refused as well, though many JSON parsers
// quietly keep the last one.
TEST_F(PackCommandLineTest, ProjectFilesWithUnknownKeysOrWrongTypesAreRefusedByKey) {
  struct Case {
    const char* json;
    const char* reason;
    // The default lets most rows stop after the reason and mean 1, refused content. A picture that
    // is missing gives 3, but splash2x without a splash gives 1, since that refusal is about the
    // settings and not about reading the file.
    int status = 1;  // 3: a file it names cannot be read
  } cases[] = {
      {R"({"bogus": 1})", "bogus: unknown key"},
      {R"({"diskMB": "100"})", "diskMB: expected a whole number"},
      {R"({"diskMB": -5})", "diskMB: expected a number from 0"},
      {R"({"adminRequired": "yes"})", "adminRequired: expected true or false"},
      {R"({"programType": "arm"})", "programType: expected x86, x64, x32Only or Any"},
      {R"({"dotnet": {"9.9": 0}})", "dotnet.9.9: unknown row"},
      {R"({"dotnet": {"4.0-full": "0"}})", "dotnet.4.0-full: expected a whole number"},
      {R"({"dotnetLinks": {"5": "x"}})", "dotnetLinks.5: unknown release"},
      {R"({"strings": {"x": "a"}})", "strings.x: a string-table id is a number"},
      {R"({"strings": {"70000": "a"}})", "strings.70000: a string-table id is a number"},
      {R"({"strings": {"1": "a"}, "productName": "b"})", "string-table entry 1 is set by"},
      {R"({"pictures": {"logo": "x.bmp"}})", "pictures.logo: unknown picture"},
      {R"({"info": "a.xml", "infoText": "b"})", "give \"info\" or \"infoText\", not both"},
      {R"([1, 2])", "holds one JSON object"},
      {R"({"payload": )", "not valid JSON"},
      {R"({"diskMB": 99E999})", "not valid JSON"},
      {R"({"dotnet": {"4.0-full": 0, "4.0-full": -1}})", "dotnet.4.0-full: given twice"},
      {R"({"diskMB": 1, "program": "a.exe", "diskMB": 2})", "diskMB: given twice"},
      {R"({"inspected": {"records": [{"id": 1}, {"id": 2, "id": 3}]}})", "inspected.records[].id: given twice"},
      {R"({"strings": {" 1": "a"}})", "strings. 1: a string-table id is a number"},
      {R"({"strings": {"1 ": "a"}})", "strings.1 : a string-table id is a number"},
      {R"({"productName": ""})", "productName: empty"},
      {R"({"helpUrl": ""})", "helpUrl: empty; give the address, or none"},
      {R"({"helpUrl": 7})", "helpUrl: expected a string, or null for no help page"},
      {R"({"helpUrl": [null]})", "helpUrl: expected a string, or null for no help page"},
      {R"({"arch": "arm"})", "arch: expected x86 or x64, not \"arm\""},
      {R"({"arch": 64})", "arch: expected a string"},
      {R"({"output": 1})", "output: expected a string"},
      {R"({"productName": "R\u0000D"})", R"(productName: holds a NUL character: "R\x00D")"},
      {R"({"payload": "project/payload\u0000/../none"})", R"(holds a NUL character: "project/payload\x00/../none")"},
      {R"({"strings": {"1\u0000\u001b[2J": "a"}})", R"(strings.1\x00\x1B[2J: a string-table id is a number)"},
      // Files that cannot be read are named by the key that gave them.
      {R"({"pictures": {"banner": "missing.bmp"}})", "bad.json: pictures.banner: ", 3},
      {R"({"pictures": {"icon": ""}})", "bad.json: pictures.icon: ", 3},
      {R"({"pictures": {"splash2x": "missing.bmp"}})", "bad.json: pictures.splash2x ", 1},
      {R"({"info": "missing.xml"})", "bad.json: info: ", 3},
  };
  for (const Case& c : cases) {
    // The same name is overwritten for each row, so the messages can be matched against the fixed
    // prefix "bad.json: ".
    Write(dir / "bad.json", c.json);
    const Outcome outcome =
        Pack(testing::NamedBuild({"build", "--config", (dir / "bad.json").string(), "--stub", stub.string(), "-o",
                                  (dir / "out.exe").string(), "--payload", (dir / "project" / "payload").string()}));
    EXPECT_EQ(outcome.status, c.status) << c.json;
    EXPECT_NE(outcome.err.find("bad.json: "), std::string::npos) << c.json << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << c.json << outcome.err;
    // The output is not removed between rows, because none of them should write it. If one did,
    // the rows after it would fail here too, so look at the first failure.
    EXPECT_FALSE(fs::exists(dir / "out.exe")) << c.json;
  }
}

// Each picture at 100 % and 200 %, by flag or by the project file's key;
// a picture at 100 % alone builds, with a warning that it will be enlarged.
TEST_F(PackCommandLineTest, PicturesAtBothScalesComeFromFlagsOrTheProjectFile) {
  // The 200 % sizes are exactly double the 100 % ones: 634 x 78 becomes 1268 x 156, and 425 x 208
  // becomes 850 x 416. The files go beside the later project file so that it can name them without
  // a folder.
  for (const auto& [name, width, height] : {std::tuple{"b.bmp", 634, 78}, std::tuple{"b2.bmp", 1268, 156},
                                            std::tuple{"s.bmp", 425, 208}, std::tuple{"s2.bmp", 850, 416}}) {
    testing::WriteBytes(dir / "project" / name, testing::Bmp(width, height));
  }
  const fs::path output = dir / "out.exe";
  // Runs inspect anew on each call, so it describes whichever build wrote the output last. Keep
  // the calls after the build they are meant to check.
  auto inspected = [&] { return Pack({"inspect", output.string()}).out; };

  // The banner comes at both scales and the splash at 100 % alone, so one run covers a complete
  // pair and an incomplete one.
  const Outcome flags = Pack(testing::NamedBuild(
      {"build", "--stub", stub.string(), "-o", output.string(), "--payload", (dir / "project" / "payload").string(),
       "--banner", (dir / "project" / "b.bmp").string(), "--banner-2x", (dir / "project" / "b2.bmp").string(),
       "--splash", (dir / "project" / "s.bmp").string()}));
  ASSERT_EQ(flags.status, 0) << flags.err;
  // Compares the whole error output, so a warning about the complete banner pair would fail the
  // test too. The size it recommends is twice the splash given: 425 x 208 doubled is 850 x 416.
  EXPECT_EQ(flags.err, "warning: --splash " + (dir / "project" / "s.bmp").string() +
                           ": no 200 % splash beside it, so the installer enlarges this one on screens above 100 % "
                           "(give one of 850 x 416 pixels)\n");
  // The columns of the report are separated by tabs, so changing its layout breaks these searches
  // even if the facts stay the same.
  EXPECT_NE(inspected().find("banner 200 % (picture 230)\t1268 x 156\treplaced by the build"), std::string::npos)
      << inspected();
  EXPECT_NE(inspected().find("splash 200 % (picture 233)\tnone: the installer scales the 100 % picture"),
            std::string::npos)
      << inspected();

  Write(dir / "project" / "installer.json", R"({"payload": "payload", "pictures": {
    "banner": "b.bmp", "banner2x": "b2.bmp", "splash": "s.bmp", "splash2x": "s2.bmp"}})");
  // Writes over the installer of the flag run. With splash2x now given, the warning has to
  // disappear and the 200 % splash has to change from "none" to 850 x 416.
  const Outcome file = Pack(testing::NamedBuild({"build", "--config", (dir / "project" / "installer.json").string(),
                                                 "--stub", stub.string(), "-o", output.string()}));
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err, "");
  EXPECT_NE(inspected().find("splash 200 % (picture 233)\t850 x 416\treplaced by the build"), std::string::npos)
      << inspected();
}

// Builds an installer in two steps, turns it into a project with inspect and extract, rebuilds it
// from the plain stub and compares the resources and the info block.
TEST_F(PackCommandLineTest, InspectJsonOfAnInstallerBuildsItAgain) {
  const fs::path first = dir / "first.exe";
  // Chooses values that are easy to lose on the way: a name with a two-byte UTF-8 letter, and an
  // entry with quotes and a line break that JSON has to escape. Entry 103 is set by both --disk-mb
  // 300 and --set 103=lots, and the text from --set is the one that stays.
  ASSERT_EQ(Pack({"build", "--stub", stub.string(), "-o", first.string(), "--payload",
                  (dir / "project" / "payload").string(), "--program", "sub/Setup.exe", "--product-name",
                  "Qu\xC3\xA9lby", "--program-type", "x64", "--disk-mb", "300", "--admin-required", "no", "--dotnet",
                  "4.5-full=2", "--dotnet-link", "4.5=https://example.test/net45", "--help-url",
                  "https://example.test/help", "--set", "101=&About %s", "--set", "103=lots",
                  "--set", "600=odd \"text\"\n"})
                .status,
            0);
  Write(dir / "info.xml", "<campaign id=\"7\"/>");
  const fs::path tagged = dir / "tagged.exe";
  // Uses the first installer as the stub, so the strings not given again here, such as entry 103,
  // have to carry over from it. This step adds the info block.
  ASSERT_EQ(Pack({"build", "--stub", first.string(), "-o", tagged.string(), "--payload",
                  (dir / "project" / "payload").string(), "--program", "sub/Setup.exe", "--info",
                  (dir / "info.xml").string(), "--product-name", "Qu\xC3\xA9lby", "--help-url",
                  "https://example.test/help"})
                .status,
            0);

  // inspect --json, and the payload extracted beside it: a project.
  const Outcome inspected = Pack({"inspect", tagged.string(), "--json"});
  ASSERT_EQ(inspected.status, 0) << inspected.err;
  const auto settings = nlohmann::json::parse(inspected.out);
  // The values are read from the second installer, so "lots" under 103 has passed through both
  // builds. As it is not a number it cannot be a diskMB value, which a project file requires to be
  // a whole number.
  EXPECT_EQ(settings["productName"], "Qu\xC3\xA9lby");
  EXPECT_EQ(settings["strings"]["103"], "lots") << "a disk size that is no number stays a plain entry";
  EXPECT_FALSE(settings.contains("diskMB"));
  // Saves the output of inspect unchanged as the project file. The payload is extracted into
  // "payload" beside it, and the rebuild passes no --payload, so the path in the JSON has to lead
  // there.
  Write(dir / "again" / "installer.json", inspected.out);
  ASSERT_EQ(Pack({"extract", tagged.string(), "-o", (dir / "again" / "payload").string(), "--payload-only"}).status,
            0);
  const fs::path second = dir / "second.exe";
  // Starts from the original stub and not from either built installer. Everything set in the two
  // builds must then come through the project file; a customised stub would hide a setting that
  // inspect failed to report.
  const Outcome rebuilt =
      Pack({"build", "--config", (dir / "again" / "installer.json").string(), "--stub", stub.string(), "-o",
            second.string()});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;

  // The same resources, string table and manifest among them, and block.
  const TypeMap before = ReadResourceTree(PeImage(tagged));
  const TypeMap after = ReadResourceTree(PeImage(second));
  // Equal counts, together with finding each type of the first tree in the second, mean that both
  // hold the same types. ASSERT stops here before the loop looks anything up.
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [type, names] : before) {
    ASSERT_TRUE(after.count(type)) << type.ToString();
    ASSERT_EQ(names.size(), after.at(type).size()) << type.ToString();
    for (const auto& [name, languages] : names) {
      for (const auto& [language, data] : languages) {
        // Compares the bytes of each resource, not just its presence. A name or language absent
        // from the rebuilt tree makes at() throw, which fails the test.
        EXPECT_EQ(data.Load(), after.at(type).at(name).at(language).Load()) << type.ToString() << "/" << name.ToString();
      }
    }
  }
  EXPECT_EQ(PackedInstaller(tagged).infoBlock(), PackedInstaller(second).infoBlock());
}

}  // namespace
}  // namespace varnox::pack

namespace varnox::pack {
namespace {

// Each kind of failure has its own exit status and a short error: the
// command line, the first line of what it printed on standard error.
TEST_F(PackCommandLineTest, EachKindOfFailureExitsWithItsOwnStatusAndAShortError) {
  testing::WriteBytes(dir / "banner.bmp", testing::Bmp(634, 78));
  // Begins with the two letters of a PE file but ends before any header could follow, so it exists
  // and can be read, yet is refused for its content with status 1 and not 3.
  Write(dir / "notpe.exe", "MZ but no more");
  const std::string payload = (dir / "project" / "payload").string();
  const std::string out = (dir / "out.exe").string();
  // Has no -o, so a row can choose its own output, including one in a folder that does not exist.
  const std::vector<std::string> build = testing::NamedBuild({"build", "--stub", stub.string(), "--payload", payload});
  // A separate installer for the extract row. It cannot use out.exe, which the loop deletes before
  // each row.
  ASSERT_EQ(Pack(testing::NamedBuild({"build", "--stub", stub.string(), "--payload", payload, "-o",
                                      (dir / "built.exe").string()}))
                .status,
            0);
  // Takes its first list by value and returns the extended copy, so build stays unchanged for the
  // next row. Calling it with {"--quiet"} first puts a general option in front of the command's
  // name.
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Read together, the rows fix the meaning of the statuses: 1 for refused content, 2 for the
  // command line, 3 for a file that cannot be read, 4 for one that cannot be written and 6 for
  // warnings treated as errors. Status 5, a stub mismatch, is checked after the loop.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string firstLine;  // of the errors; its start
  } cases[] = {
      {with(build, {"-o", out}), 0, ""},
      // The options of every command, before or after its name.
      {with({"--quiet"}, with(build, {"-o", out})), 0, ""},
      {with(build, {"-o", out, "--verbose"}), 0, ""},
      {with(build, {"-o", out, "-q", "-v"}), 2, "varnox-pack: --quiet and --verbose: give one of them"},
      {{"frobnicate"}, 2, "varnox-pack: unknown command \"frobnicate\""},
      {with(build, {"-o", out, "--bogus"}), 2, "varnox-pack: The following argument was not expected: --bogus"},
      // A tag Windows does not know and one without a shipped translation:
      // both a bad value of the option.
      {with(build, {"-o", out, "--language", "xx"}), 2,
       "varnox-pack: --language: \"xx\" is not a language Windows knows"},
      {with(build, {"-o", out, "--language", "he"}), 2, "varnox-pack: --language he: no translation of he is shipped"},
      {with(build, {"-o", out, "--default-language", "xx"}), 2,
       "varnox-pack: --default-language: \"xx\" is not a language Windows knows"},
      {testing::NamedBuild({"build", "--stub", (dir / "notpe.exe").string(), "--payload", payload, "-o", out}), 1,
       "varnox-pack: " + (dir / "notpe.exe").string() + ": not a PE file"},
      {{"inspect", (dir / "none.exe").string()}, 3, "varnox-pack: " + (dir / "none.exe").string() + ": no such file"},
      {with(build, {"-o", out, "--info", (dir / "none.xml").string()}), 3,
       "varnox-pack: --info: " + (dir / "none.xml").string() + ": cannot be read (No such file or directory)"},
      {with(build, {"-o", (dir / "none" / "out.exe").string()}), 4,
       "varnox-pack: " + (dir / "none" / "out.exe").string() + ": cannot be written (the folder " +
           (dir / "none").string() + " does not exist)"},
      {{"texts", "--template", "-o", (dir / "none" / "t.json").string()}, 4,
       "varnox-pack: " + (dir / "none" / "t.json").string() + ": cannot be written (the folder "},
      {{"extract", (dir / "built.exe").string(), "-o", (dir / "notpe.exe" / "x").string()}, 4,
       "varnox-pack: " + (dir / "notpe.exe" / "x").string() + "/data.txt: cannot be written (" +
           (dir / "notpe.exe").string() + " is not a folder)"},
      {{"verify-stub", stub.string(), "--stub", (dir / "notpe.exe").string()}, 1, "varnox-pack: "},
      {with(build, {"-o", out, "--banner", (dir / "banner.bmp").string(), "--warnings-as-errors"}), 6,
       "warning: --banner " + (dir / "banner.bmp").string() + ": no 200 % banner beside it"},
      {with({"--warnings-as-errors"}, with(build, {"-o", out, "--banner", (dir / "banner.bmp").string()})), 6,
       "warning: --banner "},
  };
  for (const Case& c : cases) {
    // Needed for the existence check at the end of the loop, which would otherwise see the
    // installer of an earlier successful row.
    fs::remove(out);
    const Outcome outcome = Pack(c.args);
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    EXPECT_EQ(outcome.status, c.status) << name << "\n" << outcome.err;
    // Matches the start of the first line, so a row may leave out the tail of a message. An empty
    // firstLine matches whatever was printed, so the successful rows are judged by status and
    // output file. Without a line break, substr takes the whole text.
    EXPECT_TRUE(outcome.err.substr(0, outcome.err.find('\n')).starts_with(c.firstLine)) << name << "\n" << outcome.err;
    // Checks both directions: a successful row must leave the installer, and a failed one must
    // not, including status 6, where the build itself met only a warning.
    EXPECT_EQ(fs::exists(out), c.status == 0) << name << ": the output is there, or is not";
  }
  // A warning treated as an error says so, after the warnings themselves.
  const Outcome warned =
      Pack(with(build, {"-o", out, "--banner", (dir / "banner.bmp").string(), "--warnings-as-errors"}));
  // The table looks at the first line, which is the warning itself, so the closing line needs its
  // own run. The leading "\n" in the expected text makes sure it stands on a line of its own.
  EXPECT_TRUE(warned.err.ends_with(
      "\nvarnox-pack: 1 warning treated as an error (--warnings-as-errors): nothing written\n"))
      << warned.err;
  // A mismatch is its own answer.
  ASSERT_EQ(Pack(with(build, {"-o", out})).status, 0);
  // A second valid stub that differs from the fixture's in is64. It is a proper PE file, so the
  // comparison can be carried out and answers 5, unlike notpe.exe in the table, which gives 1.
  testing::PeLayout other;
  other.is64 = true;
  testing::WritePe(dir / "stub64.exe", other);
  EXPECT_EQ(Pack({"verify-stub", out, "--stub", (dir / "stub64.exe").string()}).status, 5);
  EXPECT_EQ(Pack({"verify-stub", out, "--stub", stub.string()}).status, 0);
}

// --quiet leaves only what was asked for and the warnings; --verbose adds
// what was read and written.
TEST_F(PackCommandLineTest, QuietAndVerboseChangeOnlyWhatIsTold) {
  testing::WriteBytes(dir / "banner.bmp", testing::Bmp(634, 78));
  // The name comes from this file and the disk size from a flag, so the verbose output has one
  // setting of each origin to report.
  Write(dir / "project" / "installer.json", R"({"payload": "payload", "productName": "Quelby", "helpUrl": null})");
  const std::vector<std::string> build = {"build", "--stub", stub.string(), "--config",
                                          (dir / "project" / "installer.json").string(), "--compress", "lzma",
                                          "--banner", (dir / "banner.bmp").string(), "--disk-mb", "250", "-o",
                                          (dir / "out.exe").string()};
  // The two options are placed differently on purpose: -q goes before the command's name and
  // --verbose after its last argument.
  std::vector<std::string> quiet = build, verbose = build;
  quiet.insert(quiet.begin(), "-q");
  verbose.push_back("--verbose");
  const Outcome normal = Pack(build);
  const Outcome quieted = Pack(quiet);
  const Outcome told = Pack(verbose);
  // The warning about the missing 200 % banner must come first in the errors of all three runs, so
  // --quiet may not silence it and --verbose may not print its additions ahead of it on that
  // stream.
  for (const Outcome* outcome : {&normal, &quieted, &told}) {
    ASSERT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_TRUE(outcome->err.starts_with("warning: --banner ")) << outcome->err;
  }
  EXPECT_NE(normal.out.find("largest dictionary"), std::string::npos) << normal.out;
  // The normal run prints notes here, such as the one on the largest dictionary; a quiet build has
  // no result to print, so its output must be completely empty.
  EXPECT_EQ(quieted.out, "");
  EXPECT_TRUE(told.out.starts_with("project file: " + (dir / "project" / "installer.json").string() + "\nstub: " +
                                   stub.string() + " (--stub)\n"))
      << told.out;
  // The bare literals are wrapped in std::string because a braced list in a range-for needs
  // elements of one type. The size in the last line is read from disk, which works because the
  // verbose run was the last to write out.exe.
  for (const std::string& line :
       {"string-table entry 1: \"Quelby\" (from the project file " + (dir / "project" / "installer.json").string() + ")",
        std::string("string-table entry 103: \"250\" (from the command line)"), std::string("resource TOOLKIT/#101 (0409): "),
        "wrote " + (dir / "out.exe").string() + ": " + std::to_string(fs::file_size(dir / "out.exe")) + " bytes"}) {
    EXPECT_NE(told.out.find(line), std::string::npos) << line << "\n" << told.out;
  }
  EXPECT_NE(told.out.find("largest dictionary"), std::string::npos) << "verbose tells the notes too";
  // Results stay: inspect says what it found, however quiet.
  EXPECT_NE(Pack({"--quiet", "inspect", (dir / "out.exe").string()}).out.find("Payload manifest"), std::string::npos);
}

}  // namespace
}  // namespace varnox::pack
