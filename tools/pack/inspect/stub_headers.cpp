/*
 * Holds an installer's headers to its stub's by blanking fields in copies and comparing the rest.
 * StubDifference first compares both ComparableHeaders, which leave out what a build may set, and
 * later calls PlacementDifference, which checks those same fields against a rewrite planned from
 * the stub. Both comparisons describe the first differing byte through HeaderPlace.
 */
#include "tools/pack/inspect/stub_headers.h"

#include <algorithm>
#include <cstdio>

#include "tools/pack/pe/pe_writer.h"

namespace varnox::pack {

namespace {

constexpr std::size_t kSectionEntrySize = 40;

}  // namespace

// The longest result is "0x", 16 digits and the closing zero, 19 characters, so the buffer is
// large enough for any value.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string HeaderPlace(const PeImage& image, std::uint64_t offset) {
  const std::uint64_t optional = image.optionalHeaderOffset();
  const std::uint64_t fileHeader = image.fileHeaderOffset();
  std::string what;
  if (offset < fileHeader - 4) {
    what = "the DOS header and stub";
  } else if (offset < fileHeader) {
    what = "the PE signature";
  } else if (offset < optional) {
    // The machine and the section count take the first 4 bytes of the file header, the time stamp
    // the next 4.
    what = offset >= fileHeader + 4 && offset < fileHeader + 8 ? "the file header's TimeDateStamp" : "the file header";
  } else if (offset >= image.directoryOffset(0) && offset < image.directoryOffset(16)) {
    // Each directory is 8 bytes, an address and a size: byte 20 of the table falls in directory 2.
    // This range and SizeOfImage lie inside the optional header, so they are tested before the
    // general case.
    const auto index = static_cast<int>((offset - image.directoryOffset(0)) / 8);
    what = "data directory " + std::to_string(index);
    if (index == kDirectoryResource) what += ", the resources";
    if (index == kDirectorySecurity) what += ", the certificate table";
    if (index == kDirectoryBaseReloc) what += ", the base relocations";
  } else if (offset >= image.sizeOfImageOffset() && offset < image.sizeOfImageOffset() + 4) {
    what = "the optional header's SizeOfImage";
  } else if (offset < image.sectionTableOffset()) {
    what = "the optional header";
  } else if (const std::uint64_t entry = (offset - image.sectionTableOffset()) / kSectionEntrySize;
             entry < image.sections().size()) {
    what = "the section table's entry for " + image.sections()[static_cast<std::size_t>(entry)].name;
  } else {
    what = "the headers' padding";
  }
  return "headers, offset " + Hex(offset) + " (" + what + ")";
}

std::vector<std::uint8_t> ComparableHeaders(const PeImage& image, std::size_t resourceIndex) {
  std::vector<std::uint8_t> headers = image.ReadAt(0, image.sizeOfHeaders());
  auto clear = [&headers](std::uint64_t offset, std::size_t size) {
    std::fill_n(headers.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
  };
  clear(image.checksumOffset(), 4);
  clear(image.sizeOfImageOffset(), 4);
  // Only the size is cleared here, and only the address for the relocations below: the resources
  // must keep their address and the relocations their size, so those halves stay compared.
  clear(image.directoryOffset(kDirectoryResource) + 4, 4);
  clear(image.directoryOffset(kDirectoryBaseReloc), 4);
  clear(image.directoryOffset(kDirectorySecurity), 8);
  // Sections before the resources do not move, so their entries stay whole. In the others the name
  // (bytes 0 to 7) and everything from byte 24, the characteristics included, are still compared.
  for (std::size_t i = resourceIndex; i < image.sections().size(); ++i) {
    // Virtual size and address, raw size and place: moved by the resources.
    clear(image.sectionTableOffset() + kSectionEntrySize * i + 8, 16);
  }
  return headers;
}

std::vector<std::uint8_t> UnsignedHeaders(std::vector<std::uint8_t> headers, const PeImage& image) {
  std::fill_n(headers.begin() + static_cast<std::ptrdiff_t>(image.checksumOffset()), 4, 0);
  std::fill_n(headers.begin() + static_cast<std::ptrdiff_t>(image.directoryOffset(kDirectorySecurity)), 8, 0);
  return headers;
}

std::optional<std::string> PlacementDifference(const PeImage& installer, const PeImage& stub,
                                               std::size_t resourceIndex) {
  const DataDirectory resources = installer.directory(kDirectoryResource);
  const auto ours = UnsignedHeaders(installer.ReadAt(0, installer.sizeOfHeaders()), installer);
  // The stub is planned anew with the installer's own resource size, which gives the headers a
  // build would have written for it.
  const auto built = UnsignedHeaders(PlanRewrite(stub, resourceIndex, resources.size).headers, stub);
  if (const auto mismatch = std::mismatch(ours.begin(), ours.end(), built.begin()); mismatch.first != ours.end()) {
    return HeaderPlace(stub, static_cast<std::uint64_t>(mismatch.first - ours.begin())) +
           ", not where a build puts it";
  }
  return std::nullopt;
}

}  // namespace varnox::pack
