// An installer author's own pictures: the banner across the top of the
// message dialog, the splash screen and the application icon replace the
// stub's. The windows are laid out for the stub's picture sizes, so a
// picture of another size or depth is refused rather than shown clipped or
// stretched. The banner and splash are stored as the installer stores its
// own (toolkit/picture_format.h), at 100 % and, when the author gives one,
// at 200 %.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "res/resource.h"  // the pictures' ids and sizes, IDI_APPLICATION_ICON
#include "toolkit/picture_format.h"
#include "tools/pack/base/given_file.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeGroupIcon = 14;

// Which pictures a build replaced: a small resource of the packer's own,
// which the installer never reads.
inline constexpr char16_t kBrandingRecordType[] = u"VARNOXPACK";
inline constexpr char16_t kBrandingRecordName[] = u"BRANDING";

// The key of the installer's picture resources (type "PICTURE").
ResourceKey PictureType();

// One of the installer's pictures: its resources at 100 % and 200 %, and
// its size at 100 % (at 200 % it is exactly twice that).
struct PictureSlot {
  const char* name;  // "banner": as inspect and the list of replaced pictures name it
  std::uint16_t id100;
  std::uint16_t id200;
  int width;
  int height;
};
inline constexpr PictureSlot kPictureSlots[] = {
    {"banner", IDP_BANNER_100, IDP_BANNER_200, BANNER_WIDTH, BANNER_HEIGHT},
    {"splash", IDP_SPLASH_100, IDP_SPLASH_200, SPLASH_WIDTH, SPLASH_HEIGHT},
};

// The icon sizes the installer's icon may carry, in pixels.
inline constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

struct Branding {
  std::optional<GivenFile> banner;    // 634 x 78, 24 bits per pixel
  std::optional<GivenFile> banner2x;  // the same at 200 %: 1268 x 156
  std::optional<GivenFile> splash;    // 425 x 208, 24 bits per pixel
  std::optional<GivenFile> splash2x;  // 850 x 416
  std::optional<GivenFile> icon;      // any of kIconSizes, 16 and 32 among them
};

// What a transparent pixel of an author's picture becomes: the installer
// stores its pictures opaque, so alpha is composited over the colour of a
// dialog's face on Windows 10 and 11 (red, green, blue).
inline constexpr std::uint8_t kPictureBackground[] = {240, 240, 240};

// The pixels of a picture file of exactly |width| x |height| pixels: a .bmp
// of 24 bits per pixel, or of 32 (BI_RGB, its fourth byte the alpha unless
// it is 0 in every pixel; or bit fields, with an alpha mask or none), or a
// PNG of any colour type and depth, not interlaced. As 3 bytes a pixel
// (blue, green, red), top row first, rows not padded, alpha composited over
// kPictureBackground. Throws PackError, naming |option|, for anything else.
std::vector<std::uint8_t> ReadPicturePixels(const std::filesystem::path& file, int width, int height,
                                            const std::string& option);

struct IconImages {
  struct Image {
    int size = 0;  // pixels, square
    std::uint16_t bitCount = 0;
    bool png = false;
    std::vector<std::uint8_t> bytes;  // the image as an RT_ICON resource holds it
  };
  std::vector<Image> images;
};

// An .ico file whose images are each one of kIconSizes, 16 and 32 pixels
// among them: uncompressed bitmaps at 4, 8 or 32 bits per pixel, or PNG
// (kept as they are; only the signature and the size in their header are
// checked). Throws PackError, naming |option|, for anything else.
IconImages ReadIconFile(const std::filesystem::path& file, const std::string& option = "--icon");

// What a build tells about the pictures it took.
struct BrandingReport {
  std::vector<std::string> notes;     // the icon's sizes
  std::vector<std::string> warnings;  // a picture the installer will have to enlarge
};

// Puts the pictures into |resources| in |language|: a picture at 100 %
// with its 200 % one, or alone (the stub's 200 % one goes, or it would be
// shown on screens above 150 %); icon group IDI_APPLICATION_ICON with its
// RT_ICON members (the stub's old members go). Remembers which were
// replaced, for inspect. Reads and checks everything before it changes
// anything; throws PackError naming the picture, and refuses a 200 %
// picture without its 100 % one.
BrandingReport ApplyBranding(TypeMap& resources, const Branding& branding, std::uint16_t language);

// The RT_ICON ids that icon group IDI_APPLICATION_ICON names, in any of its
// languages: the images --icon replaces.
std::vector<std::uint16_t> ApplicationIconImages(const TypeMap& resources);

// The sizes in pixels of the images icon group IDI_APPLICATION_ICON names
// (in its first language), in the group's order.
std::vector<int> ApplicationIconSizes(const TypeMap& resources);

// One stored scale of a picture, as inspect shows it.
struct StoredPicture {
  int percent = 100;
  std::uint16_t id = 0;
  bool present = false;
  // The header, when the whole resource decodes as the installer would
  // decode it; nothing for a damaged one, which the installer does not show.
  std::optional<toolkit::PictureHeader> header;
};

// |slot| at 100 % and at 200 %.
std::vector<StoredPicture> StoredPictures(const TypeMap& resources, const PictureSlot& slot);

// Which of "banner", "splash" and "icon" a build replaced. Throws PackError
// for a list longer than a build writes.
std::vector<std::string> ReplacedPictures(const TypeMap& resources);

}  // namespace varnox::pack
