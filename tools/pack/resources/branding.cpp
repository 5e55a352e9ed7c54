#include "tools/pack/resources/branding.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/pack/base/small_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/codecs/picture_encoding.h"
#include "tools/pack/codecs/png_decoding.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/resources/payload_plan.h"

namespace varnox::pack {

namespace {

constexpr std::size_t kMaxPictureFile = 16 << 20;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kCompressionNone = 0;  // BI_RGB
const ResourceKey kBrandingType = ResourceKey::Name(kBrandingRecordType);
const ResourceKey kBrandingName = ResourceKey::Name(kBrandingRecordName);
// The longest list a build writes: every picture once, a line each.
constexpr std::size_t kMaxBrandingBytes = sizeof("banner\nsplash\nicon\n") - 1;
// The window's title bar and the taskbar at 100 %: an icon without them
// would be drawn from another size everywhere.
constexpr int kNeededIconSizes[] = {16, 32};
// A stored picture no larger than LZMA makes the largest one the installer
// decodes; anything above is damaged without being read.
constexpr std::uint64_t kMaxStoredPictureBytes = toolkit::kMaxPictureBytes + (1u << 20);

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

std::int32_t ReadI32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(ReadU32(bytes)); }

std::uint32_t ReadBigEndianU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

std::string SizeList(const std::vector<int>& sizes) {
  std::string list;
  for (int size : sizes) list += (list.empty() ? "" : ", ") + std::to_string(size);
  return list;
}

// A PNG image of an icon: its signature, then the IHDR chunk first, as the
// format demands, with the size the directory gives.
void CheckPngImage(const std::uint8_t* image, std::uint32_t length, int size, const std::string& where) {
  constexpr std::uint32_t kIhdrEnd = 8 + 8 + 13;  // signature, chunk length and type, chunk data
  if (length < kIhdrEnd || ReadBigEndianU32(image + 8) != 13 || !std::equal(image + 12, image + 16, "IHDR")) {
    throw PackError(where + "a PNG image without its header (IHDR)");
  }
  const std::uint32_t width = ReadBigEndianU32(image + 16);
  const std::uint32_t height = ReadBigEndianU32(image + 20);
  if (width != static_cast<std::uint32_t>(size) || height != static_cast<std::uint32_t>(size)) {
    throw PackError(where + "its PNG image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, not what its directory entry says");
  }
}

// An uncompressed bitmap image of an icon, as the window's icon loader
// draws it.
void CheckBitmapImage(const std::uint8_t* header, std::uint32_t length, int size, const std::string& where) {
  if (length < kInfoHeaderSize) throw PackError(where + "the image ends before its header does");
  const std::int32_t width = ReadI32(header + 4);
  const std::int32_t height = ReadI32(header + 8);
  const std::uint16_t bitCount = ReadU16(header + 14);
  if (ReadU32(header) != kInfoHeaderSize || width != size || height != 2 * size) {
    throw PackError(where + "its bitmap does not match its directory entry");
  }
  if (bitCount != 4 && bitCount != 8 && bitCount != 32) {
    throw PackError(where + std::to_string(bitCount) + " bits per pixel; the installer's icon takes 4, 8 or 32");
  }
  // The icon loader draws uncompressed rows only; a compressed image shows
  // no icon at all.
  if (const std::uint32_t compression = ReadU32(header + 16); compression != kCompressionNone) {
    constexpr const char* kNames[] = {"none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG"};
    const std::string method = compression < std::size(kNames) ? kNames[compression] : std::to_string(compression);
    throw PackError(where + "compressed (" + method + "); the installer's icon takes uncompressed images only");
  }
  const std::uint32_t paletteLimit = bitCount < 32 ? 1u << bitCount : 0;
  const std::uint32_t coloursUsed = ReadU32(header + 32);
  if (bitCount == 32 && coloursUsed != 0) {
    throw PackError(where + "32 bits per pixel with a colour table; the installer's icon takes none there");
  }
  if (coloursUsed > paletteLimit && bitCount < 32) throw PackError(where + "a palette larger than its depth allows");
  const std::size_t colours = bitCount < 32 ? (coloursUsed ? coloursUsed : paletteLimit) : 0;
  const std::size_t xorStride = AlignUp(static_cast<std::size_t>(size) * bitCount / 8, 4u);
  const std::size_t andStride = AlignUp((static_cast<std::size_t>(size) + 7) / 8, 4u);
  if (length < kInfoHeaderSize + colours * 4 + (xorStride + andStride) * static_cast<std::size_t>(size)) {
    throw PackError(where + "the image ends before its pixels do");
  }
}

}  // namespace

ResourceKey PictureType() { return ResourceKey::Name(toolkit::kPictureResourceType); }

namespace {

constexpr std::uint32_t kCompressionBitFields = 3;       // BI_BITFIELDS
constexpr std::uint32_t kCompressionAlphaBitFields = 6;  // BI_ALPHABITFIELDS

// One channel of a 32-bit pixel by its mask: contiguous bits, at most 8,
// scaled to 0..255.
struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0;  // the largest value the mask holds

  std::uint8_t Of(std::uint32_t pixel) const {
    if (!mask) return 255;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / top);
  }
};

std::optional<ChannelMask> MaskOf(std::uint32_t mask) {
  if (!mask) return ChannelMask{};
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const std::uint32_t bits = mask >> shift;
  if (bits & (bits + 1)) return std::nullopt;  // not contiguous
  if (bits > 0xFF) return std::nullopt;        // wider than a byte
  return ChannelMask{mask, shift, bits};
}

// |rgba| (top row first) composited over the dialog's colour, as the
// installer stores pictures: blue, green, red.
std::vector<std::uint8_t> OverBackground(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> bgr;
  bgr.reserve(rgba.size() / 4 * 3);
  for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    const unsigned alpha = rgba[at + 3];
    for (const std::size_t channel : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
      const unsigned colour = rgba[at + channel];
      const unsigned background = kPictureBackground[channel];
      bgr.push_back(static_cast<std::uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255));
    }
  }
  return bgr;
}

// The pixels of a 32-bit bitmap, as RGBA top row first: BI_RGB (its fourth
// byte the alpha unless it is 0 in every pixel, as tools that write no
// alpha leave it) or bit fields (the masks of the header, or behind it).
std::vector<std::uint8_t> ThirtyTwoBitPixels(const std::vector<std::uint8_t>& bytes, std::uint32_t headerSize,
                                             std::uint32_t compression, std::uint32_t pixelsAt, int width, int height,
                                             bool topDown, const std::string& where) {
  ChannelMask red{0x00FF0000u, 16, 0xFF}, green{0x0000FF00u, 8, 0xFF}, blue{0x000000FFu, 0, 0xFF},
      alpha{0xFF000000u, 24, 0xFF};
  bool alphaIfAny = compression == kCompressionNone;
  if (compression == kCompressionBitFields || compression == kCompressionAlphaBitFields) {
    // V2 headers and later hold the masks; a 40-byte header has them behind it.
    const std::size_t masksAt = 14 + 40;
    const std::size_t count = headerSize >= 56 || compression == kCompressionAlphaBitFields ? 4 : 3;
    if (bytes.size() < masksAt + 4 * count) throw PackError(where + "the file ends before its colour masks");
    std::optional<ChannelMask> masks[4];
    for (std::size_t i = 0; i < 4; ++i) masks[i] = i < count ? MaskOf(ReadU32(&bytes[masksAt + 4 * i])) : ChannelMask{};
    if (!masks[0] || !masks[1] || !masks[2] || !masks[3] || !masks[0]->mask || !masks[1]->mask || !masks[2]->mask) {
      throw PackError(where + "colour masks this packer does not take (each channel's bits together, 8 at most)");
    }
    red = *masks[0];
    green = *masks[1];
    blue = *masks[2];
    alpha = *masks[3];
    alphaIfAny = false;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  if (pixelsAt > bytes.size() || bytes.size() - pixelsAt < stride * static_cast<std::size_t>(height)) {
    throw PackError(where + "the file ends before the picture does");
  }
  std::vector<std::uint8_t> rgba;
  rgba.reserve(stride * static_cast<std::size_t>(height));
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const int fileRow = topDown ? y : height - 1 - y;
    const std::uint8_t* row = &bytes[pixelsAt + static_cast<std::size_t>(fileRow) * stride];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = ReadU32(row + 4 * x);
      const std::uint8_t a = alpha.Of(pixel);
      anyAlpha |= alpha.mask && (pixel & alpha.mask);
      rgba.insert(rgba.end(), {red.Of(pixel), green.Of(pixel), blue.Of(pixel), a});
    }
  }
  if (alphaIfAny && !anyAlpha) {
    for (std::size_t at = 3; at < rgba.size(); at += 4) rgba[at] = 255;
  }
  return rgba;
}

}  // namespace

std::vector<std::uint8_t> ReadPicturePixels(const std::filesystem::path& file, int width, int height,
                                            const std::string& option) {
  const std::vector<std::uint8_t> bytes = ReadSmallFile(file, kMaxPictureFile, option);
  const std::string where = option + " " + file.string() + ": ";
  if (bytes.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    return OverBackground(DecodePng(bytes, width, height, where).pixels);
  }
  if (bytes.size() < 14 + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
    throw PackError(where + "not a .bmp or .png file");
  }
  const std::uint32_t pixelsAt = ReadU32(&bytes[10]);
  const std::uint8_t* info = &bytes[14];
  const std::uint32_t headerSize = ReadU32(info);
  if (headerSize < kInfoHeaderSize || headerSize > bytes.size() - 14) {
    throw PackError(where + "a .bmp header this packer does not know (an OS/2 bitmap?)");
  }
  const std::int32_t fileWidth = ReadI32(info + 4);
  const std::int32_t fileHeight = ReadI32(info + 8);
  const std::uint16_t bitCount = ReadU16(info + 14);
  const std::uint32_t compression = ReadU32(info + 16);
  const bool topDown = fileHeight < 0;
  const std::int64_t rows = topDown ? -static_cast<std::int64_t>(fileHeight) : fileHeight;
  if (fileWidth != width || rows != height) {
    throw PackError(where + "the picture is " + std::to_string(fileWidth) + " x " + std::to_string(rows) +
                    " pixels; it must be " + Size(width, height));
  }
  const bool fields = compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
  if (bitCount == 32 && (compression == kCompressionNone || fields)) {
    return OverBackground(ThirtyTwoBitPixels(bytes, headerSize, compression, pixelsAt, width, height, topDown, where));
  }
  if (bitCount != 24 || compression != kCompressionNone) {
    throw PackError(where + "the picture has " + std::to_string(bitCount) + " bits per pixel" +
                    (compression != kCompressionNone ? ", compressed" : "") +
                    "; it must be uncompressed with 24 or 32 bits per pixel, or a PNG");
  }
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = AlignUp(row, 4u);
  if (pixelsAt > bytes.size() || bytes.size() - pixelsAt < stride * static_cast<std::size_t>(height)) {
    throw PackError(where + "the file ends before the picture does");
  }
  std::vector<std::uint8_t> pixels;
  pixels.reserve(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int fileRow = topDown ? y : height - 1 - y;
    const auto* start = &bytes[pixelsAt + static_cast<std::size_t>(fileRow) * stride];
    pixels.insert(pixels.end(), start, start + row);
  }
  return pixels;
}

IconImages ReadIconFile(const std::filesystem::path& file, const std::string& option) {
  const std::vector<std::uint8_t> bytes = ReadSmallFile(file, kMaxPictureFile, option);
  const std::string where = option + " " + file.string() + ": ";
  if (bytes.size() < 6 || ReadU16(&bytes[0]) != 0 || ReadU16(&bytes[2]) != 1) throw PackError(where + "not an .ico file");
  const std::uint16_t count = ReadU16(&bytes[4]);
  if (count == 0 || bytes.size() < 6 + 16u * count) throw PackError(where + "not an .ico file");

  IconImages icon;
  std::set<int> sizes;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &bytes[6 + 16u * i];
    const int size = entry[0] ? entry[0] : 256;
    const std::uint32_t length = ReadU32(entry + 8);
    const std::uint32_t offset = ReadU32(entry + 12);
    const std::string image = where + "image " + std::to_string(i + 1) + " (" + Size(size, entry[1] ? entry[1] : 256) + "): ";
    if (offset > bytes.size() || bytes.size() - offset < length || length < sizeof kPngSignature) {
      throw PackError(image + "lies outside the file");
    }
    if (entry[1] != entry[0]) throw PackError(image + "not square; icons are");
    if (std::find(std::begin(kIconSizes), std::end(kIconSizes), size) == std::end(kIconSizes)) {
      throw PackError(image + "the installer's icon takes images of " + SizeList({std::begin(kIconSizes), std::end(kIconSizes)}) +
                      " pixels only (remove the others)");
    }
    const std::uint8_t* data = &bytes[offset];
    const bool png = std::equal(std::begin(kPngSignature), std::end(kPngSignature), data);
    if (png) {
      CheckPngImage(data, length, size, image);
    } else {
      CheckBitmapImage(data, length, size, image);
    }
    // A PNG image's depth is what its directory entry says; the group repeats it.
    const std::uint16_t bitCount = png ? ReadU16(entry + 6) : ReadU16(data + 14);
    icon.images.push_back({size, bitCount, png, {data, data + length}});
    sizes.insert(size);
  }
  for (int size : kNeededIconSizes) {
    if (!sizes.count(size)) {
      throw PackError(where + "no " + Size(size, size) + " image; the installer's icon needs 16 and 32 pixels at least");
    }
  }
  return icon;
}

std::vector<std::uint16_t> ApplicationIconImages(const TypeMap& resources) {
  std::vector<std::uint16_t> members;
  const auto type = resources.find(ResourceKey::Id(kTypeGroupIcon));
  if (type == resources.end()) return members;
  const auto group = type->second.find(ResourceKey::Id(IDI_APPLICATION_ICON));
  if (group == type->second.end()) return members;
  for (const auto& [language, data] : group->second) {
    const std::vector<std::uint8_t> bytes = data.Load();
    if (bytes.size() < 6) continue;
    const std::uint16_t count = ReadU16(&bytes[4]);
    for (std::uint16_t i = 0; i < count && bytes.size() >= 6 + 14u * (i + 1u); ++i) {
      members.push_back(ReadU16(&bytes[6 + 14u * i + 12]));
    }
  }
  return members;
}

std::vector<int> ApplicationIconSizes(const TypeMap& resources) {
  std::vector<int> sizes;
  const auto type = resources.find(ResourceKey::Id(kTypeGroupIcon));
  if (type == resources.end()) return sizes;
  const auto group = type->second.find(ResourceKey::Id(IDI_APPLICATION_ICON));
  if (group == type->second.end() || group->second.empty()) return sizes;
  const std::vector<std::uint8_t> bytes = group->second.begin()->second.Load();
  if (bytes.size() < 6) return sizes;
  const std::uint16_t count = ReadU16(&bytes[4]);
  for (std::uint16_t i = 0; i < count && bytes.size() >= 6 + 14u * (i + 1u); ++i) {
    const std::uint8_t width = bytes[6 + 14u * i];
    sizes.push_back(width ? width : 256);
  }
  return sizes;
}

namespace {

void ReplaceIcon(TypeMap& resources, const IconImages& icon, std::uint16_t language) {
  NameMap& icons = resources[ResourceKey::Id(kTypeIcon)];
  for (std::uint16_t member : ApplicationIconImages(resources)) icons.erase(ResourceKey::Id(member));
  resources[ResourceKey::Id(kTypeGroupIcon)].erase(ResourceKey::Id(IDI_APPLICATION_ICON));

  std::vector<std::uint8_t> group;
  AppendU16(group, 0);
  AppendU16(group, 1);
  AppendU16(group, static_cast<std::uint16_t>(icon.images.size()));
  std::uint16_t nextId = 1;
  for (const IconImages::Image& image : icon.images) {
    while (icons.count(ResourceKey::Id(nextId))) ++nextId;
    icons[ResourceKey::Id(nextId)][language] = ResourceData::FromBytes(image.bytes);
    const auto side = static_cast<std::uint8_t>(image.size % 256);  // 0 stands for 256
    group.push_back(side);
    group.push_back(side);
    group.push_back(image.bitCount == 4 ? 16 : 0);
    group.push_back(0);
    AppendU16(group, 1);
    AppendU16(group, image.bitCount);
    AppendU32(group, static_cast<std::uint32_t>(image.bytes.size()));
    AppendU16(group, nextId);
    ++nextId;
  }
  resources[ResourceKey::Id(kTypeGroupIcon)][ResourceKey::Id(IDI_APPLICATION_ICON)][language] =
      ResourceData::FromBytes(std::move(group));
}

// A picture as the author gave it, coded as the installer stores it.
struct AuthorsPicture {
  const PictureSlot* slot;
  std::vector<std::uint8_t> normal;                // at 100 %
  std::optional<std::vector<std::uint8_t>> twice;  // at 200 %
};

std::optional<AuthorsPicture> ReadAuthorsPicture(const PictureSlot& slot, const std::optional<GivenFile>& normal,
                                                 const std::optional<GivenFile>& twice, BrandingReport& report) {
  if (!normal && !twice) return std::nullopt;
  if (!normal) {
    throw PackError(twice->givenAs + " " + twice->path.string() + ": a 200 % " + slot.name + " needs its 100 % " +
                    slot.name + " (" + Size(slot.width, slot.height) + ") as well");
  }
  AuthorsPicture picture{&slot, {}, std::nullopt};
  picture.normal =
      EncodePicture(slot.width, slot.height, ReadPicturePixels(normal->path, slot.width, slot.height, normal->givenAs));
  if (twice) {
    const int width = 2 * slot.width;
    const int height = 2 * slot.height;
    picture.twice = EncodePicture(width, height, ReadPicturePixels(twice->path, width, height, twice->givenAs));
  } else {
    report.warnings.push_back(normal->givenAs + " " + normal->path.string() + ": no 200 % " + slot.name +
                              " beside it, so the installer enlarges this one on screens above 100 % (give one of " +
                              Size(2 * slot.width, 2 * slot.height) + " pixels)");
  }
  return picture;
}

void ReplacePicture(TypeMap& resources, AuthorsPicture picture, std::uint16_t language) {
  // Any language the stub had goes: the loader might otherwise pick it.
  NameMap& pictures = resources[PictureType()];
  pictures[ResourceKey::Id(picture.slot->id100)] = {{language, ResourceData::FromBytes(std::move(picture.normal))}};
  if (picture.twice) {
    pictures[ResourceKey::Id(picture.slot->id200)] = {{language, ResourceData::FromBytes(std::move(*picture.twice))}};
  } else {
    pictures.erase(ResourceKey::Id(picture.slot->id200));
  }
}

}  // namespace

BrandingReport ApplyBranding(TypeMap& resources, const Branding& branding, std::uint16_t language) {
  BrandingReport report;
  // Everything is read and checked before anything changes.
  std::vector<AuthorsPicture> pictures;
  const auto& [bannerSlot, splashSlot] = kPictureSlots;
  if (auto banner = ReadAuthorsPicture(bannerSlot, branding.banner, branding.banner2x, report)) {
    pictures.push_back(std::move(*banner));
  }
  if (auto splash = ReadAuthorsPicture(splashSlot, branding.splash, branding.splash2x, report)) {
    pictures.push_back(std::move(*splash));
  }
  std::optional<IconImages> icon;
  if (branding.icon) {
    icon = ReadIconFile(branding.icon->path, branding.icon->givenAs);
    std::set<int> found;
    for (const IconImages::Image& image : icon->images) found.insert(image.size);
    std::vector<int> missing;
    for (int size : kIconSizes) {
      if (!found.count(size)) missing.push_back(size);
    }
    report.notes.push_back(branding.icon->givenAs + " " + branding.icon->path.string() + ": images of " +
                           SizeList({found.begin(), found.end()}) + " pixels" +
                           (missing.empty() ? std::string()
                                            : " (Windows draws " + SizeList(missing) + " from one of these)"));
  }
  if (pictures.empty() && !icon) return report;

  std::vector<std::string> replaced = ReplacedPictures(resources);
  auto note = [&replaced](const std::string& picture) {
    if (std::find(replaced.begin(), replaced.end(), picture) == replaced.end()) replaced.push_back(picture);
  };
  for (AuthorsPicture& picture : pictures) {
    note(picture.slot->name);
    ReplacePicture(resources, std::move(picture), language);
  }
  if (icon) {
    ReplaceIcon(resources, *icon, language);
    note("icon");
  }
  std::string list;
  for (const std::string& picture : replaced) list += picture + "\n";
  resources[kBrandingType][kBrandingName] = {{language, ResourceData::FromBytes({list.begin(), list.end()})}};
  return report;
}

std::vector<StoredPicture> StoredPictures(const TypeMap& resources, const PictureSlot& slot) {
  std::vector<StoredPicture> stored = {{100, slot.id100, false, std::nullopt}, {200, slot.id200, false, std::nullopt}};
  const auto type = resources.find(PictureType());
  if (type == resources.end()) return stored;
  for (StoredPicture& picture : stored) {
    const auto name = type->second.find(ResourceKey::Id(picture.id));
    if (name == type->second.end() || name->second.empty()) continue;
    picture.present = true;
    const ResourceData& data = name->second.begin()->second;
    if (data.size > kMaxStoredPictureBytes) continue;
    const std::vector<std::uint8_t> bytes = data.Load();
    if (const auto decoded = toolkit::DecodePicture(bytes)) picture.header = toolkit::ReadPictureHeader(bytes);
  }
  return stored;
}

std::vector<std::string> ReplacedPictures(const TypeMap& resources) {
  std::vector<std::string> replaced;
  const auto type = resources.find(kBrandingType);
  if (type == resources.end()) return replaced;
  const auto name = type->second.find(kBrandingName);
  if (name == type->second.end() || name->second.empty()) return replaced;
  const ResourceData& list = name->second.begin()->second;
  // Read whole: a list of any length took memory many times its size.
  if (list.size > kMaxBrandingBytes) {
    throw PackError((list.file ? list.file->string() + ": " : std::string()) + "resource VARNOXPACK BRANDING has " +
                    std::to_string(list.size) + " bytes; the list of replaced pictures a build writes has at most " +
                    std::to_string(kMaxBrandingBytes));
  }
  const std::vector<std::uint8_t> bytes = list.Load();
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(lines, line);) {
    if (line == "banner" || line == "splash" || line == "icon") replaced.push_back(line);
  }
  return replaced;
}

}  // namespace varnox::pack
