// The packer's pictures: an author's banner and splash (at 100 %, and at
// 200 % when given) and icon replace the stub's exactly, anything the windows
// are not laid out for is refused by name, and inspect tells the stub's
// pictures from replaced ones, with their scales and sizes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <tuple>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/unit/pe_fixture.h"
#include "tests/unit/picture_files.h"
#include "toolkit/picture_format.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/codecs/picture_encoding.h"
#include "tools/pack/codecs/png_decoding.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/resources/branding.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testing::Bmp;
using testing::InfoHeader;
using testing::kInfoHeaderSize;

using testing::Ico;
using testing::IconImage;
using testing::IconImageShape;

// The order matters: PicturesReplaceTheStubsAndInspectSaysSo compares entry i of the built icon
// group with shape i here, and expects inspect to list 48, 32, 16. The 32 and 16 pixel images must
// stay, since a build refuses an icon that lacks either.
const std::vector<IconImageShape> kGoodIcon = {{48, 32}, {32, 8}, {16, 4}};

// A stored picture of one colour, as the stub carries its own.
ResourceData StubPicture(int width, int height) {
  // Each pixel byte is 9, three bytes a pixel. The cast comes first so that the whole product is
  // computed as std::size_t.
  return ResourceData::FromBytes(EncodePicture(width, height, Bytes(static_cast<std::size_t>(width) * height * 3, 9)));
}

// The picture |id| of |built|, decoded: 3 bytes a pixel, top row first.
Bytes DecodedPicture(const TypeMap& built, std::uint16_t id) {
  // A missing type, id or language 0x409 throws from at(), which fails the test. A picture that is
  // there but does not decode gives an empty result instead, so callers check the size before they
  // index into it.
  const auto decoded = toolkit::DecodePicture(built.at(PictureType()).at(ResourceKey::Id(id)).at(0x409).Load());
  if (!decoded) return {};
  return Bytes(decoded->pixels.data(), decoded->pixels.data() + decoded->pixels.size());
}

// What ReadPicturePixels gives for a Bmp(): the file's rows, bottom row
// first in the file, top row first here, unpadded.
Bytes RowsOf(int width, int height) {
  const Bytes file = Bmp(width, height);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Rows in a .bmp are padded to a multiple of 4 bytes: 634 pixels take 1902 bytes and a stride of
  // 1904, 425 pixels take 1275 and a stride of 1276. Only the first |row| bytes of each are
  // copied.
  const std::size_t stride = AlignUp(row, 4u);
  Bytes rows;
  for (int y = height - 1; y >= 0; --y) {
    // 54 is the 14-byte file header plus the 40-byte info header. |y| counts rows in file order,
    // so starting at height - 1 takes the last stored row, the picture's top one, first.
    const auto start = file.begin() + 54 + static_cast<std::ptrdiff_t>(y * stride);
    rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(row));
  }
  return rows;
}

// Sets up a stub and a payload on disk for each test. A test fills in options.branding, calls
// Build(options) and examines the result through Built() and Inspected(), which both read whatever
// file options.output names at that moment.
class BrandingTest : public ::testing::Test {
 protected:
  BrandingTest() {
    // A stub with its own pictures: icon group 5 naming RT_ICON 1 and 2,
    // and an unrelated RT_ICON 7 that must stay.
    testing::PeLayout stub;
    // The 6-byte group header: a reserved word, type 1 for icons, and the number of 14-byte
    // entries that follow. The count of 2 has to match the loop below.
    Bytes group(6, 0);
    WriteU16(&group[2], 1);
    WriteU16(&group[4], 2);
    for (const int id : {1, 2}) {
      // Width and height are the first two bytes of an entry, and the id of its RT_ICON resource
      // is the word at 12. The other fields stay 0.
      Bytes entry(14, 0);
      entry[0] = entry[1] = 32;
      WriteU16(&entry[12], static_cast<std::uint16_t>(id));
      group.insert(group.end(), entry.begin(), entry.end());
    }
    stub.resources[ResourceKey::Id(kTypeGroupIcon)][ResourceKey::Id(5)][0x409] = ResourceData::FromBytes(group);
    for (const int id : {1, 2, 7}) {
      // Three bytes will do for an image here, because the 32 pixel sizes inspect shows for this
      // stub come from the group's entries and not from the image data.
      stub.resources[ResourceKey::Id(kTypeIcon)][ResourceKey::Id(static_cast<std::uint16_t>(id))][0x409] = ResourceData::FromBytes({1, 2, 3});
    }
    // Each 200 % picture has the id of its 100 % one plus 100, and twice its width and height. The
    // stub carries both scales, so a build given only the 100 % picture has an old 200 % one to
    // remove.
    stub.resources[PictureType()][ResourceKey::Id(130)][0x409] = StubPicture(634, 78);
    stub.resources[PictureType()][ResourceKey::Id(230)][0x409] = StubPicture(1268, 156);
    stub.resources[PictureType()][ResourceKey::Id(133)][0x409] = StubPicture(425, 208);
    stub.resources[PictureType()][ResourceKey::Id(233)][0x409] = StubPicture(850, 416);
    // A string table block holds sixteen strings, each led by a length word, so 32 zero bytes are
    // sixteen empty strings.
    stub.resources[ResourceKey::Id(kTypeString)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Bytes(32, 0));
    testing::WritePe(dir / "stub.exe", stub);
    fs::create_directories(dir / "payload");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // payload is complete before a build reads it.
    std::ofstream(dir / "payload" / "setup.exe") << "program";
    options.stub = dir / "stub.exe";
    options.output = dir / "out.exe";
    options.payload = dir / "payload";
  }

  fs::path Picture(const std::string& name, const Bytes& bytes) {
    testing::WriteBytes(dir / name, bytes);
    return dir / name;
  }
  TypeMap Built() const { return ReadResourceTree(PeImage(options.output)); }
  std::string Inspected() const {
    std::ostringstream text;
    // No stub is passed: inspect has to tell replaced pictures from the stub's own by the
    // installer alone. The flag picks the output, false for text and true for JSON.
    Inspect(options.output, false, text);
    return text.str();
  }

  // Initialised before the constructor's body runs, which already writes the stub and the payload
  // into it.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  BuildOptions options;
};

TEST_F(BrandingTest, PicturesReplaceTheStubsAndInspectSaysSo) {
  // The banner comes at both scales and the splash only at 100 %, so one build shows both a full
  // replacement and the removal of a 200 % picture left without its match.
  options.branding.banner = GivenFile{Picture("banner.bmp", Bmp(634, 78)), "--banner"};
  options.branding.banner2x = GivenFile{Picture("banner2x.bmp", Bmp(1268, 156)), "--banner-2x"};
  // Stored top row first, unlike the banners, so that both row orders pass through the build.
  options.branding.splash = GivenFile{Picture("splash.bmp", Bmp(425, 208, 24, /*topDown=*/true)), "--splash"};
  options.branding.icon = GivenFile{Picture("icon.ico", Ico(kGoodIcon)), "--icon"};
  std::ostringstream report;
  std::ostringstream warnings;
  Build(options, &report, &warnings);
  const TypeMap built = Built();

  // The file's pixels, top row first whichever order the file had.
  EXPECT_EQ(DecodedPicture(built, 130), RowsOf(634, 78));
  EXPECT_EQ(DecodedPicture(built, 230), RowsOf(1268, 156));
  const Bytes splash = DecodedPicture(built, 133);
  ASSERT_EQ(splash.size(), 425u * 208u * 3u);
  EXPECT_EQ(splash[0], 0) << "the file's first row (top-down: the top one) comes first";
  // 425 * 3 * 207 is the first byte of the last of 208 rows. It holds 207, the row's place in the
  // file, so a build that flipped a top-down picture would show 0 here and 207 at the start.
  EXPECT_EQ(splash[425 * 3 * 207], 207);
  // A 100 % splash alone: the stub's 200 % one went, with a warning, and
  // the installer is still one built from its stub.
  EXPECT_FALSE(built.at(PictureType()).count(ResourceKey::Id(233)));
  EXPECT_EQ(StubDifference(options.output, options.stub), std::nullopt);
  // The whole text is compared, not searched, so any further warning fails the test too, such as
  // one about the banner that was given at both scales.
  EXPECT_EQ(warnings.str(), "warning: --splash " + (dir / "splash.bmp").string() +
                                ": no 200 % splash beside it, so the installer enlarges this one on screens above "
                                "100 % (give one of 850 x 416 pixels)\n");

  // Group 5 names three new icons; the stub's members went, icon 7 stayed.
  const NameMap& icons = built.at(ResourceKey::Id(kTypeIcon));
  const Bytes group = built.at(ResourceKey::Id(kTypeGroupIcon)).at(ResourceKey::Id(5)).at(0x409).Load();
  // Has to stop the test when it fails, as the loop below reads three entries at offsets 6, 20 and
  // 34 of the group.
  ASSERT_EQ(ReadU16(&group[4]), 3u);
  std::set<std::uint16_t> members;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t* entry = &group[6 + 14 * i];
    const std::uint16_t id = ReadU16(entry + 12);
    members.insert(id);
    EXPECT_EQ(entry[0], kGoodIcon[i].size);
    EXPECT_EQ(ReadU16(entry + 6), kGoodIcon[i].bitCount);
    // Follows the entry's id to its RT_ICON resource. The bytes there must be the file's image
    // unchanged, and the entry's length field at 8 must agree with them.
    EXPECT_EQ(icons.at(ResourceKey::Id(id)).at(0x409).Load(), IconImage(kGoodIcon[i]));
    EXPECT_EQ(ReadU32(entry + 8), IconImage(kGoodIcon[i]).size());
  }
  // Ids 1 and 2 come free when the stub's own members go, and 3 was unused, so none of the new
  // images lands on icon 7. An id used twice would leave this set with fewer than three members.
  EXPECT_EQ(members, (std::set<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(icons.size(), 4u) << "the three new icons and icon 7";
  EXPECT_TRUE(icons.count(ResourceKey::Id(7)));
  // The report lists the sizes in ascending order, while inspect below keeps the group's order of
  // 48, 32, 16.
  EXPECT_NE(report.str().find("--icon " + (dir / "icon.ico").string() +
                              ": images of 16, 32, 48 pixels (Windows draws 20, 24, 40, 64, 256 from one of these)\n"),
            std::string::npos)
      << report.str();

  const std::string shown = Inspected();
  for (const char* line : {"banner 100 % (picture 130)\t634 x 78\treplaced by the build\n",
                           "banner 200 % (picture 230)\t1268 x 156\treplaced by the build\n",
                           "splash 100 % (picture 133)\t425 x 208\treplaced by the build\n",
                           "splash 200 % (picture 233)\tnone: the installer scales the 100 % picture\n",
                           "icon (icon group 5)\t48, 32, 16 pixels\treplaced by the build\n"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
  std::ostringstream json;
  Inspect(options.output, true, json);
  const auto pictures = nlohmann::json::parse(json.str()).at("inspected").at("pictures");
  // Comparing parsed values makes key order and spacing irrelevant, but the array order still
  // counts: 100 % comes before 200 %. A scale that is not in the installer has no entry at all, as
  // the splash shows.
  EXPECT_EQ(pictures.at("banner"), nlohmann::json::parse(R"({"origin": "replaced", "scales": [
      {"percent": 100, "id": 130, "width": 634, "height": 78},
      {"percent": 200, "id": 230, "width": 1268, "height": 156}]})"));
  EXPECT_EQ(pictures.at("splash"), nlohmann::json::parse(R"({"origin": "replaced", "scales": [
      {"percent": 100, "id": 133, "width": 425, "height": 208}]})"));
  EXPECT_EQ(pictures.at("icon"), nlohmann::json::parse(R"({"origin": "replaced", "sizes": [48, 32, 16]})"));

  // Packed again with only a new splash: the earlier replacements are
  // still reported.
  options.stub = dir / "first.exe";
  // The finished installer becomes the stub of the next build. Moving it away also frees out.exe,
  // so what is inspected afterwards comes from the second build.
  fs::rename(dir / "out.exe", options.stub);
  // Drops the first build's pictures, so the banner can be reported as replaced only because the
  // new stub carries that knowledge along.
  options.branding = {};
  options.branding.splash = GivenFile{Picture("splash2.bmp", Bmp(425, 208)), "--splash"};
  Build(options);
  EXPECT_NE(Inspected().find("banner 200 % (picture 230)\t1268 x 156\treplaced by the build"), std::string::npos)
      << Inspected();
  EXPECT_NE(Inspected().find("splash 100 % (picture 133)\t425 x 208\treplaced by the build"), std::string::npos);
}

TEST_F(BrandingTest, BothScalesGivenReplaceBothWithoutAWarning) {
  options.branding.splash = GivenFile{Picture("splash.bmp", Bmp(425, 208)), "--splash"};
  options.branding.splash2x = GivenFile{Picture("splash2x.bmp", Bmp(850, 416, 24, /*topDown=*/true)), "--splash-2x"};
  std::ostringstream warnings;
  Build(options, nullptr, &warnings);
  // The empty text sets this apart from a 100 % splash given alone, which brings a warning that
  // the installer will enlarge it.
  EXPECT_EQ(warnings.str(), "");
  const TypeMap built = Built();
  EXPECT_EQ(DecodedPicture(built, 133), RowsOf(425, 208));
  const Bytes twice = DecodedPicture(built, 233);
  ASSERT_EQ(twice.size(), 850u * 416u * 3u);
  // A byte holds the row number modulo 256, so row 415 starts with 159.
  EXPECT_EQ(twice[850 * 3 * 415], 415 % 256) << "top-down: the file's last row is the bottom one";
  // Compares the stored bytes, not decoded pixels, so this relies on EncodePicture giving the same
  // bytes for the same input.
  EXPECT_EQ(built.at(PictureType()).at(ResourceKey::Id(130)).at(0x409).Load(), StubPicture(634, 78).bytes)
      << "the banner stays the stub's";
  EXPECT_NE(Inspected().find("banner 200 % (picture 230)\t1268 x 156\tthe stub's own"), std::string::npos)
      << Inspected();
}

TEST_F(BrandingTest, WithoutPicturesTheStubsOwnAreKeptAndNamedSo) {
  Build(options);
  const std::string shown = Inspected();
  for (const char* line : {"banner 100 % (picture 130)\t634 x 78\tthe stub's own",
                           "banner 200 % (picture 230)\t1268 x 156\tthe stub's own",
                           "splash 100 % (picture 133)\t425 x 208\tthe stub's own",
                           "splash 200 % (picture 233)\t850 x 416\tthe stub's own",
                           "icon (icon group 5)\t32, 32 pixels\tthe stub's own"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
  // The stub's icons 1, 2 and 7: without --icon nothing is added or removed.
  EXPECT_EQ(Built().at(ResourceKey::Id(kTypeIcon)).size(), 3u);
}

// A picture the installer would not decode (crafted, or damaged) is not
// shown by it, and inspect says so rather than give its header's size.
TEST_F(BrandingTest, APictureThatDoesNotDecodeIsShownAsDamaged) {
  // Nothing is built here: the stub itself is copied with changed resources and then inspected.
  testing::WriteWithChangedResources(options.stub, dir / "damaged.exe", [](TypeMap& t) {
    Bytes picture = t[PictureType()][ResourceKey::Id(233)][0x409].Load();
    // The picture's header is left alone and still gives a plausible size, so only an attempt to
    // decode the picture reveals the damage.
    picture[toolkit::kPictureHeaderBytes + 5] = 1;  // an LZMA stream's first byte is 0
    t[PictureType()][ResourceKey::Id(233)][0x409] = ResourceData::FromBytes(std::move(picture));
    // Takes away the banner's 100 % picture but leaves its 200 % one. The banner's origin must
    // read "missing" all the same.
    t[PictureType()].erase(ResourceKey::Id(130));
  });
  // Inspected() reads options.output, so it has to name the damaged copy.
  options.output = dir / "damaged.exe";
  const std::string shown = Inspected();
  EXPECT_NE(shown.find("splash 200 % (picture 233)\tDAMAGED: not a picture the installer decodes; it shows none\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("banner 100 % (picture 130)\tMISSING\n"), std::string::npos) << shown;
  std::ostringstream json;
  Inspect(options.output, true, json);
  const auto pictures = nlohmann::json::parse(json.str()).at("inspected").at("pictures");
  EXPECT_EQ(pictures.at("splash").at("scales").at(1),
            nlohmann::json::parse(R"({"percent": 200, "id": 233, "damaged": true})"));
  EXPECT_EQ(pictures.at("banner").at("origin"), "missing");
}

// An icon of every size the installer's icon takes, the largest as PNG, as
// Windows expects it: its bytes kept as they are, its size 0 in the group.
TEST_F(BrandingTest, AnIconOfEverySizeWithAPngImageIsTakenWhole) {
  // The 256 pixel image comes last because the checks below take the group's last entry to be the
  // PNG.
  const std::vector<IconImageShape> every = {{16, 32}, {20, 32}, {24, 32}, {32, 32}, {40, 32},
                                             {48, 32}, {64, 32}, {256, 32, /*png=*/true}};
  options.branding.icon = GivenFile{Picture("every.ico", Ico(every)), "--icon"};
  std::ostringstream report;
  Build(options, &report);
  // The line break right after "pixels" matters: with each size present, the remark about sizes
  // Windows draws from others must not appear.
  EXPECT_NE(report.str().find(": images of 16, 20, 24, 32, 40, 48, 64, 256 pixels\n"), std::string::npos)
      << report.str();
  const TypeMap built = Built();
  const Bytes group = built.at(ResourceKey::Id(kTypeGroupIcon)).at(ResourceKey::Id(5)).at(0x409).Load();
  ASSERT_EQ(ReadU16(&group[4]), every.size());
  // With eight images this is the entry at 6 + 14 * 7 = 104.
  const std::uint8_t* last = &group[6 + 14 * (every.size() - 1)];
  // An entry has one byte each for width and height, so 256 does not fit and is written as 0.
  // Inspect must turn the 0 back into 256, as the last check of this test shows.
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[1], 0);
  EXPECT_EQ(ReadU16(last + 6), 32u);
  EXPECT_EQ(built.at(ResourceKey::Id(kTypeIcon)).at(ResourceKey::Id(ReadU16(last + 12))).at(0x409).Load(),
            IconImage(every.back()));
  EXPECT_NE(Inspected().find("icon (icon group 5)\t16, 20, 24, 32, 40, 48, 64, 256 pixels\treplaced by the build"),
            std::string::npos)
      << Inspected();
}

// verify-stub passes what --banner, --splash and --icon write, and the
// settings; the stub's other icons and bitmaps stay its own.
TEST_F(BrandingTest, AnInstallerWithTheAuthorsPicturesIsStillBuiltFromItsStubButNoOtherPictureMayChange) {
  options.branding.banner = GivenFile{Picture("banner.bmp", Bmp(634, 78)), "--banner"};
  options.branding.splash = GivenFile{Picture("splash.bmp", Bmp(425, 208)), "--splash"};
  options.branding.splash2x = GivenFile{Picture("splash2x.bmp", Bmp(850, 416)), "--splash-2x"};
  options.branding.icon = GivenFile{Picture("icon.ico", Ico(kGoodIcon)), "--icon"};
  // A changed string goes in as well, so the check below covers settings together with pictures.
  options.strings = {{1, "Quelby"}};
  Build(options);
  // The starting point for the cases: if the untouched installer already differed from its stub, a
  // difference found below would prove nothing about the change made there.
  ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);

  const auto id = [](std::uint16_t value) { return ResourceKey::Id(value); };
  const auto data = [](Bytes bytes) { return ResourceData::FromBytes(std::move(bytes)); };
  // |change| edits the resources of a copy of the installer, and |difference| is text that
  // StubDifference's answer must contain. Language 1033 in those texts is the 0x409 used as key.
  struct Case {
    const char* what;
    std::function<void(TypeMap&)> change;
    const char* difference;
  };
  const Case cases[] = {
      {"icon 7, outside the group, changed", [&](TypeMap& t) { t[id(kTypeIcon)][id(7)][0x409] = data({4}); },
       "resource ICON 7 (language 1033)"},
      {"icon 7 changed and named by the application icon's group",
       [&](TypeMap& t) {
         // Naming icon 7 in the group must not excuse its change: it is the stub's own icon and
         // not one that --icon wrote.
         t[id(kTypeIcon)][id(7)][0x409] = data({4});
         Bytes group = t[id(kTypeGroupIcon)][id(5)][0x409].Load();
         WriteU16(&group[6 + 12], 7);  // the first image's id
         t[id(kTypeGroupIcon)][id(5)][0x409] = data(group);
       },
       "resource ICON 7 (language 1033)"},
      {"an icon outside the group added", [&](TypeMap& t) { t[id(kTypeIcon)][id(9)][0x409] = data({4}); },
       "resource ICON 9 (language 1033), which the stub does not carry"},
      {"a bitmap added",
       [&](TypeMap& t) { t[id(kTypeBitmap)][id(131)][0x409] = data({4}); },
       "resource BITMAP 131 (language 1033), which the stub does not carry"},
      {"a picture besides the banner's and splash's added",
       [&](TypeMap& t) { t[PictureType()][id(131)][0x409] = data({4}); },
       "resource \"PICTURE\" 131 (language 1033), which the stub does not carry"},
  };
  for (const Case& c : cases) {
    // Each case starts again from the installer as built, so changes do not add up from one case
    // to the next.
    testing::WriteWithChangedResources(options.output, dir / "changed.exe", c.change);
    const auto difference = StubDifference(dir / "changed.exe", options.stub);
    if (!difference) {
      ADD_FAILURE() << c.what << ": accepted";
      // Without this the check below would dereference an empty optional.
      continue;
    }
    EXPECT_NE(difference->find(c.difference), std::string::npos) << c.what << ": " << *difference;
  }
}

// A 32-bit .bmp of the banner's size as ImageMagick writes one from a PNG
// with alpha (BITMAPV5HEADER, bit fields with an alpha mask), or as BI_RGB
// with its fourth byte: the left half opaque red, the top of the right half
// blue at 60 % (alpha 153), the rest transparent; |noAlpha| writes every
// fourth byte 0, as tools that write no alpha do.
Bytes Bmp32(bool bitFields, bool noAlpha = false) {
  constexpr int kWidth = 634, kHeight = 78;
  // The header's size in bytes also tells its version: 124 for BITMAPV5HEADER, 40 for the plain
  // info header. The pixels begin right behind it, at 138 or at 54.
  const std::uint32_t header = bitFields ? 124 : 40;
  Bytes file(14 + header, 0);
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(&file[10], 14 + header);
  WriteU32(&file[14], header);
  WriteU32(&file[18], kWidth);
  WriteU32(&file[22], kHeight);
  WriteU16(&file[26], 1);
  WriteU16(&file[28], 32);
  // Compression 3 is BI_BITFIELDS, which makes the four masks count; 0 is BI_RGB.
  WriteU32(&file[30], bitFields ? 3 : 0);
  if (bitFields) {
    // The masks follow the first 40 bytes of the header, hence 14 + 40 = 54, in the order red,
    // green, blue, alpha.
    WriteU32(&file[54], 0x00FF0000u);
    WriteU32(&file[58], 0x0000FF00u);
    WriteU32(&file[62], 0x000000FFu);
    WriteU32(&file[66], 0xFF000000u);
  }
  // |row| counts from the picture's top although the loop writes the bottom row first, so row < 39
  // is the upper half of 78 rows. At 4 bytes a pixel the rows need no padding.
  for (int row = kHeight - 1; row >= 0; --row) {  // bottom row first
    for (int x = 0; x < kWidth; ++x) {
      // 0x99 is 153, the 60 % alpha. The transparent part has a colour of its own, 0x123456, so
      // that a reader ignoring alpha shows it instead of the background.
      std::uint32_t argb = x < 317 ? 0xFFFF0000u : row < 39 ? 0x990000FFu : 0x00123456u;
      if (noAlpha) argb &= 0x00FFFFFFu;
      file.resize(file.size() + 4);
      WriteU32(&file[file.size() - 4], argb);
    }
  }
  // Written last, when the size of the whole file is known.
  WriteU32(&file[2], static_cast<std::uint32_t>(file.size()));
  return file;
}

Bytes Fixture(const std::string& name) {
  // Found through the source folder, so the tests do not depend on the directory they are started
  // in.
  return testing::FileBytes(fs::path(VARNOX_SOURCE_DIR) / "tests" / "unit" / "fixtures" / "pictures" / name);
}

// A PNG chunk of |file| at |offset| changed by |change|, its CRC made good
// again so that what follows it is what gets read.
Bytes WithChunkChanged(Bytes file, std::size_t offset, const std::function<void(Bytes&)>& change) {
  // Holds |file| by reference and therefore reads the chunk as |change| left it.
  const auto bigEndian = [&file](std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
  };
  // Must come before the length is read, since a change may shorten the chunk and rewrite its
  // length field.
  change(file);
  const std::uint32_t length = bigEndian(offset);
  // A PNG chunk is length, type, data, CRC, with 4 bytes each for all but the data. The CRC covers
  // type and data but not the length, so it runs over length + 4 bytes from offset + 4.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(crc32(0, Z_NULL, 0), &file[offset + 4], length + 4));
  // The CRC sits behind the data, at offset + 8 + length, with its high byte first.
  for (int i = 0; i < 4; ++i) file[offset + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return file;
}

// Pictures with alpha, as authors have them: PNGs (made by ImageMagick:
// tests/unit/fixtures/pictures) and 32-bit bitmaps, alpha composited over
// the dialog's colour, and stored as the stub stores its own.
TEST_F(BrandingTest, PngAndThirtyTwoBitPicturesAreCompositedOverTheDialogsColour) {
  // Blue at alpha 153 over 240, 240, 240: blue, green, red.
  const std::array<std::uint8_t, 3> red = {0, 0, 255}, blue = {249, 96, 96}, background = {240, 240, 240};
  // Alpha 153 of 255 is 0.6: blue becomes 255 * 0.6 + 240 * 0.4 = 249, green and red 240 * 0.4 =
  // 96. In the last case all fourth bytes are 0, which must be read as no alpha at all and not as
  // a fully transparent picture, so plain blue and the bytes of 0x123456 come out.
  struct Case {
    const char* name;
    Bytes file;
    std::optional<std::array<std::uint8_t, 3>> left, topRight, bottomRight;  // none: not checked
  } cases[] = {
      {"PNG, RGBA", Fixture("banner-rgba.png"), red, blue, background},
      // ImageMagick keeps one bit of alpha in a palette: the blue is either.
      {"PNG, palette with tRNS", Fixture("banner-palette.png"), red, std::nullopt, background},
      {"BMP, bit fields with alpha", Bmp32(true), red, blue, background},
      {"BMP, BI_RGB with alpha", Bmp32(false), red, blue, background},
      {"BMP, BI_RGB without alpha", Bmp32(false, true), red, std::array<std::uint8_t, 3>{255, 0, 0},
       std::array<std::uint8_t, 3>{0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.branding.banner = GivenFile{Picture("banner.pic", c.file), "--banner"};
    // Removes the last case's installer, so the pixels read below can only come from this build.
    fs::remove(options.output);
    Build(options);
    const Bytes pixels = DecodedPicture(Built(), 130);
    ASSERT_EQ(pixels.size(), 634u * 78u * 3u);
    const auto at = [&pixels](int x, int y) {
      const std::size_t offset = (static_cast<std::size_t>(y) * 634 + static_cast<std::size_t>(x)) * 3;
      return std::array<std::uint8_t, 3>{pixels[offset], pixels[offset + 1], pixels[offset + 2]};
    };
    // One point in each area, well away from the borders at x = 317 and y = 39.
    for (const auto& [x, y, expected] : {std::tuple{10, 10, c.left}, std::tuple{400, 10, c.topRight},
                                         std::tuple{400, 60, c.bottomRight}}) {
      if (expected) {
        EXPECT_EQ(at(x, y), *expected) << x << ", " << y;
      }
    }
  }
  // A 16-bit grey PNG decodes too: grey, one value a pixel.
  options.branding.banner = GivenFile{Picture("banner.pic", Fixture("banner-grey16.png")), "--banner"};
  Build(options);
  const Bytes grey = DecodedPicture(Built(), 130);
  ASSERT_EQ(grey.size(), 634u * 78u * 3u);
  // Asserts rather than expects, so that a wrong picture is reported once and not for each of its
  // 49,452 pixels.
  for (std::size_t i = 0; i < grey.size(); i += 3) ASSERT_TRUE(grey[i] == grey[i + 1] && grey[i] == grey[i + 2]) << i;
}

TEST_F(BrandingTest, MalformedPngsAreRefusedWithTheirReason) {
  const Bytes png = Fixture("banner-rgba.png");
  constexpr std::size_t kHeader = 8;  // the IHDR chunk, right behind the signature
  std::size_t idat = kHeader;
  // Walks from chunk to chunk by each one's length plus 12 bytes for length, type and CRC. IHDR
  // has 13 bytes of data, so the second chunk starts at 8 + 25 = 33. The fixture must have an IDAT
  // chunk, or the walk would run off its end.
  while (std::string(png.begin() + static_cast<std::ptrdiff_t>(idat + 4), png.begin() + static_cast<std::ptrdiff_t>(idat + 8)) != "IDAT") {
    idat += 12 + (static_cast<std::size_t>(png[idat]) << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3]);
  }
  Bytes badCrc = png;
  // Flips a bit in the data and leaves the CRC as it was, so the CRC check is what refuses it. The
  // damaged streams below get a matching CRC, so that they reach the decompression.
  badCrc[idat + 10] ^= 1;
  // An IEND chunk is 12 bytes long: cutting 12 removes exactly that, cutting 20 also takes the CRC
  // and the last 4 data bytes of the chunk before it. The colour type is byte 9 of IHDR's data,
  // behind two 4-byte sizes and the bit depth.
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"another size", Fixture("small.png"), "the picture is 16 x 16 pixels; it must be 634 x 78"},
      {"interlaced", Fixture("banner-interlaced.png"), "an interlaced PNG; save it without interlacing"},
      {"without its end", Bytes(png.begin(), png.end() - 12), "the PNG ends before its last chunk (IEND)"},
      {"cut in a chunk", Bytes(png.begin(), png.end() - 20), "a PNG chunk runs past the end of the file"},
      {"a damaged chunk", badCrc, "the PNG's IDAT chunk fails its CRC (damaged)"},
      {"a colour type of none", WithChunkChanged(png, kHeader, [](Bytes& f) { f[kHeader + 8 + 9] = 5; }),
       "a PNG of colour type 5 at 8 bits, which the format does not have"},
      {"a damaged stream", WithChunkChanged(png, idat, [idat](Bytes& f) { f[idat + 8] = 0xFF; }),
       "the PNG's image data is damaged"},
      {"a stream cut short", WithChunkChanged(png, idat, [idat](Bytes& f) {
         // Takes the low two of the four length bytes, so the chunk must hold less than 65,536
         // bytes. With a length of 1000, bytes 500 to 999 of the data go and the length becomes
         // 0x01F4, which is 500. The old CRC then follows the shortened data, where
         // WithChunkChanged writes the new one.
         const std::uint32_t length = static_cast<std::uint32_t>(f[idat + 2]) << 8 | f[idat + 3];
         f.erase(f.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length / 2),
                 f.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length));
         f[idat + 2] = static_cast<std::uint8_t>((length / 2) >> 8);
         f[idat + 3] = static_cast<std::uint8_t>(length / 2);
       }),
       "the PNG's image data"},
      {"no header first", Bytes(kPngSignature, kPngSignature + 8), "the PNG ends before its last chunk"},
  };
  for (const Case& c : cases) {
    options.branding.banner = GivenFile{Picture("banner.png", c.file), "--banner"};
    try {
      Build(options);
      // Reached only when Build returned without throwing. An exception other than PackError is
      // not caught here and fails the test by itself.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
    }
    // A refused build must not leave an installer behind.
    EXPECT_FALSE(fs::exists(options.output)) << c.name;
  }
}

TEST_F(BrandingTest, PicturesTheWindowsAreNotLaidOutForAreRefusedByName) {
  Bytes truncated = Bmp(634, 78);
  // Ten bytes are less than one row, so the headers and all other rows are still right.
  truncated.resize(truncated.size() - 10);
  Bytes outside = Ico(kGoodIcon);
  // An .ico file has a 6-byte header and then its entries, with the offset of the image's data at
  // 12 in each. The new offset of 1 GiB lies far behind the end of this file.
  WriteU32(&outside[6 + 12], 1 << 30);
  // |reason| may be the option's name or part of the message. The 200 % pictures come last with
  // defaults, so that cases without them can leave them out. In the icon shapes the numbers after
  // the PNG flag are the compression (1 RLE8, 2 RLE4, 4 JPEG, 5 PNG), the colour table's size and
  // the size the PNG itself claims.
  struct Case {
    const char* name;
    std::optional<Bytes> banner, splash, icon;
    const char* reason;
    std::optional<Bytes> banner2x = {}, splash2x = {};
  } cases[] = {
      {"banner too small", Bmp(600, 78), {}, {}, "--banner"},
      {"splash of the banner's size", {}, Bmp(634, 78), {}, "it must be 425 x 208"},
      {"8-bit banner", Bmp(634, 78, 8), {}, {}, "8 bits per pixel; it must be uncompressed with 24 or 32 bits per pixel, or a PNG"},
      {"compressed banner", Bmp(634, 78, 24, false, 1), {}, {}, "compressed"},
      {"truncated banner", truncated, {}, {}, "ends before the picture does"},
      {"not a bitmap", Bytes{'G', 'I', 'F', '8', '9', 'a'}, {}, {}, "not a .bmp or .png file"},
      {"200 % banner a row short", Bmp(634, 78), {}, {}, "--banner-2x", Bmp(1268, 155)},
      {"200 % banner of the 100 % size", Bmp(634, 78), {}, {}, "it must be 1268 x 156", Bmp(634, 78)},
      {"200 % splash of the 100 % size", {}, Bmp(425, 208), {}, "--splash-2x", {}, Bmp(425, 208)},
      {"200 % splash 8-bit", {}, Bmp(425, 208), {}, "8 bits per pixel", {}, Bmp(850, 416, 8)},
      {"200 % banner alone", {}, {}, {}, "--banner-2x", Bmp(1268, 156)},
      {"200 % splash alone", {}, {}, {}, "a 200 % splash needs its 100 % splash (425 x 208) as well", {},
       Bmp(850, 416)},
      {"icon without 32 px", {}, {}, Ico({{48, 32}, {16, 32}}), "no 32 x 32 image"},
      {"icon without 16 px", {}, {}, Ico({{256, 32, true}, {32, 32}}), "no 16 x 16 image"},
      {"icon with 24 bits", {}, {}, Ico({{48, 24}, {32, 32}, {16, 32}}), "24 bits per pixel"},
      {"icon with 128 px", {}, {}, Ico({{128, 32}, {32, 32}, {16, 32}}),
       "16, 20, 24, 32, 40, 48, 64, 256 pixels only"},
      {"icon with 256 px PNG without its header", {}, {},
       Ico({{32, 32}, {16, 32}, {256, 32, true, 0, 0, 0, /*pngHeader=*/false}}), "without its header (IHDR)"},
      {"icon whose PNG is another size", {}, {}, Ico({{32, 32}, {16, 32}, {256, 32, true, 0, 0, 128}}),
       "its PNG image is 128 x 128 pixels"},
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
    // Clears the pictures of the case before, which could otherwise be refused in place of this
    // one's or supply the 100 % picture that a 200 % one is meant to lack.
    options.branding = {};
    if (c.banner) options.branding.banner = GivenFile{Picture("banner.bmp", *c.banner), "--banner"};
    if (c.banner2x) options.branding.banner2x = GivenFile{Picture("banner2x.bmp", *c.banner2x), "--banner-2x"};
    if (c.splash) options.branding.splash = GivenFile{Picture("splash.bmp", *c.splash), "--splash"};
    if (c.splash2x) options.branding.splash2x = GivenFile{Picture("splash2x.bmp", *c.splash2x), "--splash-2x"};
    if (c.icon) options.branding.icon = GivenFile{Picture("icon.ico", *c.icon), "--icon"};
    try {
      Build(options);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
    }
    EXPECT_FALSE(fs::exists(options.output)) << c.name;
  }
}

}  // namespace
}  // namespace varnox::pack
