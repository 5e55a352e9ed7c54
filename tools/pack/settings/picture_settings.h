// The author's pictures as a build takes them, each defined once: its
// flag, the project file's key under "pictures", and where it goes.
#pragma once

#include <optional>
#include <span>

#include "tools/pack/base/given_file.h"
#include "tools/pack/resources/branding.h"

namespace varnox::pack {

struct PictureSetting {
  const char* flag;  // "--banner-2x"
  const char* key;   // "banner2x"
  std::optional<GivenFile> Branding::*file;
  const char* help;
};

inline constexpr PictureSetting kPictureSettings[] = {
    {"--banner", "banner", &Branding::banner,
     "the message dialog's banner at 100 %: 634 x 78, a .bmp of 24 or 32 bits per pixel or a .png"},
    {"--banner-2x", "banner2x", &Branding::banner2x,
     "the banner at 200 %: 1268 x 156 (without it, --banner is enlarged)"},
    {"--splash", "splash", &Branding::splash, "the splash screen at 100 %: 425 x 208, a .bmp of 24 or 32 bits per pixel or a .png"},
    {"--splash-2x", "splash2x", &Branding::splash2x,
     "the splash screen at 200 %: 850 x 416 (without it, --splash is enlarged)"},
    {"--icon", "icon", &Branding::icon,
     "the application icon (.ico): images of 16, 20, 24, 32, 40, 48, 64 or 256 pixels, 16 and 32 among them, at 4, "
     "8 or 32 bits or PNG"},
};

inline std::span<const PictureSetting> PictureSettings() { return kPictureSettings; }

}  // namespace varnox::pack
