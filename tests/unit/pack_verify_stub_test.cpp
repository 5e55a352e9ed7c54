// varnox-pack verify-stub: an installer compared with the stub it was built
// from.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

using testing::FileBytes;
using testing::TempDir;
using testing::Text;
using testing::WriteBytes;

TEST_F(PackTest, AStubIsRecognisedInItsInstallersByAllButWhatABuildChanges) {
  const BuildOptions options = PlainBuild();
  Build(options);
  ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);
  const PeImage built(options.output);
  const auto section = [&built](const std::string& name) {
    return *std::find_if(built.sections().begin(), built.sections().end(),
                         [&name](const Section& s) { return s.name == name; });
  };
  const Bytes trailer = MakeInfoTrailer(Text("<info/>"), 0);
  const TypeMap resources = ReadResourceTree(built);
  const ResourceData& program = resources.at(ResourceKey::Name(u"TOOLKIT")).at(ResourceKey::Id(102)).at(0x409);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    std::optional<std::string> difference;  // nothing: still the stub's
  };
  const Case cases[] = {
      {"a byte of code", [&](Bytes& b) { b[section(".text").rawOffset + 5] ^= 1; },
       "section .text, offset 0x5"},
      {"the relocations, moved behind the resources", [&](Bytes& b) { b[section(".reloc").rawOffset] ^= 1; },
       "section .reloc, offset 0x0"},
      {"the link time", [&](Bytes& b) { b[built.fileHeaderOffset() + 4] ^= 1; }, "TimeDateStamp"},
      {"a byte of the payload", [&](Bytes& b) { b[program.fileOffset] ^= 1; }, std::nullopt},
      {"a byte of the resource directory", [&](Bytes& b) { b[section(".rsrc").rawOffset + 40] ^= 1; },
       "the resource directory, offset 0x28"},
      {"the checksum", [&](Bytes& b) { b[built.checksumOffset()] ^= 1; }, std::nullopt},
      {"an information block behind it", [&](Bytes& b) { b.insert(b.end(), trailer.begin(), trailer.end()); },
       std::nullopt},
      {"other bytes behind it", [](Bytes& b) { b.insert(b.end(), {'j', 'u', 'n', 'k'}); },
       "not an information block"},
  };
  for (const Case& c : cases) {
    Bytes bytes = FileBytes(options.output);
    c.change(bytes);
    WriteBytes(dir / "changed.exe", bytes);
    const auto difference = StubDifference(dir / "changed.exe", options.stub);
    if (!c.difference) {
      EXPECT_EQ(difference, std::nullopt) << c.what;
    } else {
      ASSERT_TRUE(difference) << c.what;
      EXPECT_NE(difference->find(*c.difference), std::string::npos) << c.what << ": " << *difference;
    }
  }
}

}  // namespace
}  // namespace varnox::pack
