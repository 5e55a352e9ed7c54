/*
 * Swaps a stub's banner, splash and icon for pictures from files, and keeps a list in the resource
 * tree of what was swapped. ApplyBranding drives it: BitmapResource and ReadIconFile turn the
 * files into checked resource bytes first, and the tree is edited after that, so a refused picture
 * leaves the tree as it was. The list is read before it is rewritten, which lets a stub that was
 * branded before keep its earlier entries. The parsers compare a length or offset with the file's
 * size before they read through it, and the reads that follow rely on those comparisons.
 */
#include "tools/pack/branding.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/pack/binary_layout.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/payload_plan.h"

namespace varnox::pack {

namespace {

constexpr std::size_t kMaxPictureFile = 16 << 20;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kCompressionNone = 0;  // BI_RGB
const ResourceKey kBrandingType = ResourceKey::Name(kBrandingRecordType);
const ResourceKey kBrandingName = ResourceKey::Name(kBrandingRecordName);
// The longest list a build writes: every picture once, a line each.
constexpr std::size_t kMostBrandingBytes = sizeof("banner\nsplash\nicon\n") - 1;

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The same 32 bits taken as signed: FF FF FF FF gives -1. Bitmap heights need this, since a
// negative one marks rows stored top first.
std::int32_t ReadI32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(ReadU32(bytes)); }

}  // namespace

std::vector<std::uint8_t> BitmapResource(const std::filesystem::path& file, int width, int height,
                                         const std::string& option) {
  const std::vector<std::uint8_t> bytes = ReadSmallFile(file, kMaxPictureFile, option);
  const std::string where = option + " " + file.string() + ": ";
  // 14 bytes of file header and 40 of info header must be there: the fixed offsets read below
  // depend on it, and so does the subtraction of 14 from the size.
  if (bytes.size() < 14 + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
    throw PackError(where + "not a .bmp file");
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
  // Widened before the sign is flipped, because the lowest 32-bit value has no positive
  // counterpart in 32 bits. A height of -78 gives 78 rows.
  const std::int64_t rows = topDown ? -static_cast<std::int64_t>(fileHeight) : fileHeight;
  // From here on the file's width and row count equal the caller's, so the sizes below are
  // computed from the arguments and cannot be inflated by the file.
  if (fileWidth != width || rows != height) {
    throw PackError(where + "the picture is " + std::to_string(fileWidth) + " x " + std::to_string(rows) +
                    " pixels; it must be " + Size(width, height));
  }
  if (bitCount != 24 || compression != kCompressionNone) {
    throw PackError(where + "the picture has " + std::to_string(bitCount) + " bits per pixel" +
                    (compression != kCompressionNone ? ", compressed" : "") +
                    "; it must be uncompressed with 24 bits per pixel");
  }
  // Rows are padded to four bytes: 634 pixels take 1902 bytes, stored as 1904, and 78 such rows
  // make 148,512 bytes.
  const std::size_t stride = AlignUp(static_cast<std::size_t>(width) * 3, 4u);
  const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
  // Subtracting after the first test keeps the sum of offset and length from wrapping around.
  if (pixelsAt > bytes.size() || bytes.size() - pixelsAt < pixelBytes) {
    throw PackError(where + "the file ends before the picture does");
  }

  // A plain header and the rows bottom row first, whatever header and row
  // order the file used: every version of Windows reads that.
  std::vector<std::uint8_t> resource(kInfoHeaderSize, 0);
  WriteU32(&resource[0], kInfoHeaderSize);
  WriteU32(&resource[4], static_cast<std::uint32_t>(width));
  WriteU32(&resource[8], static_cast<std::uint32_t>(height));
  // Planes, which the format fixes at 1. Fields not written here, compression among them, stay
  // zero from the vector's construction, and zero means BI_RGB.
  WriteU16(&resource[12], 1);
  WriteU16(&resource[14], 24);
  WriteU32(&resource[20], static_cast<std::uint32_t>(pixelBytes));
  for (int row = 0; row < height; ++row) {
    // For a top-down file of 78 rows, output row 0 comes from file row 77, which is the bottom of
    // the picture.
    const int fileRow = topDown ? height - 1 - row : row;
    const auto* start = &bytes[pixelsAt + static_cast<std::size_t>(fileRow) * stride];
    resource.insert(resource.end(), start, start + stride);
  }
  return resource;
}

IconImages ReadIconFile(const std::filesystem::path& file, const std::string& option) {
  const std::vector<std::uint8_t> bytes = ReadSmallFile(file, kMaxPictureFile, option);
  const std::string where = option + " " + file.string() + ": ";
  if (bytes.size() < 6 || ReadU16(&bytes[0]) != 0 || ReadU16(&bytes[2]) != 1) throw PackError(where + "not an .ico file");
  const std::uint16_t count = ReadU16(&bytes[4]);
  // The directory has 16 bytes per image after the 6-byte header; three images need at least 54
  // bytes before their data.
  if (count == 0 || bytes.size() < 6 + 16u * count) throw PackError(where + "not an .ico file");

  IconImages icon;
  std::set<int> sizes;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &bytes[6 + 16u * i];
    const int size = entry[0] ? entry[0] : 256;
    const std::uint32_t length = ReadU32(entry + 8);
    const std::uint32_t offset = ReadU32(entry + 12);
    const std::string image = where + "image " + std::to_string(i + 1) + " (" + Size(size, entry[1] ? entry[1] : 256) + "): ";
    // The minimum of 40 bytes covers the header fields read below, the last of which ends at
    // offset 36.
    if (offset > bytes.size() || bytes.size() - offset < length || length < kInfoHeaderSize) {
      throw PackError(image + "lies outside the file");
    }
    const std::uint8_t* header = &bytes[offset];
    if (length >= 8 && header[0] == 0x89 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G') {
      throw PackError(image + "PNG-compressed; the installer's icon takes 16, 32 and 48 pixel bitmaps only "
                              "(remove the other images)");
    }
    const std::int32_t width = ReadI32(header + 4);
    const std::int32_t height = ReadI32(header + 8);
    const std::uint16_t bitCount = ReadU16(header + 14);
    // An icon's bitmap holds the colour rows and then the mask rows, so its header gives twice the
    // height: 64 for a 32-pixel image.
    if (ReadU32(header) != kInfoHeaderSize || width != size || height != 2 * size || entry[1] != entry[0]) {
      throw PackError(image + "its bitmap does not match its directory entry");
    }
    if (size != 16 && size != 32 && size != 48) {
      throw PackError(image + "the installer's icon takes images of 16, 32 and 48 pixels only (remove the others)");
    }
    if (bitCount != 4 && bitCount != 8 && bitCount != 32) {
      throw PackError(image + std::to_string(bitCount) + " bits per pixel; the installer's icon takes 4, 8 or 32");
    }
    // The icon loader draws uncompressed rows only; a compressed image shows
    // no icon at all.
    if (const std::uint32_t compression = ReadU32(header + 16); compression != kCompressionNone) {
      constexpr const char* kNames[] = {"none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG"};
      const std::string method = compression < std::size(kNames) ? kNames[compression] : std::to_string(compression);
      throw PackError(image + "compressed (" + method + "); the installer's icon takes uncompressed images only");
    }
    // 16 entries at 4 bits, 256 at 8. At 32 bits the shift would be undefined for a 32-bit value,
    // so that depth is kept out of it.
    const std::uint32_t paletteLimit = bitCount < 32 ? 1u << bitCount : 0;
    const std::uint32_t coloursUsed = ReadU32(header + 32);
    if (bitCount == 32 && coloursUsed != 0) {
      throw PackError(image + "32 bits per pixel with a colour table; the installer's icon takes none there");
    }
    if (coloursUsed > paletteLimit && bitCount < 32) throw PackError(image + "a palette larger than its depth allows");
    // Zero colours used means a full palette. The limit check above also keeps the multiplication
    // by 4 below small.
    const std::size_t colours = bitCount < 32 ? (coloursUsed ? coloursUsed : paletteLimit) : 0;
    const std::size_t xorStride = AlignUp(static_cast<std::size_t>(size) * bitCount / 8, 4u);
    const std::size_t andStride = AlignUp((static_cast<std::size_t>(size) + 7) / 8, 4u);
    // A 32-pixel image at 8 bits with a full palette needs 40 + 256 x 4 + (32 + 4) x 32 = 2216
    // bytes.
    if (length < kInfoHeaderSize + colours * 4 + (xorStride + andStride) * static_cast<std::size_t>(size)) {
      throw PackError(image + "the image ends before its pixels do");
    }
    icon.images.push_back({static_cast<std::uint8_t>(size), bitCount, {header, header + length}});
    sizes.insert(size);
  }
  for (int size : {16, 32, 48}) {
    if (!sizes.count(size)) {
      throw PackError(where + "no " + Size(size, size) + " image; the installer's icon needs 16, 32 and 48 pixels");
    }
  }
  return icon;
}

// Reads the group's directory in its resource form: a 6-byte header, then 14 bytes per image with
// the RT_ICON id in the last two. A missing type or group gives an empty list, and an id named in
// two languages appears twice.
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
    // Stops at the last complete entry when the count claims more than the data holds: with 34
    // bytes and a count of 3, two ids are read.
    for (std::uint16_t i = 0; i < count && bytes.size() >= 6 + 14u * (i + 1u); ++i) {
      members.push_back(ReadU16(&bytes[6 + 14u * i + 12]));
    }
  }
  return members;
}

namespace {

void ReplaceIcon(TypeMap& resources, const IconImages& icon, std::uint16_t language) {
  NameMap& icons = resources[ResourceKey::Id(kTypeIcon)];
  // The old members must go while the group still exists, because the group is what names them.
  for (std::uint16_t member : ApplicationIconImages(resources)) icons.erase(ResourceKey::Id(member));
  resources[ResourceKey::Id(kTypeGroupIcon)].erase(ResourceKey::Id(IDI_APPLICATION_ICON));

  std::vector<std::uint8_t> group;
  AppendU16(group, 0);
  AppendU16(group, 1);
  AppendU16(group, static_cast<std::uint16_t>(icon.images.size()));
  // Ids are the lowest free ones, so icons outside the replaced group keep theirs: with 2 taken,
  // three images get 1, 3 and 4.
  std::uint16_t nextId = 1;
  for (const IconImages::Image& image : icon.images) {
    while (icons.count(ResourceKey::Id(nextId))) ++nextId;
    icons[ResourceKey::Id(nextId)][language] = ResourceData::FromBytes(image.bytes);
    group.push_back(image.size);
    group.push_back(image.size);
    // The colour count fits one byte only up to 255, so 256 colours and true colour are both
    // written as 0.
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

void ReplaceBitmap(TypeMap& resources, std::uint16_t id, std::vector<std::uint8_t> bitmap, std::uint16_t language) {
  // Any language the stub had goes: the loader might otherwise pick it.
  resources[ResourceKey::Id(kTypeBitmap)][ResourceKey::Id(id)] = {{language, ResourceData::FromBytes(std::move(bitmap))}};
}

}  // namespace

void ApplyBranding(TypeMap& resources, const Branding& branding, std::uint16_t language) {
  // Everything is read and checked before anything changes.
  std::optional<std::vector<std::uint8_t>> banner;
  std::optional<std::vector<std::uint8_t>> splash;
  std::optional<IconImages> icon;
  if (branding.banner) banner = BitmapResource(*branding.banner, 634, 78, branding.bannerGivenAs);
  if (branding.splash) splash = BitmapResource(*branding.splash, 425, 208, branding.splashGivenAs);
  if (branding.icon) icon = ReadIconFile(*branding.icon, branding.iconGivenAs);
  if (!banner && !splash && !icon) return;

  // May throw on an overlong list, so it has to run before the first replacement.
  std::vector<std::string> replaced = ReplacedPictures(resources);
  auto note = [&replaced](const std::string& picture) {
    // Not adding a picture twice keeps the lists that builds write within the 19 bytes
    // ReplacedPictures accepts, however often a stub is packed again.
    if (std::find(replaced.begin(), replaced.end(), picture) == replaced.end()) replaced.push_back(picture);
  };
  if (banner) {
    ReplaceBitmap(resources, IDB_BANNER, std::move(*banner), language);
    note("banner");
  }
  if (splash) {
    ReplaceBitmap(resources, IDB_SPLASH, std::move(*splash), language);
    note("splash");
  }
  if (icon) {
    ReplaceIcon(resources, *icon, language);
    note("icon");
  }
  std::string list;
  for (const std::string& picture : replaced) list += picture + "\n";
  // The assignment drops other languages of the record, so ReplacedPictures, which looks at the
  // first language alone, finds this list.
  resources[kBrandingType][kBrandingName] = {{language, ResourceData::FromBytes({list.begin(), list.end()})}};
}

std::vector<std::string> ReplacedPictures(const TypeMap& resources) {
  std::vector<std::string> replaced;
  const auto type = resources.find(kBrandingType);
  if (type == resources.end()) return replaced;
  const auto name = type->second.find(kBrandingName);
  if (name == type->second.end() || name->second.empty()) return replaced;
  const ResourceData& list = name->second.begin()->second;
  // Read whole: a list of any length took memory many times its size.
  if (list.size > kMostBrandingBytes) {
    throw PackError((list.file ? list.file->string() + ": " : std::string()) + "resource VARNOXPACK BRANDING has " +
                    std::to_string(list.size) + " bytes; the list of replaced pictures a build writes has at most " +
                    std::to_string(kMostBrandingBytes));
  }
  const std::vector<std::uint8_t> bytes = list.Load();
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(lines, line);) {
    if (line == "banner" || line == "splash" || line == "icon") replaced.push_back(line);
  }
  return replaced;
}

}  // namespace varnox::pack
