// varnox-pack verify-stub: an installer compared with the stub it was built
// from.
#include "tests/unit/pack_fixture.h"
#include "tests/unit/picture_files.h"
#include "tools/pack/codecs/picture_encoding.h"
#include "tools/pack/inspect/stub_resources.h"
#include "tools/pack/resources/branding.h"

namespace varnox::pack {
namespace {

// Each case patches one spot in a fresh copy of the built installer, so what StubDifference
// answers can only come from that spot. The cases without a difference mark what a build may
// change: the payload, the checksum and an information block at the end.
TEST_F(PackTest, AStubIsRecognisedInItsInstallersByAllButWhatABuildChanges) {
  const BuildOptions options = PlainBuild();
  Build(options);
  // The untouched installer must match first; otherwise the cases that expect no difference would
  // prove nothing.
  ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);
  const PeImage built(options.output);
  // Sections are looked up in the built image, not the stub, because the patches go to file
  // offsets of the output.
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
    // Only a part of the message is given; the loop searches for it in the whole text.
    std::optional<std::string> difference;  // nothing: still the stub's
  };
  // Flipping a bit with ^= 1 is sure to change the byte. Offsets in the expected texts count from
  // the start of the section: the byte at rawOffset + 40 of .rsrc is reported as 0x28.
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
    // Read anew for each case, so that one change does not carry over into the next.
    Bytes bytes = FileBytes(options.output);
    c.change(bytes);
    WriteBytes(dir / "changed.exe", bytes);
    const auto difference = StubDifference(dir / "changed.exe", options.stub);
    if (!c.difference) {
      EXPECT_EQ(difference, std::nullopt) << c.what;
    } else {
      // An assertion that stops the test, since the next line dereferences the optional.
      ASSERT_TRUE(difference) << c.what;
      EXPECT_NE(difference->find(*c.difference), std::string::npos) << c.what << ": " << *difference;
    }
  }
}

// An author sees what a build wrote in place of the stub's, by kind, and a
// picture swapped behind the packer's back shows as one, whatever the
// installer's own note of the pictures it carries says.
TEST_F(PackTest, WhatABuildWroteIsNamedByKind) {
  BuildOptions options = PlainBuild();
  options.strings = {{1, "Quelby Pro"}, {103, "250"}};
  Build(options);
  // Read before the stub file is overwritten further down, so this map keeps describing the plain
  // stub.
  const TypeMap stub = ReadResourceTree(PeImage(options.stub));
  EXPECT_EQ(WrittenResourceChanges(ReadResourceTree(PeImage(options.output)), stub),
            (std::vector<std::string>{"settings and texts: entries 1, 103", "payload: 2 resources"}));

  testing::WriteBytes(dir / "banner.bmp", testing::Bmp(BANNER_WIDTH, BANNER_HEIGHT));
  options.branding.banner = GivenFile{dir / "banner.bmp", "--banner"};
  Build(options);
  // The strings are still set in the options, so only the first entry is compared; pictures come
  // ahead of the other kinds.
  EXPECT_EQ(WrittenResourceChanges(ReadResourceTree(PeImage(options.output)), stub).front(),
            "pictures: banner at 100 %");

  // A stub with a splash of its own, built without touching it, then its
  // bytes swapped while the installer's note of replaced pictures stays
  // empty: held to the stub, the swap shows.
  testing::PeLayout withSplash;
  withSplash.resources = SampleResources();
  // One flat shade at three bytes a pixel: two calls differ in shade alone, not in dimensions.
  const auto splash = [](std::uint8_t shade) {
    return ResourceData::FromBytes(
        EncodePicture(SPLASH_WIDTH, SPLASH_HEIGHT, Bytes(std::size_t{SPLASH_WIDTH} * SPLASH_HEIGHT * 3, shade)));
  };
  withSplash.resources[PictureType()][ResourceKey::Id(IDP_SPLASH_100)][0x409] = splash(0x40);
  testing::WritePe(options.stub, withSplash);
  // Without the banner this build replaces no picture, which leaves the splash as the only picture
  // that can differ.
  options.branding.banner.reset();
  Build(options);
  testing::WriteWithChangedResources(options.output, dir / "swapped.exe", [&splash](TypeMap& resources) {
    resources[PictureType()][ResourceKey::Id(IDP_SPLASH_100)][0x409] = splash(0x80);
  });
  // StubDifference passes the swapped picture, so a caller needs WrittenResourceChanges as well to
  // see it.
  EXPECT_EQ(StubDifference(dir / "swapped.exe", options.stub), std::nullopt);
  EXPECT_EQ(WrittenResourceChanges(ReadResourceTree(PeImage(dir / "swapped.exe")), ReadResourceTree(PeImage(options.stub)))
                .front(),
            "pictures: splash at 100 %");
  // The same swapped file is inspected twice. Without a stub the report repeats the installer's
  // own note; with one the pictures are compared and the note is contradicted.
  std::ostringstream atItsWord;
  Inspect(dir / "swapped.exe", false, atItsWord);
  EXPECT_NE(atItsWord.str().find("425 x 208\tthe stub's own"), std::string::npos) << atItsWord.str();
  std::ostringstream heldToTheStub;
  Inspect(dir / "swapped.exe", false, heldToTheStub, options.stub);
  EXPECT_NE(heldToTheStub.str().find("425 x 208\tNOT the stub's, though the installer says it is"),
            std::string::npos)
      << heldToTheStub.str();
  // The counterpart: the installer before the swap, held to the same stub, must still be reported
  // as carrying the stub's own picture.
  std::ostringstream unchanged;
  Inspect(options.output, false, unchanged, options.stub);
  EXPECT_NE(unchanged.str().find("425 x 208\tthe stub's own"), std::string::npos) << unchanged.str();
}

}  // namespace
}  // namespace varnox::pack
