#include "tools/pack/inspect/stub_comparison.h"

#include <algorithm>
#include <string>
#include <vector>

#include "payload/embedded_info.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/inspect/stub_headers.h"
#include "tools/pack/inspect/stub_resources.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

namespace {

constexpr std::size_t kCompareChunk = 1 << 20;
// The longest information block build writes: padding, marker, block, end.
constexpr std::uint64_t kLongestTrailer = 7 + 4 + payload::kInfoMaxBlock + payload::kInfoFinalBytes;

// The installer's resource section: where it is in the list, which the
// packer keeps.
std::size_t ResourceSectionIndex(const PeImage& image) {
  const DataDirectory resources = image.directory(kDirectoryResource);
  const auto& sections = image.sections();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (resources.rva != 0 && sections[i].virtualAddress == resources.rva) return i;
  }
  throw PackError(image.path().string() + ": has no resource section");
}

// Compares |size| bytes at |ours| in |installer| with |theirs| in |stub|;
// the offset from the start of the range of the first that differs.
std::optional<std::uint64_t> FirstDifference(const PeImage& installer, std::uint64_t ours, const PeImage& stub,
                                             std::uint64_t theirs, std::uint64_t size) {
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kCompareChunk));
    const auto a = installer.ReadAt(ours + done, chunk);
    const auto b = stub.ReadAt(theirs + done, chunk);
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin());
    if (mismatch.first != a.end()) return done + static_cast<std::uint64_t>(mismatch.first - a.begin());
    done += chunk;
  }
  return std::nullopt;
}

// What the stub carries behind its sections, other than a certificate table.
struct Overlay {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

Overlay OverlayOf(const PeImage& image) {
  const DataDirectory security = image.directory(kDirectorySecurity);
  const std::uint64_t end = security.size != 0 ? security.rva : image.fileSize();
  return {image.storedImageEnd(), std::max(image.storedImageEnd(), end)};
}

// True when |bytes| are an information block as build writes one: padding,
// the marker, a block without it, and the final zero bytes.
bool IsInformationTrailer(const std::vector<std::uint8_t>& bytes) {
  const auto* marker = payload::kInfoMarker;
  const auto found = std::search(bytes.begin(), bytes.end(), marker, marker + 4);
  if (found == bytes.end() || found - bytes.begin() >= 8) return false;
  if (!std::all_of(bytes.begin(), found, [](std::uint8_t byte) { return byte == 0; })) return false;
  const auto block = found + 4;
  if (bytes.end() - block <= static_cast<std::ptrdiff_t>(payload::kInfoFinalBytes)) return false;
  const auto final = bytes.end() - static_cast<std::ptrdiff_t>(payload::kInfoFinalBytes);
  if (!std::all_of(final, bytes.end(), [](std::uint8_t byte) { return byte == 0; })) return false;
  return static_cast<std::size_t>(final - block) <= payload::kInfoMaxBlock &&
         std::search(block, final, marker, marker + 4) == final;
}

// Where |bytes|, read at file offset |offset|, first hold anything but
// zeros.
std::optional<std::uint64_t> FirstNonZero(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
  const auto found = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != 0; });
  if (found == bytes.end()) return std::nullopt;
  return offset + static_cast<std::uint64_t>(found - bytes.begin());
}

// A build lays the resource section out one way: the directory with names
// before ids, every directory sorted, no entry twice, the data in order
// behind it, zeros between and around. The loader binary-searches those
// directories, so one laid out otherwise could show it other resources
// than the tree read here holds. |from| is where the stub's section starts
// in the file, where the build's zeros start.
std::optional<std::string> LayoutDifference(const PeImage& installer, const Section& section, std::uint64_t from,
                                            const TypeMap& tree) {
  const ResourceSectionLayout layout = LayoutResourceSection(tree, section.virtualAddress);
  if (layout.size != section.virtualSize) {
    return std::string("the resource section's size, not that of its resources laid out as a build lays them out");
  }
  std::uint64_t at = 0;
  for (const SectionPiece& piece : layout.pieces) {
    if (piece.data) {
      at += piece.data->size;
      continue;
    }
    const auto bytes = installer.ReadAt(std::uint64_t{section.rawOffset} + at, piece.bytes.size());
    if (const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), piece.bytes.begin());
        mismatch.first != bytes.end()) {
      return "the resource directory, offset " + Hex(at + static_cast<std::uint64_t>(mismatch.first - bytes.begin())) +
             " of section " + section.name + ": not laid out as a build lays it out";
    }
    at += piece.bytes.size();
  }
  const std::uint64_t end = std::uint64_t{section.rawOffset} + section.virtualSize;
  const auto before = FirstNonZero(installer.ReadAt(from, static_cast<std::size_t>(section.rawOffset - from)), from);
  const auto after = FirstNonZero(installer.ReadAt(end, section.rawSize - section.virtualSize), end);
  if (before || after) {
    return "file offset " + Hex(before ? *before : *after) + ", in the zeros a build writes around section " +
           section.name;
  }
  return std::nullopt;
}

// Every resource a build does not write is the stub's. The stub itself (its
// resources where they were) is held to its own section byte for byte.
std::optional<std::string> ResourceDifference(const PeImage& installer, const PeImage& stub, std::size_t resourceIndex,
                                              bool unbuilt) {
  const TypeMap ours = ReadResourceTree(installer);
  const TypeMap theirs = ReadResourceTree(stub);
  const Section& section = installer.sections()[resourceIndex];
  if (!unbuilt) {
    const std::uint64_t from = stub.sections()[resourceIndex].rawOffset;
    if (auto difference = LayoutDifference(installer, section, from, ours)) return difference;
  }
  if (auto difference = UnwrittenResourceDifference(ours, theirs)) return difference;
  if (unbuilt) {
    if (const auto at = FirstDifference(installer, section.rawOffset, stub, section.rawOffset, section.rawSize)) {
      return "section " + section.name + ", offset " + Hex(*at);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> StubDifference(const PeImage& installer, const PeImage& stub) {
  if (installer.is64() != stub.is64()) return std::string("the architecture (PE32 against PE32+)");
  if (installer.sizeOfHeaders() != stub.sizeOfHeaders() || installer.sections().size() != stub.sections().size() ||
      installer.sectionTableOffset() != stub.sectionTableOffset()) {
    return std::string("the headers' layout (their size, or the number of sections)");
  }
  const std::size_t resourceIndex = RewritableResourceSection(stub);
  if (ResourceSectionIndex(installer) != resourceIndex) return std::string("the place of the resource section");

  const auto ours = ComparableHeaders(installer, resourceIndex);
  const auto theirs = ComparableHeaders(stub, resourceIndex);
  if (const auto mismatch = std::mismatch(ours.begin(), ours.end(), theirs.begin()); mismatch.first != ours.end()) {
    return HeaderPlace(stub, static_cast<std::uint64_t>(mismatch.first - ours.begin()));
  }
  // The sections before the resources stay where they were, byte for byte;
  // those behind them (the relocations) move with their bytes.
  const Section& resources = stub.sections()[resourceIndex];
  if (const auto at = FirstDifference(installer, stub.sizeOfHeaders(), stub, stub.sizeOfHeaders(),
                                      resources.rawOffset - stub.sizeOfHeaders())) {
    const std::uint64_t offset = stub.sizeOfHeaders() + *at;
    for (const Section& section : stub.sections()) {
      if (offset >= section.rawOffset && offset < std::uint64_t{section.rawOffset} + section.rawSize) {
        return "section " + section.name + ", offset " + Hex(offset - section.rawOffset) + " (file offset " +
               Hex(offset) + ")";
      }
    }
    return "file offset " + Hex(offset) + ", between the headers and the resource section";
  }
  for (std::size_t i = resourceIndex + 1; i < stub.sections().size(); ++i) {
    const Section& original = stub.sections()[i];
    const Section& moved = installer.sections()[i];
    if (moved.rawSize != original.rawSize || moved.virtualSize != original.virtualSize) {
      return "section " + original.name + " (its size)";
    }
    if (const auto at = FirstDifference(installer, moved.rawOffset, stub, original.rawOffset, original.rawSize)) {
      return "section " + original.name + ", offset " + Hex(*at);
    }
  }
  // The stub checked against itself has its sections where they were.
  const bool unbuilt = UnsignedHeaders(installer.ReadAt(0, installer.sizeOfHeaders()), installer) ==
                       UnsignedHeaders(stub.ReadAt(0, stub.sizeOfHeaders()), stub);
  if (!unbuilt) {
    if (auto difference = PlacementDifference(installer, stub, resourceIndex)) return difference;
  }
  if (auto difference = ResourceDifference(installer, stub, resourceIndex, unbuilt)) return difference;
  // Behind the sections: the stub's own overlay, then at most an
  // information block, then at most a certificate table.
  const Overlay stubOverlay = OverlayOf(stub);
  const Overlay overlay = OverlayOf(installer);
  const std::uint64_t carried = stubOverlay.end - stubOverlay.start;
  if (overlay.end - overlay.start < carried) return std::string("the data behind the sections (shorter)");
  if (const auto at = FirstDifference(installer, overlay.start, stub, stubOverlay.start, carried)) {
    return "the data behind the sections, offset " + Hex(*at);
  }
  const std::uint64_t added = overlay.end - overlay.start - carried;
  const std::vector<std::uint8_t> addedBytes =
      added <= kLongestTrailer ? installer.ReadAt(overlay.start + carried, static_cast<std::size_t>(added))
                               : std::vector<std::uint8_t>{};
  // Signing aligns the certificate table to 8 bytes with zeros.
  const bool alignment = added < 8 && installer.directory(kDirectorySecurity).size != 0 &&
                         std::all_of(addedBytes.begin(), addedBytes.end(), [](std::uint8_t byte) { return byte == 0; });
  if (added != 0 && !alignment && (added > kLongestTrailer || !IsInformationTrailer(addedBytes))) {
    return "file offset " + Hex(overlay.start + carried) + ": " + std::to_string(added) +
           " bytes behind the sections that are not an information block";
  }
  const DataDirectory security = installer.directory(kDirectorySecurity);
  if (security.size != 0) installer.CheckCertificateTablePlace();
  return std::nullopt;
}

}  // namespace varnox::pack
