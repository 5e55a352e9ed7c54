// An installer author's own pictures: the banner across the top of the
// message dialog, the splash screen and the application icon replace the
// stub's. The dialogs are laid out for the stub's sizes, so a picture of
// another size or depth is refused rather than shown clipped or stretched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "res/resource.h"  // the pictures' ids: IDB_BANNER, IDB_SPLASH, IDI_APPLICATION_ICON
#include "tools/pack/resource_tree.h"

namespace varnox::pack {

inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeGroupIcon = 14;

// Which pictures a build replaced: a small resource of the packer's own,
// which the installer never reads.
inline constexpr char16_t kBrandingRecordType[] = u"VARNOXPACK";
inline constexpr char16_t kBrandingRecordName[] = u"BRANDING";

struct Branding {
  std::optional<std::filesystem::path> banner;  // 634 x 78, 24 bits per pixel
  std::optional<std::filesystem::path> splash;  // 425 x 208, 24 bits per pixel
  std::optional<std::filesystem::path> icon;    // 16, 32 and 48 pixels at 4, 8 or 32 bits
  // How each was given, for the messages about it: a flag, or a project
  // file's key ("project.json: pictures.banner").
  std::string bannerGivenAs = "--banner";
  std::string splashGivenAs = "--splash";
  std::string iconGivenAs = "--icon";
};

// A .bmp file of exactly |width| x |height| pixels at 24 bits per pixel, as
// a bitmap resource (header and rows, bottom row first). Throws PackError,
// naming |option|, for anything else.
std::vector<std::uint8_t> BitmapResource(const std::filesystem::path& file, int width, int height,
                                         const std::string& option);

struct IconImages {
  struct Image {
    std::uint8_t size = 0;  // pixels, square
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> bytes;  // the image as an RT_ICON resource holds it
  };
  std::vector<Image> images;
};

// An .ico file whose images are 16, 32 and 48 pixels (each at least once) at
// 4, 8 or 32 bits per pixel, uncompressed. Throws PackError, naming
// |option|, for anything else.
IconImages ReadIconFile(const std::filesystem::path& file, const std::string& option = "--icon");

// Puts the pictures into |resources| in |language|: bitmaps 130 and 133,
// and icon group 5 with its RT_ICON members (the stub's old members go).
// Remembers which were replaced, for inspect.
void ApplyBranding(TypeMap& resources, const Branding& branding, std::uint16_t language);

// The RT_ICON ids that icon group IDI_APPLICATION_ICON names, in any of its
// languages: the images --icon replaces.
std::vector<std::uint16_t> ApplicationIconImages(const TypeMap& resources);

// Which of "banner", "splash" and "icon" a build replaced. Throws PackError
// for a list longer than a build writes.
std::vector<std::string> ReplacedPictures(const TypeMap& resources);

}  // namespace varnox::pack
