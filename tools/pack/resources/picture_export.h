// The pictures a build replaced, as files a build takes again: each stored
// picture as an uncompressed 24-bit .bmp, the icon as an .ico. inspect
// --json names them under "pictures" and extract --pictures writes them, so
// that an installer can be built again from itself with its own pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// The folder, beside the project file inspect --json writes, that the
// pictures' names in it point into.
inline constexpr char kPicturesFolder[] = "pictures";

struct PictureFile {
  const char* key;   // the project file's key under "pictures": "banner2x"
  std::string name;  // "banner@2x.bmp"
};

// The files of the pictures |resources| carries that a build replaced, in
// the order of the project file's keys.
std::vector<PictureFile> ReplacedPictureFiles(const TypeMap& resources);

// The same with their bytes. Throws PackError for a picture or an icon that
// does not decode (a build never writes one).
std::vector<std::pair<PictureFile, std::vector<std::uint8_t>>> ExportReplacedPictures(const TypeMap& resources);

// |pixels| (3 bytes a pixel: blue, green, red; top row first, unpadded) as
// a .bmp file of 24 bits per pixel, bottom row first as Windows writes it.
std::vector<std::uint8_t> BmpFile(int width, int height, const std::vector<std::uint8_t>& pixels);

}  // namespace varnox::pack
