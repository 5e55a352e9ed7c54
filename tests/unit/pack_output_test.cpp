// What each packer command prints, byte for byte: its output, its errors
// and its exit status, held to transcripts in tests/unit/golden/pack. Run
// with VARNOX_WRITE_GOLDEN=1 to write the transcripts again after a change
// to what a command prints, and read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "payload/block_index.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/base/text.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/branding.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Folders are made first because an output stream opens no file in a folder that does not exist.
// Binary mode keeps every newline as given, which a byte for byte comparison needs.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a case that has no transcript yet
// fails its comparison instead of passing.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 634 x 78 banner of 24-bit pixels.
std::string Banner() {
  // Bitmap rows are padded to a multiple of four bytes: 634 pixels take 1902 bytes, and (1902 + 3)
  // / 4 * 4 gives 1904. With 54 bytes of headers the file is 54 + 1904 * 78 = 148566 bytes long.
  constexpr std::uint32_t kWidth = 634, kHeight = 78, kStride = (kWidth * 3 + 3) / 4 * 4, kHeaders = 14 + 40;
  Bytes file(kHeaders + kStride * kHeight, 0x55);
  // Zeroed after the pixel fill, so that header fields not set below, compression among them, read
  // as 0, which means plain uncompressed pixels.
  std::fill_n(file.begin(), kHeaders, 0);
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(&file[2], static_cast<std::uint32_t>(file.size()));
  WriteU32(&file[10], kHeaders);
  WriteU32(&file[14], 40);
  WriteU32(&file[18], kWidth);
  WriteU32(&file[22], kHeight);
  WriteU16(&file[26], 1);
  WriteU16(&file[28], 24);
  return {file.begin(), file.end()};
}

// The search goes on behind the inserted text, so a replacement that contains |from| is not
// replaced again. |from| must not be empty: an empty string is found at every position and the
// loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class PackOutputTest : public ::testing::Test {
 protected:
  // Builds every input the commands read, before the test body runs. The order of the layouts
  // matters: each stub is written from |layout| as it stands at that moment.
  PackOutputTest() {
    // A stub with a banner and a splash of its own, and no icon.
    testing::PeLayout layout;
    layout.resources[ResourceKey::Id(kTypeBitmap)][ResourceKey::Id(130)][0x409] = ResourceData::FromBytes({9});
    layout.resources[ResourceKey::Id(kTypeBitmap)][ResourceKey::Id(133)][0x409] = ResourceData::FromBytes({9});
    testing::WritePe(dir / "stub.exe", layout);
    // Copied before is64 is set below, so the signed stub has the same machine type as stub.exe.
    testing::PeLayout signedLayout = layout;  // large enough to carry an information block
    signedLayout.resources[ResourceKey::Id(10)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Bytes(5000, 1));
    signedLayout.certificate = Bytes(64, 0x30);
    testing::WritePe(dir / "signed.exe", signedLayout);
    // Changed last, so stub64.exe carries the same resources as stub.exe and differs from it in
    // the image itself, which gives verify-stub a stub that was not the one built on.
    layout.is64 = true;
    testing::WritePe(dir / "stub64.exe", layout);

    // Every state a record can be in: ok, a name the installer refuses, a
    // file that is also a folder, a size that differs, no resource.
    Write(dir / "manifest.txt", "102*setup.exe*7*103*CONIN$*1*104*a*1*105*a\\b.txt*2*106*gone.txt*3");
    // The second record stops after its name, where the others go on with a number.
    Write(dir / "cut-manifest.txt", "102*setup.exe*7*103*data.txt");
    // Seven bytes, the size that record 102 states.
    Write(dir / "program.bin", "program");
    // One byte, which is what records 103 and 104 state. Record 105 states 2, so the same file
    // serves as the one whose size differs.
    Write(dir / "one.bin", "1");
    Write(dir / "info.xml", "<campaign id=\"7\"/>");
    Write(dir / "banner.bmp", Banner());
    Write(dir / "payload" / "Setup.exe", "program");
    Write(dir / "payload" / "data.txt", std::string(3000, 'd'));
    Write(dir / "payload" / "empty.txt", "");
    // The shipped German, and a French file that lacks two texts.
    const fs::path languages = fs::path(VARNOX_SOURCE_DIR) / "res" / "languages";
    Write(dir / "de.json", Read(languages / "de.json"));
    // The ordered form keeps the keys in the order of the shipped file, so the copy loses the two
    // texts without being sorted anew.
    nlohmann::ordered_json french = nlohmann::ordered_json::parse(Read(languages / "fr.json"));
    french["texts"].erase("button.yes");
    french["texts"].erase("button.no");
    Write(dir / "fr.json", french.dump(2));
  }

  // The transcript of one run, with the test's folder shown as <dir> and
  // the tool's version as <version>.
  std::string Transcript(const std::vector<std::string>& args) const {
    // Output and errors are captured apart, so a transcript shows which stream a message went to
    // but not how the two were interleaved.
    const testing::PackerRun run = testing::RunPackerCommand(args);
    std::string command = "$ varnox-pack";
    for (const std::string& arg : args) command += " " + arg;
    std::ostringstream text;
    // No newline is added after the output: if a command's output does not end its last line, "---
    // err" appears on that same line and the comparison shows it.
    text << command << "\nexit " << run.status << "\n--- out\n" << run.out << "--- err\n" << run.err;
    // The folder is replaced first. Were the version replaced before it, a folder whose path
    // happened to contain the version's text would no longer be found.
    return Replaced(Replaced(text.str(), dir.string(), "<dir>"), VARNOX_VERSION, "<version>");
  }

  std::string In(const std::string& name) const { return (dir / name).string(); }

  // Members are initialised before the constructor's body runs, so the folder's path is ready when
  // the inputs are written into it.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Installers that several cases read are built first, then each case runs and its transcript is
// compared or written. A build that fails here stops the test, since the cases after it would only
// describe missing files.
TEST_F(PackOutputTest, EveryCommandPrintsWhatItsTranscriptHolds) {
  // The manifest and resources are given raw so that they can disagree: record 106 gets no
  // resource and resource 107 has no record. The product name holds an escape sequence that clears
  // a terminal, so the transcripts also fix how such a character is printed.
  ASSERT_EQ(testing::RunPackerCommand({"build", "--stub", In("stub.exe"), "-o", In("stored.exe"), "--raw-manifest",
                                       In("manifest.txt"), "--raw-resource", "102=" + In("program.bin"),
                                       "--raw-resource", "103=" + In("one.bin"), "--raw-resource",
                                       "104=" + In("one.bin"), "--raw-resource", "105=" + In("one.bin"),
                                       "--raw-resource", "107=" + In("one.bin"), "--named-resource",
                                       "EXTRA=" + In("one.bin"), "--product-name", "Quelby\x1B[2J", "--disk-mb", "250",
                                       "--set", "101=&About %s", "--set", "600=a note", "--info", In("info.xml"),
                                       "--banner", In("banner.bmp"), "--help-url", "none"})
                .status,
            0);
  ASSERT_EQ(testing::RunPackerCommand(testing::NamedBuild({"build", "--stub", In("stub.exe"), "-o", In("cut.exe"),
                                                           "--raw-manifest", In("cut-manifest.txt"),
                                                           "--raw-resource", "102=" + In("program.bin")}))
                .status,
            0);
  // Made from stored.exe, so it has to follow that build. The change goes to a new file and leaves
  // stored.exe as the other cases expect it.
  testing::WriteWithChangedResources(dir / "stored.exe", dir / "damaged.exe", [](TypeMap& resources) {
    // The same installer with a block index that is not one.
    auto& index = resources[ResourceKey::Name(WideToUtf16(payload::kCompressedResourceType))][ResourceKey::Id(1)];
    index[0x409] = ResourceData::FromBytes({1, 2, 3});
  });

  // The order is part of the test, because later cases read what earlier ones wrote:
  // compressed.exe is built before it is inspected, languages.exe is inspected after the build
  // that fills in missing texts, and tagged.exe after the tagging of signed.exe. A new case
  // belongs behind the one that makes its input. The first string also names the transcript's
  // file.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"help", {"--help"}},
      {"version", {"--version"}},
      {"no-command", {}},
      {"unknown-command", {"frobnicate"}},
      {"build-help", {"build", "--help"}},
      {"inspect-help", {"inspect", "--help"}},
      {"extract-help", {"extract", "--help"}},
      {"tag-help", {"tag", "--help"}},
      {"verify-stub-help", {"verify-stub", "--help"}},
      {"manifest-help", {"manifest", "--help"}},
      {"texts-help", {"texts", "--help"}},
      {"build-without-payload", {"build", "--stub", In("stub.exe"), "-o", In("out.exe")}},
      {"build-compressed",
       testing::NamedBuild({"build", "--stub", In("stub.exe"), "-o", In("compressed.exe"), "--payload", In("payload"),
                            "--program", "Setup.exe", "--compress", "lzma", "--block-size", "1"})},
      {"build-missing-texts",
       testing::NamedBuild({"build", "--stub", In("stub.exe"), "-o", In("languages.exe"), "--payload", In("payload"),
                            "--language", "fr-CA=" + In("fr.json")})},
      {"build-languages",
       testing::NamedBuild({"build", "--stub", In("stub.exe"), "-o", In("languages.exe"), "--payload", In("payload"),
                            "--language", "de=" + In("de.json"), "--language", "fr-CA=" + In("fr.json"),
                            "--default-language", "de", "--fill-missing-texts"})},
      {"inspect-languages", {"inspect", In("languages.exe")}},
      {"inspect-stored", {"inspect", In("stored.exe")}},
      {"inspect-stored-json", {"inspect", In("stored.exe"), "--json"}},
      {"inspect-compressed", {"inspect", In("compressed.exe")}},
      {"inspect-compressed-json", {"inspect", In("compressed.exe"), "--json"}},
      {"inspect-damaged", {"inspect", In("damaged.exe")}},
      {"inspect-damaged-json", {"inspect", In("damaged.exe"), "--json"}},
      {"inspect-cut", {"inspect", In("cut.exe")}},
      {"inspect-cut-json", {"inspect", In("cut.exe"), "--json"}},
      {"inspect-stub", {"inspect", In("stub.exe")}},
      {"inspect-stub-json", {"inspect", In("stub.exe"), "--json"}},
      {"inspect-missing", {"inspect", In("none.exe")}},
      {"extract-refused", {"extract", In("stored.exe"), "-o", In("extracted")}},
      {"tag-unsigned", {"tag", In("stored.exe"), "--info", In("info.xml"), "-o", In("tagged.exe")}},
      {"tag-signed", {"tag", In("signed.exe"), "--info", In("info.xml"), "-o", In("tagged.exe")}},
      {"inspect-tagged", {"inspect", In("tagged.exe")}},
      {"inspect-tagged-json", {"inspect", In("tagged.exe"), "--json"}},
      {"verify-stub-built", {"verify-stub", In("stored.exe"), "--stub", In("stub.exe")}},
      {"verify-stub-other", {"verify-stub", In("stored.exe"), "--stub", In("stub64.exe")}},
      {"verify-stub-not-installed", {"verify-stub", In("stored.exe")}},
      {"verify-stub-missing", {"verify-stub", In("none.exe"), "--stub", In("stub.exe")}},
      {"manifest-without-kind", {"manifest", In("stored.exe")}},
      {"manifest-intune", {"manifest", In("compressed.exe"), "--intune"}},
      {"manifest-intune-to-file", {"manifest", In("compressed.exe"), "--intune", "-o", In("codes.json")}},
      {"manifest-unwritable", {"manifest", In("compressed.exe"), "--intune", "-o", In("none/codes.json")}},
  };
  const fs::path golden = fs::path(VARNOX_SOURCE_DIR) / "tests" / "unit" / "golden" / "pack";
  // The variable counts when it is set at all, whatever its value: VARNOX_WRITE_GOLDEN=0 writes
  // the transcripts too.
  const bool writing = std::getenv("VARNOX_WRITE_GOLDEN") != nullptr;
  for (const auto& [name, args] : cases) {
    const std::string transcript = Transcript(args);
    const fs::path file = golden / (name + ".txt");
    if (writing) {
      Write(file, transcript);
    } else {
      // An expectation and not an assertion, so one run shows every transcript that differs and
      // later cases still find the files they need.
      EXPECT_EQ(transcript, Read(file)) << name;
    }
  }
  // Must follow the loop, where manifest-intune-to-file writes codes.json. The file has to hold
  // exactly what the same command prints without -o; this is checked while transcripts are being
  // written, too.
  EXPECT_EQ(Read(dir / "codes.json"), testing::RunPackerCommand({"manifest", In("compressed.exe"), "--intune"}).out);
}

}  // namespace
}  // namespace varnox::pack
