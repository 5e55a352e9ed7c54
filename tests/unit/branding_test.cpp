// The packer's pictures: an author's banner, splash and icon replace the
// stub's exactly, anything the dialogs are not laid out for is refused by
// name, and inspect tells the stub's pictures from replaced ones.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/unit/pe_fixture.h"
#include "tools/pack/binary_layout.h"
#include "tools/pack/branding.h"
#include "tools/pack/commands.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/pe_image.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Together with the info header this makes 54 bytes, the offset at which the rows of a file from
// Bmp begin.
constexpr std::size_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

// A BITMAPINFOHEADER: size, width, height, one plane, depth, compression.
Bytes InfoHeader(int width, int height, int bitCount, std::uint32_t compression = 0) {
  Bytes header(kInfoHeaderSize, 0);
  WriteU32(&header[0], kInfoHeaderSize);
  // A negative height becomes its two's complement here: -208 is stored as 0xFFFFFF30, which marks
  // a top-down bitmap.
  WriteU32(&header[4], static_cast<std::uint32_t>(width));
  WriteU32(&header[8], static_cast<std::uint32_t>(height));
  WriteU16(&header[12], 1);
  WriteU16(&header[14], static_cast<std::uint16_t>(bitCount));
  WriteU32(&header[16], compression);
  return header;
}

// A .bmp file whose rows each start with their index in the file, so that
// row order shows.
Bytes Bmp(int width, int height, int bitCount = 24, bool topDown = false, std::uint32_t compression = 0) {
  // Rows are padded to a multiple of four bytes: 634 pixels at 24 bits take 1902 bytes, stored as
  // 1904, and 425 pixels take 1275, stored as 1276.
  const std::size_t stride = AlignUp(static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) / 8, 4u);
  Bytes file(kFileHeaderSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(&file[10], kFileHeaderSize + kInfoHeaderSize);
  const Bytes header = InfoHeader(width, topDown ? -height : height, bitCount, compression);
  file.insert(file.end(), header.begin(), header.end());
  for (int row = 0; row < height; ++row) {
    Bytes line(stride, 0x55);
    // One byte is enough for the index, as the tallest picture used here has 208 rows. The rest of
    // the row, padding included, stays 0x55.
    line[0] = static_cast<std::uint8_t>(row);
    file.insert(file.end(), line.begin(), line.end());
  }
  // Written last, when the rows are in and the size is known.
  WriteU32(&file[2], static_cast<std::uint32_t>(file.size()));
  return file;
}

// One image of an .ico file: its size in pixels and depth, or a PNG; its
// header's compression and colour count.
struct IconImageShape {
  // 0 stands for 256 pixels, as in the directory of an .ico file, where the size is a single byte.
  int size;
  int bitCount;
  bool png = false;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
};

// The image as the file holds it: header (height doubled: colour rows, then
// mask rows), palette, colour rows, mask rows; or a PNG's signature.
Bytes IconImage(const IconImageShape& shape) {
  if (shape.png) {
    // Just the signature, filled up with zeros to the length of an info header; there is no
    // picture behind it.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(kInfoHeaderSize, 0);
    return png;
  }
  Bytes image = InfoHeader(shape.size, shape.size * 2, shape.bitCount, shape.compression);
  // The colour count of the header. It does not change the palette written below, so a 32-bit
  // image can claim 16 colours and hold none.
  WriteU32(&image[32], shape.coloursUsed);
  const auto pixels = static_cast<std::size_t>(shape.size);
  // Depths up to 8 bits carry a full palette of four bytes a colour: 16 colours for 4 bits, 256
  // for 8 bits, none above that.
  const std::size_t colours = shape.bitCount <= 8 ? std::size_t{1} << shape.bitCount : 0;
  const std::size_t colourStride = AlignUp(pixels * static_cast<std::size_t>(shape.bitCount) / 8, 4u);
  const std::size_t maskStride = AlignUp((pixels + 7) / 8, 4u);
  // The header stays and the rest is filled with the size as byte value, so images of different
  // sizes cannot be mistaken for one another. A 16-pixel image with 4 bits has 40 + 16 * 4 + (8 +
  // 4) * 16 = 296 bytes.
  image.resize(kInfoHeaderSize + colours * 4 + (colourStride + maskStride) * pixels, static_cast<std::uint8_t>(shape.size));
  return image;
}

// Lays out a 6-byte header, one 16-byte entry per image, then the images in the same order. Type 1
// in the header means icon.
Bytes Ico(const std::vector<IconImageShape>& shapes) {
  Bytes file(6, 0);
  WriteU16(&file[2], 1);
  WriteU16(&file[4], static_cast<std::uint16_t>(shapes.size()));
  Bytes images;
  // Offsets count from the start of the file. With three images the first lies at 6 + 16 * 3 = 54,
  // and each further one follows directly behind the one before.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * shapes.size());
  for (const IconImageShape& shape : shapes) {
    const Bytes image = IconImage(shape);
    Bytes entry(16, 0);
    entry[0] = entry[1] = static_cast<std::uint8_t>(shape.size);
    WriteU16(&entry[4], 1);
    WriteU16(&entry[6], static_cast<std::uint16_t>(shape.bitCount));
    WriteU32(&entry[8], static_cast<std::uint32_t>(image.size()));
    WriteU32(&entry[12], offset);
    offset += static_cast<std::uint32_t>(image.size());
    file.insert(file.end(), entry.begin(), entry.end());
    // Collected apart, because all the entries have to come before the first image.
    images.insert(images.end(), image.begin(), image.end());
  }
  file.insert(file.end(), images.begin(), images.end());
  return file;
}

// An icon the packer accepts, with a different depth for each size. Most refused icons below are
// this one with a single property spoilt.
const std::vector<IconImageShape> kGoodIcon = {{48, 32}, {32, 8}, {16, 4}};

class BrandingTest : public ::testing::Test {
 protected:
  BrandingTest() {
    // A stub with its own pictures: icon group 5 naming RT_ICON 1 and 2,
    // and an unrelated RT_ICON 7 that must stay.
    testing::PeLayout stub;
    Bytes group(6, 0);
    WriteU16(&group[2], 1);
    WriteU16(&group[4], 2);
    // In a resource, a group entry has 14 bytes, not 16: the image's resource id at offset 12
    // takes the place of the file offset.
    for (const int id : {1, 2}) {
      Bytes entry(14, 0);
      entry[0] = entry[1] = 32;
      WriteU16(&entry[12], static_cast<std::uint16_t>(id));
      group.insert(group.end(), entry.begin(), entry.end());
    }
    // Language 0x409 is the 1033 that the difference messages name.
    stub.resources[ResourceKey::Id(kTypeGroupIcon)][ResourceKey::Id(5)][0x409] = ResourceData::FromBytes(group);
    for (const int id : {1, 2, 7}) {
      stub.resources[ResourceKey::Id(kTypeIcon)][ResourceKey::Id(static_cast<std::uint16_t>(id))][0x409] = ResourceData::FromBytes({1, 2, 3});
    }
    // A single byte, not a picture: enough to stand for the stub's own banner, and for its splash
    // below.
    stub.resources[ResourceKey::Id(kTypeBitmap)][ResourceKey::Id(130)][0x409] = ResourceData::FromBytes({9});
    stub.resources[ResourceKey::Id(kTypeBitmap)][ResourceKey::Id(133)][0x409] = ResourceData::FromBytes({9});
    // String block 1 holds ids 0 to 15; 32 zero bytes are sixteen entries of length zero.
    stub.resources[ResourceKey::Id(kTypeString)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Bytes(32, 0));
    testing::WritePe(dir / "stub.exe", stub);
    fs::create_directories(dir / "payload");
    // The temporary stream closes at the end of the statement, so the payload is complete on disk
    // before a test builds.
    std::ofstream(dir / "payload" / "setup.exe") << "program";
    options.stub = dir / "stub.exe";
    options.output = dir / "out.exe";
    options.payload = dir / "payload";
  }

  // Writes the bytes under the test's folder and returns the path for the branding options. A name
  // used again overwrites the earlier file.
  fs::path Picture(const std::string& name, const Bytes& bytes) {
    testing::WriteBytes(dir / name, bytes);
    return dir / name;
  }
  // Reads options.output from disk at each call, so it shows the latest build and needs one to
  // have been made.
  TypeMap Built() const { return ReadResourceTree(PeImage(options.output)); }
  std::string Inspected() const {
    std::ostringstream text;
    Inspect(options.output, false, text);
    return text.str();
  }

  // Initialised before the constructor's body runs, which already writes the stub into it.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  BuildOptions options;
};

TEST_F(BrandingTest, PicturesReplaceTheStubsAndInspectSaysSo) {
  options.branding.banner = Picture("banner.bmp", Bmp(634, 78));
  options.branding.splash = Picture("splash.bmp", Bmp(425, 208, 24, /*topDown=*/true));
  options.branding.icon = Picture("icon.ico", Ico(kGoodIcon));
  Build(options);
  const TypeMap built = Built();

  // A plain header and the rows bottom row first, whichever order the file had.
  const Bytes banner = built.at(ResourceKey::Id(kTypeBitmap)).at(ResourceKey::Id(130)).at(0x409).Load();
  // The resource has no file header: 40 bytes of info header, then 78 rows of 1904 bytes.
  // Asserted, because the lines below index into it.
  ASSERT_EQ(banner.size(), 40u + 1904u * 78u);
  const Bytes bannerFile = Bmp(634, 78);
  // The rows start at 40 in the resource and at 54 in the file. This banner was bottom-up already,
  // so its rows must be unchanged, padding included.
  EXPECT_EQ(Bytes(banner.begin() + 40, banner.end()), Bytes(bannerFile.begin() + 54, bannerFile.end()));
  const Bytes splash = built.at(ResourceKey::Id(kTypeBitmap)).at(ResourceKey::Id(133)).at(0x409).Load();
  // The file said -208. Stored bottom-up, the height has to be positive.
  EXPECT_EQ(static_cast<std::int32_t>(ReadU32(&splash[8])), 208);
  EXPECT_EQ(splash[40], 207) << "the file's last row (top-down: the bottom one) comes first";
  // The last stored row, at 1276 bytes a row, is the file's row 0.
  EXPECT_EQ(splash[40 + 1276 * 207], 0);

  // Group 5 names three new icons; the stub's members went, icon 7 stayed.
  const NameMap& icons = built.at(ResourceKey::Id(kTypeIcon));
  const Bytes group = built.at(ResourceKey::Id(kTypeGroupIcon)).at(ResourceKey::Id(5)).at(0x409).Load();
  // Asserted, because the loop reads three entries of 14 bytes behind the 6-byte header.
  ASSERT_EQ(ReadU16(&group[4]), 3u);
  std::set<std::uint16_t> members;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t* entry = &group[6 + 14 * i];
    const std::uint16_t id = ReadU16(entry + 12);
    members.insert(id);
    EXPECT_EQ(entry[0], kGoodIcon[i].size);
    EXPECT_EQ(ReadU16(entry + 6), kGoodIcon[i].bitCount);
    // Followed through the id in the group, so an entry pointing at another entry's image would
    // fail here.
    EXPECT_EQ(icons.at(ResourceKey::Id(id)).at(0x409).Load(), IconImage(kGoodIcon[i]));
    EXPECT_EQ(ReadU32(entry + 8), IconImage(kGoodIcon[i]).size());
  }
  // Ids 1 and 2 are free again once the stub's members are gone; 7 is still taken and must not be
  // handed out.
  EXPECT_EQ(members, (std::set<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(icons.size(), 4u) << "the three new icons and icon 7";
  EXPECT_TRUE(icons.count(ResourceKey::Id(7)));

  EXPECT_NE(Inspected().find("banner (bitmap 130)\treplaced by the build"), std::string::npos) << Inspected();
  EXPECT_NE(Inspected().find("icon (icon group 5)\treplaced by the build"), std::string::npos);

  // Packed again with only a new splash: the earlier replacements are
  // still reported.
  options.stub = dir / "first.exe";
  // Moves the first result away so that it serves as the stub of the second build, which writes
  // out.exe anew.
  fs::rename(dir / "out.exe", options.stub);
  // Without this the banner and icon would be replaced a second time, and the test would not show
  // that the earlier replacement is remembered.
  options.branding = {};
  options.branding.splash = Picture("splash2.bmp", Bmp(425, 208));
  Build(options);
  EXPECT_NE(Inspected().find("banner (bitmap 130)\treplaced by the build"), std::string::npos) << Inspected();
  EXPECT_NE(Inspected().find("splash (bitmap 133)\treplaced by the build"), std::string::npos);
}

TEST_F(BrandingTest, WithoutPicturesTheStubsOwnAreKeptAndNamedSo) {
  Build(options);
  EXPECT_NE(Inspected().find("banner (bitmap 130)\tthe stub's own"), std::string::npos) << Inspected();
  EXPECT_NE(Inspected().find("splash (bitmap 133)\tthe stub's own"), std::string::npos);
  EXPECT_NE(Inspected().find("icon (icon group 5)\tthe stub's own"), std::string::npos);
  // Icons 1, 2 and 7, as the constructor made them.
  EXPECT_EQ(Built().at(ResourceKey::Id(kTypeIcon)).size(), 3u);
}

// verify-stub passes what --banner, --splash and --icon write, and the
// settings; the stub's other icons and bitmaps stay its own.
TEST_F(BrandingTest, AnInstallerWithTheAuthorsPicturesIsStillBuiltFromItsStubButNoOtherPictureMayChange) {
  options.branding.banner = Picture("banner.bmp", Bmp(634, 78));
  options.branding.splash = Picture("splash.bmp", Bmp(425, 208));
  options.branding.icon = Picture("icon.ico", Ico(kGoodIcon));
  options.strings = {{1, "Quelby"}};
  Build(options);
  // The unchanged installer must pass first; otherwise the refusals below would prove nothing
  // about the changes.
  ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);

  const auto id = [](std::uint16_t value) { return ResourceKey::Id(value); };
  const auto data = [](Bytes bytes) { return ResourceData::FromBytes(std::move(bytes)); };
  struct Case {
    const char* what;
    // A std::function, since the lambdas capture the id and data helpers.
    std::function<void(TypeMap&)> change;
    const char* difference;
  };
  const Case cases[] = {
      {"icon 7, outside the group, changed", [&](TypeMap& t) { t[id(kTypeIcon)][id(7)][0x409] = data({4}); },
       "resource ICON 7 (language 1033)"},
      {"icon 7 changed and named by the application icon's group",
       [&](TypeMap& t) {
         t[id(kTypeIcon)][id(7)][0x409] = data({4});
         Bytes group = t[id(kTypeGroupIcon)][id(5)][0x409].Load();
         // The id field of the first entry, at 6 + 12 = 18. Icon 7 now looks like a member of the
         // group, but it is outside the stub's own group, so naming it must not excuse the change.
         WriteU16(&group[6 + 12], 7);  // the first image's id
         t[id(kTypeGroupIcon)][id(5)][0x409] = data(group);
       },
       "resource ICON 7 (language 1033)"},
      {"an icon outside the group added", [&](TypeMap& t) { t[id(kTypeIcon)][id(9)][0x409] = data({4}); },
       "resource ICON 9 (language 1033), which the stub does not carry"},
      {"a bitmap besides the banner and splash added",
       [&](TypeMap& t) { t[id(kTypeBitmap)][id(131)][0x409] = data({4}); },
       "resource BITMAP 131 (language 1033), which the stub does not carry"},
  };
  for (const Case& c : cases) {
    // Starts from the built installer for each case and writes to another file, so changes do not
    // add up.
    testing::WriteWithChangedResources(options.output, dir / "changed.exe", c.change);
    const auto difference = StubDifference(dir / "changed.exe", options.stub);
    // An accepted change is a failure of the test; going on to the next case also avoids reading
    // an empty optional.
    if (!difference) {
      ADD_FAILURE() << c.what << ": accepted";
      continue;
    }
    EXPECT_NE(difference->find(c.difference), std::string::npos) << c.what << ": " << *difference;
  }
}

TEST_F(BrandingTest, PicturesTheDialogsAreNotLaidOutForAreRefusedByName) {
  Bytes truncated = Bmp(634, 78);
  // The header still promises all 78 rows, while the last one lacks 10 bytes.
  truncated.resize(truncated.size() - 10);
  Bytes outside = Ico(kGoodIcon);
  // The file offset of the first image, set to 1 GiB, far behind the end of this small file.
  WriteU32(&outside[6 + 12], 1 << 30);
  struct Case {
    const char* name;
    // An empty optional means that the option is not given, so each case tests one picture alone.
    std::optional<Bytes> banner, splash, icon;
    const char* reason;
  } cases[] = {
      {"banner too small", Bmp(600, 78), {}, {}, "--banner"},
      {"splash of the banner's size", {}, Bmp(634, 78), {}, "it must be 425 x 208"},
      {"8-bit banner", Bmp(634, 78, 8), {}, {}, "8 bits per pixel; it must be uncompressed with 24"},
      {"compressed banner", Bmp(634, 78, 24, false, 1), {}, {}, "compressed"},
      {"truncated banner", truncated, {}, {}, "ends before the picture does"},
      {"not a bitmap", Bytes{'G', 'I', 'F', '8', '9', 'a'}, {}, {}, "not a .bmp file"},
      {"icon without 48 px", {}, {}, Ico({{32, 32}, {16, 32}}), "no 48 x 48 image"},
      {"icon with 24 bits", {}, {}, Ico({{48, 24}, {32, 32}, {16, 32}}), "24 bits per pixel"},
      {"icon with 256 px PNG", {}, {}, Ico({{48, 32}, {32, 32}, {16, 32}, {0, 32, true}}), "PNG-compressed"},
      {"icon with 64 px", {}, {}, Ico({{48, 32}, {32, 32}, {16, 32}, {64, 32}}), "16, 32 and 48 pixels only"},
      // What the window's icon loader cannot draw: it would show no icon.
      {"RLE8 icon image", {}, {}, Ico({{48, 32}, {32, 8, false, 1}, {16, 4}}), "compressed (RLE8)"},
      {"RLE4 icon image", {}, {}, Ico({{48, 32}, {32, 8}, {16, 4, false, 2}}), "compressed (RLE4)"},
      {"JPEG icon image", {}, {}, Ico({{48, 32, false, 4}, {32, 8}, {16, 4}}), "compressed (JPEG)"},
      {"PNG-flagged icon image", {}, {}, Ico({{48, 32, false, 5}, {32, 8}, {16, 4}}), "compressed (PNG)"},
      {"32-bit image with a colour table", {}, {}, Ico({{48, 32, false, 0, 16}, {32, 8}, {16, 4}}),
       "32 bits per pixel with a colour table"},
      {"icon image outside the file", {}, {}, outside, "outside the file"},
      {"a bitmap as icon", {}, {}, Bmp(48, 48), "not an .ico file"},
  };
  for (const Case& c : cases) {
    // Clears the picture of the case before, which would otherwise be refused again in place of
    // this one.
    options.branding = {};
    if (c.banner) options.branding.banner = Picture("banner.bmp", *c.banner);
    if (c.splash) options.branding.splash = Picture("splash.bmp", *c.splash);
    if (c.icon) options.branding.icon = Picture("icon.ico", *c.icon);
    try {
      Build(options);
      // Reached when Build returns without throwing, that is, when it took the picture.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
    }
    // A refused picture must leave no output behind. Nothing deletes the file between cases, so
    // one wrongly accepted picture makes the later cases fail here as well.
    EXPECT_FALSE(fs::exists(options.output)) << c.name;
  }
}

}  // namespace
}  // namespace varnox::pack
