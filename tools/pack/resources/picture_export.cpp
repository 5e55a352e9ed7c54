/*
 * Rebuilds the pictures replaced in an installer as .bmp and .ico files in memory.
 * ReplacedPictureFiles decides which files there are, and ExportReplacedPictures walks that list
 * to make their contents: the icon is reassembled from its group and image resources, any other
 * picture is decoded and written out by BmpFile. Both go by kScales, which ties a file's key to
 * its slot and scale.
 */
#include "tools/pack/resources/picture_export.h"

#include <algorithm>

#include "toolkit/picture_format.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/resources/branding.h"

namespace varnox::pack {

namespace {

// The two entries differ only at the end: a group entry closes with the image's 16-bit resource
// id, a file entry with a 32-bit offset to the image's bytes.
constexpr std::size_t kGroupEntryBytes = 14;  // GRPICONDIRENTRY
constexpr std::size_t kFileEntryBytes = 16;   // ICONDIRENTRY
// No .ico has more images than a group's count holds; a build writes few.
constexpr std::size_t kMaxIconImages = 64;

bool Replaced(const std::vector<std::string>& replaced, const char* name) {
  return std::find(replaced.begin(), replaced.end(), name) != replaced.end();
}

const ResourceData* FirstLanguage(const TypeMap& resources, const ResourceKey& type, const ResourceKey& name) {
  const auto types = resources.find(type);
  if (types == resources.end()) return nullptr;
  const auto names = types->second.find(name);
  if (names == types->second.end() || names->second.empty()) return nullptr;
  return &names->second.begin()->second;
}

// The slot's scales a build may have written, by key and file name.
struct Scale {
  const char* key;
  const char* file;
  const char* slot;
  // True selects the slot's id200 and second stored picture, false its id100 and first.
  bool twice;
};
constexpr Scale kScales[] = {
    {"banner", "banner.bmp", "banner", false},
    {"banner2x", "banner@2x.bmp", "banner", true},
    {"splash", "splash.bmp", "splash", false},
    {"splash2x", "splash@2x.bmp", "splash", true},
};

// An unknown name yields the first slot, not an error, so the slot names in kScales have to match
// those in kPictureSlots.
const PictureSlot& SlotNamed(const char* name) {
  for (const PictureSlot& slot : kPictureSlots) {
    if (std::string_view(slot.name) == name) return slot;
  }
  return kPictureSlots[0];
}

std::vector<std::uint8_t> IconFile(const TypeMap& resources) {
  const ResourceData* group = FirstLanguage(resources, ResourceKey::Id(kTypeGroupIcon), ResourceKey::Id(IDI_APPLICATION_ICON));
  // Checked before loading, so a group of more than 6 + 64 * 14 = 902 bytes is never read.
  if (!group || group->size > 6 + kMaxIconImages * kGroupEntryBytes) {
    throw PackError("the replaced icon's group (icon group " + std::to_string(IDI_APPLICATION_ICON) +
                    ") is missing or larger than a build writes");
  }
  const std::vector<std::uint8_t> bytes = group->Load();
  // The count is the third 16-bit field of the header; a group too short to hold it counts as zero
  // images and is refused below.
  const std::size_t count = bytes.size() >= 6 ? ReadU16(&bytes[4]) : 0;
  // Two images need 6 + 2 * 14 = 34 bytes. With the size limit above, this also keeps the count at
  // 64 or less.
  if (count == 0 || bytes.size() < 6 + count * kGroupEntryBytes) {
    throw PackError("the replaced icon's group (icon group " + std::to_string(IDI_APPLICATION_ICON) + ") is damaged");
  }
  std::vector<std::uint8_t> file(bytes.begin(), bytes.begin() + 6);
  std::vector<std::vector<std::uint8_t>> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &bytes[6 + i * kGroupEntryBytes];
    const ResourceData* image = FirstLanguage(resources, ResourceKey::Id(kTypeIcon), ResourceKey::Id(ReadU16(entry + 12)));
    // 64 images of 16 MiB come to 1 GiB, so the 32-bit offsets below cannot overflow.
    if (!image || image->size > (16u << 20)) {
      throw PackError("the replaced icon's image " + std::to_string(ReadU16(entry + 12)) + " is missing or too large");
    }
    images.push_back(image->Load());
  }
  // Image bytes start after the header and all entries: with two images the first is at 6 + 2 * 16
  // = 38, the second at 38 plus the first one's size.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + count * kFileEntryBytes);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &bytes[6 + i * kGroupEntryBytes];
    file.insert(file.end(), entry, entry + 8);  // size, colours, reserved, planes, depth
    // The size is taken from the loaded image instead of the group's entry, so that it agrees with
    // the bytes appended and with the next offset.
    AppendU32(file, static_cast<std::uint32_t>(images[i].size()));
    AppendU32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace

// |pixels| must hold height rows of width * 3 bytes, top row first and unpadded; the bytes of a
// pixel are copied in the order given. A row in the file is padded to a multiple of four: width 5
// gives 15 bytes and one of padding, so a height of 2 makes a file of 54 + 32 = 86 bytes.
std::vector<std::uint8_t> BmpFile(int width, int height, const std::vector<std::uint8_t>& pixels) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = AlignUp(row, 4u);
  std::vector<std::uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  AppendU32(file, static_cast<std::uint32_t>(14 + 40 + stride * static_cast<std::size_t>(height)));
  AppendU32(file, 0);
  AppendU32(file, 14 + 40);
  AppendU32(file, 40);
  AppendU32(file, static_cast<std::uint32_t>(width));
  AppendU32(file, static_cast<std::uint32_t>(height));
  AppendU16(file, 1);
  AppendU16(file, 24);
  for (int field = 0; field < 6; ++field) AppendU32(file, 0);  // BI_RGB, no size, resolution or palette
  // A positive height in the header means that the bottom row is stored first, hence the walk
  // backwards.
  for (int y = height - 1; y >= 0; --y) {
    const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row);
    file.insert(file.end(), start, start + static_cast<std::ptrdiff_t>(row));
    file.insert(file.end(), stride - row, 0);
  }
  return file;
}

std::vector<PictureFile> ReplacedPictureFiles(const TypeMap& resources) {
  const std::vector<std::string> replaced = ReplacedPictures(resources);
  std::vector<PictureFile> files;
  for (const Scale& scale : kScales) {
    if (!Replaced(replaced, scale.slot)) continue;
    const PictureSlot& slot = SlotNamed(scale.slot);
    // Replacement is known for a slot as a whole, not for each scale, so a scale is listed only
    // when its own resource exists.
    if (!FirstLanguage(resources, PictureType(), ResourceKey::Id(scale.twice ? slot.id200 : slot.id100))) continue;
    files.push_back({scale.key, scale.file});
  }
  if (Replaced(replaced, "icon")) files.push_back({"icon", "icon.ico"});
  return files;
}

std::vector<std::pair<PictureFile, std::vector<std::uint8_t>>> ExportReplacedPictures(const TypeMap& resources) {
  std::vector<std::pair<PictureFile, std::vector<std::uint8_t>>> exported;
  for (const PictureFile& file : ReplacedPictureFiles(resources)) {
    if (std::string_view(file.key) == "icon") {
      exported.emplace_back(file, IconFile(resources));
      continue;
    }
    // The search always finds a row: every key except the icon's was copied from kScales by
    // ReplacedPictureFiles.
    const Scale& scale = *std::find_if(std::begin(kScales), std::end(kScales),
                                       [&file](const Scale& known) { return std::string_view(known.key) == file.key; });
    const PictureSlot& slot = SlotNamed(scale.slot);
    const std::uint16_t id = scale.twice ? slot.id200 : slot.id100;
    const std::vector<StoredPicture> stored = StoredPictures(resources, slot);
    // Relies on StoredPictures giving the slot's id100 picture first and its id200 picture second.
    // The reference points into |stored|, which therefore has to stay a named local.
    const StoredPicture& picture = scale.twice ? stored[1] : stored[0];
    const ResourceData* data = FirstLanguage(resources, PictureType(), ResourceKey::Id(id));
    std::optional<toolkit::DecodedPicture> decoded;
    if (picture.header && data) decoded = toolkit::DecodePicture(data->Load());
    // A missing header, a missing resource and a failed decode all end here, and the exception
    // discards the pictures already exported.
    if (!decoded) throw PackError("picture " + std::to_string(id) + " (" + file.key + ") does not decode");
    exported.emplace_back(file, BmpFile(decoded->width, decoded->height,
                                        std::vector<std::uint8_t>(decoded->pixels.data(), decoded->pixels.data() + decoded->pixels.size())));
  }
  return exported;
}

}  // namespace varnox::pack
