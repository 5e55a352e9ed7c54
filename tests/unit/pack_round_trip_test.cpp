// An installer built again from itself: inspect --json, extract with its
// pictures, build --config, through the installed stubs as an author runs
// them; and what a build must be told, refused by both front ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "res/string_table.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/picture_files.h"
#include "tools/pack/commands/command_line.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/languages/translation.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::Bytes;

constexpr std::uint16_t kBase = VARNOX_BASE_LANGUAGE;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A 24-bit .bmp of more colours than a palette holds, so that the stored
// picture is coded without one.
Bytes Gradient(int width, int height) {
  Bytes file = testing::Bmp(width, height);
  const std::size_t stride = AlignUp(static_cast<std::size_t>(width) * 3, 4u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &file[testing::kFileHeaderSize + testing::kInfoHeaderSize + y * stride + x * 3u];
      pixel[0] = static_cast<std::uint8_t>(x);
      pixel[1] = static_cast<std::uint8_t>(y);
      pixel[2] = static_cast<std::uint8_t>(x ^ y);
    }
  }
  return file;
}

class PackRoundTripTest : public ::testing::Test {
 protected:
  PackRoundTripTest() {
    // Both stubs installed beside the tool, each with the English texts.
    for (const bool is64 : {false, true}) {
      testing::PeLayout layout;
      layout.is64 = is64;
      for (const TranslatableText& text : TranslatableTexts()) SetString(layout.resources, text.id, text.english, kBase);
      SetString(layout.resources, IDS_PRODUCT_NAME, u"Quelby", kBase);
      SetString(layout.resources, IDS_HELP_PAGE, u"https://www.varnox.example/Installer/Help", kBase);
      const fs::path stub = dir / "share" / "varnox-pack" / "stubs" / (is64 ? "x64" : "x86") / "VarnoxInstaller.exe";
      fs::create_directories(stub.parent_path());
      testing::WritePe(stub, layout);
    }
    fs::create_directories(tool);
    Write(dir / "payload" / "Setup.exe", "program");
    Write(dir / "payload" / "data" / "notes.txt", std::string(5000, 'n'));
  }

  testing::PackerRun Run(const std::vector<std::string>& args) const {
    std::ostringstream out, err;
    const int status = RunPacker(args, out, err, tool);
    return {status, out.str(), err.str()};
  }

  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path tool = dir / "bin";
};

TEST_F(PackRoundTripTest, InspectJsonAndExtractBuildTheSameBytes) {
  fs::create_directories(dir / "art");
  testing::WriteBytes(dir / "art" / "banner.bmp", Gradient(634, 78));
  testing::WriteBytes(dir / "art" / "banner2x.bmp", testing::Bmp(1268, 156));
  testing::WriteBytes(dir / "art" / "splash.bmp", Gradient(425, 208));
  testing::WriteBytes(dir / "art" / "app.ico", testing::Ico({{48, 32}, {32, 8}, {16, 4}, {256, 32, true}}));
  Json german = Json::parse(TranslationTemplate());
  german["language"] = "de";
  german["texts"]["button.cancel"]["text"] = "Abbrechen";
  Write(dir / "de.json", german.dump());
  Json french = Json::parse(TranslationTemplate());
  french["language"] = "fr";
  french["texts"]["button.cancel"]["text"] = "Annuler";
  french["texts"].erase("button.no");
  Write(dir / "fr.json", french.dump());
  Write(dir / "info.xml", "<campaign id=\"7\"/>");

  struct Case {
    const char* arch;
    const char* compress;
    const char* helpUrl;
  } cases[] = {
      {"x86", "none", "https://help.quelby.example/"},
      {"x86", "lzma", "none"},
      {"x64", "none", "none"},
      {"x64", "lzma", "https://help.quelby.example/"},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.arch) + " " + c.compress;
    SCOPED_TRACE(name);
    const fs::path work = dir / (std::string(c.arch) + c.compress);
    const fs::path first = work / "first.exe";
    fs::create_directories(work);
    const testing::PackerRun built = Run(
        {"build", "--arch", c.arch, "-o", first.string(), "--payload", (dir / "payload").string(), "--product-name",
         "Quelby Pro", "--help-url", c.helpUrl, "--compress", c.compress, "--block-size", "1", "--banner",
         (dir / "art" / "banner.bmp").string(), "--banner-2x", (dir / "art" / "banner2x.bmp").string(), "--splash",
         (dir / "art" / "splash.bmp").string(), "--icon", (dir / "art" / "app.ico").string(), "--language",
         "de=" + (dir / "de.json").string(), "--language", "fr-CA=" + (dir / "fr.json").string(),
         "--default-language", "de", "--fill-missing-texts", "--program-type", "x64", "--info",
         (dir / "info.xml").string()});
    ASSERT_EQ(built.status, 0) << built.err;

    const testing::PackerRun inspected = Run({"inspect", first.string(), "--json"});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    Write(work / "again" / "installer.json", inspected.out);
    const testing::PackerRun extracted = Run({"extract", first.string(), "-o", (work / "again" / "payload").string(),
                                              "--payload-only", "--pictures", (work / "again" / "pictures").string()});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const fs::path second = work / "second.exe";
    const testing::PackerRun rebuilt =
        Run({"build", "--config", (work / "again" / "installer.json").string(), "-o", second.string()});
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;

    EXPECT_EQ(PeImage(second).is64(), std::string(c.arch) == "x64");
    EXPECT_EQ(testing::RunPackerCommand({"verify-stub", second.string(), "--stub",
                                         (dir / "share" / "varnox-pack" / "stubs" / c.arch / "VarnoxInstaller.exe")
                                             .string()})
                  .status,
              0);
    EXPECT_TRUE(testing::FileBytes(second) == testing::FileBytes(first)) << "the rebuilt installer differs";
  }
}

TEST_F(PackRoundTripTest, AProjectFileNamesItsArchitectureAndOutput) {
  Write(dir / "project" / "installer.json", R"({"arch": "x64", "output": "out/Setup.exe", "payload": "../payload",
    "productName": "Quelby Pro", "helpUrl": null})");
  fs::create_directories(dir / "project" / "out");
  const testing::PackerRun built = Run({"build", "--config", (dir / "project" / "installer.json").string()});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(PeImage(dir / "project" / "out" / "Setup.exe").is64());

  // A stub of the other architecture than the file asks for is refused.
  const testing::PackerRun mismatched =
      Run({"build", "--config", (dir / "project" / "installer.json").string(), "--stub",
           (dir / "share" / "varnox-pack" / "stubs" / "x86" / "VarnoxInstaller.exe").string(), "-o",
           (dir / "other.exe").string()});
  EXPECT_EQ(mismatched.status, 1);
  EXPECT_NE(mismatched.err.find("installer.json: arch asks for an x64 installer, but the stub"), std::string::npos)
      << mismatched.err;
  EXPECT_FALSE(fs::exists(dir / "other.exe"));
}

// Without a product name or a help page the installer would show the
// sample's: both front ends refuse, naming the option and the key.
TEST_F(PackRoundTripTest, ABuildMustNameItsProductAndHelpPage) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    const char* json;  // a project file, or null
    const char* reason;
  } cases[] = {
      {"no name", {"--help-url", "none"}, nullptr, "build needs --product-name NAME (or \"productName\""},
      {"no help page", {"--product-name", "Quelby Pro"}, nullptr, "build needs --help-url URL, or --help-url none"},
      {"neither", {}, nullptr, "build needs --product-name"},
      {"no name in the file", {}, R"({"helpUrl": "https://help.test/"})", "\"productName\" in the project file"},
      {"no help page in the file", {}, R"({"productName": "Quelby Pro"})",
       "(or \"helpUrl\" in the project file, null for none)"},
      {"an empty help page", {"--product-name", "Quelby Pro", "--help-url", ""}, nullptr,
       "--help-url: empty; give the address, or none for no help page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"build", "-o", (dir / "out.exe").string(), "--payload", (dir / "payload").string()};
    if (c.json) {
      Write(dir / "installer.json", c.json);
      args.insert(args.end(), {"--config", (dir / "installer.json").string()});
    }
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const testing::PackerRun run = Run(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.exe"));
  }
}

}  // namespace
}  // namespace varnox::pack
