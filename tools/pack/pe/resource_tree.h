// A PE resource tree in memory: type, then name, then language, then data.
// Parsed from a resource section, edited, and laid out again as the PE
// format demands (names before ids in every directory, names sorted by their
// upper-case text, ids ascending, data 8-byte aligned). Data can stay in its
// file until the section is written, so payloads are streamed, not loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/pack/base/byte_sink.h"
#include "tools/pack/pe/reading_limits.h"

namespace varnox::pack {

struct ResourceKey {
  std::optional<std::u16string> name;  // upper case, as the loader looks names up
  std::uint16_t id = 0;

  static ResourceKey Id(std::uint16_t id) { return {std::nullopt, id}; }
  static ResourceKey Name(std::u16string_view name);
  bool isName() const { return name.has_value(); }
  bool operator<(const ResourceKey& other) const;
  bool operator==(const ResourceKey& other) const = default;
  std::string ToString() const;  // "#12" or the name
};

struct ResourceData {
  std::vector<std::uint8_t> bytes;           // the data, unless |file| is set
  // Streamed from here when set; one path for all the resources read from
  // one image, which a copy each made hundreds of bytes a resource.
  std::shared_ptr<const std::filesystem::path> file;
  std::uint64_t fileOffset = 0;              // where in |file| the data starts
  // The data is all of |file|, which must not grow while it is read; false
  // for a resource read from another image.
  bool wholeFile = true;
  std::uint64_t size = 0;                    // bytes.size(), or the data's size in |file|
  std::uint32_t codePage = 0;

  static ResourceData FromBytes(std::vector<std::uint8_t> bytes);
  // Throws PackError when the file cannot be read.
  static ResourceData FromFile(const std::filesystem::path& file);
  // A file whose size was taken already: the writer holds it to that size,
  // so a file that changes meanwhile fails the build instead of slipping
  // past the manifest's record of it.
  static ResourceData FromFile(const std::filesystem::path& file, std::uint64_t size);
  // |size| bytes at |offset| of |file|.
  static ResourceData InFile(std::shared_ptr<const std::filesystem::path> file, std::uint64_t offset,
                             std::uint64_t size);

  // Hands the data to |consume| a piece of at most 1 MB at a time; throws
  // PackError when the file cannot be read or has changed.
  void ReadPieces(const std::function<void(std::span<const std::uint8_t>)>& consume) const;
  // Up to |into|'s size of the data from |offset| on; 0 past its end.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // The whole data in memory; throws PackError above kMaxBytesLoaded.
  std::vector<std::uint8_t> Load() const;
};

using LanguageMap = std::map<std::uint16_t, ResourceData>;
using NameMap = std::map<ResourceKey, LanguageMap>;
using TypeMap = std::map<ResourceKey, NameMap>;

inline constexpr std::uint16_t kTypeString = 6;
inline constexpr std::uint16_t kTypeManifest = 24;

class PeImage;

// Reads the tree of |image|'s resource directory; an image without one
// gives an empty tree. Throws PackError on a malformed directory.
TypeMap ReadResourceTree(const PeImage& image);

// The section laid out: pieces written one after another.
struct SectionPiece {
  std::vector<std::uint8_t> bytes;        // written as they are, or
  const ResourceData* data = nullptr;     // this resource's data
};

struct ResourceSectionLayout {
  std::vector<SectionPiece> pieces;
  std::uint32_t size = 0;  // bytes of all pieces
};

// Lays out |types| for a section loaded at |sectionRva|. Throws PackError
// when the section would not fit in 32 bits.
ResourceSectionLayout LayoutResourceSection(const TypeMap& types, std::uint32_t sectionRva);

// Writes the pieces, streaming file data; throws PackError when a payload
// file cannot be read or has changed size.
void WriteResourceSection(ByteSink& out, const ResourceSectionLayout& layout);

}  // namespace varnox::pack
