#include "tools/pack/pe/pe_writer.h"

#include <algorithm>
#include <fstream>

#include "payload/embedded_info.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/pe/binary_layout.h"

namespace varnox::pack {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
// A section whose data starts on a page boundary of the file can be mapped
// by the loader page by page, as it is touched; Wine's loader reads any
// other section into memory whole before the program starts, which for a
// large payload is most of an installer's start-up time.
constexpr std::uint32_t kPageSize = 4096;
// A 32-bit installer maps its whole image, payload included, into its 2 GB
// address space, which other mappings share: under 32-bit Wine an image of
// just under 1017 MB (a 1016 MB payload) still started and one of 1025 MB
// did not; marking the image large-address-aware did not raise that.
constexpr std::uint64_t kMaxImage32 = std::uint64_t{1017} << 20;

void CopyRange(const PeImage& image, std::uint64_t offset, std::uint64_t size, ByteSink& out) {
  while (size > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyChunk));
    const auto bytes = image.ReadAt(offset, chunk);
    out.Write(bytes.data(), bytes.size());
    offset += chunk;
    size -= chunk;
  }
}

void Pad(ByteSink& out, std::uint64_t count) {
  static const char zeros[512] = {};
  while (count > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
    out.Write(zeros, chunk);
    count -= chunk;
  }
}

// Passes the bytes on and counts them.
class CountingSink final : public ByteSink {
 public:
  CountingSink(ByteSink& out, toolkit::ProgressCounter& counter) : m_out(out), m_counter(counter) {}
  void Write(const void* bytes, std::size_t size) override {
    m_out.Write(bytes, size);
    m_counter.Add(size);
  }

 private:
  ByteSink& m_out;
  toolkit::ProgressCounter& m_counter;
};

void Patch32(std::vector<std::uint8_t>& headers, std::uint64_t offset, std::uint32_t value) {
  WriteU32(&headers.at(static_cast<std::size_t>(offset)), value);
}

}  // namespace

std::size_t RewritableResourceSection(const PeImage& image) {
  const std::string name = image.path().string();
  const DataDirectory resourceDirectory = image.directory(kDirectoryResource);
  const auto& sections = image.sections();
  const auto resourceIt = std::find_if(sections.begin(), sections.end(), [&](const Section& section) {
    return resourceDirectory.rva != 0 && section.virtualAddress == resourceDirectory.rva;
  });
  if (resourceIt == sections.end()) throw PackError(name + ": has no resource section");
  const std::size_t resourceIndex = static_cast<std::size_t>(resourceIt - sections.begin());

  const DataDirectory relocations = image.directory(kDirectoryBaseReloc);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    if (i < resourceIndex && section.rawSize && section.rawOffset >= resourceIt->rawOffset) {
      throw PackError(name + ": its sections are not stored in order");
    }
    if (i > resourceIndex) {
      // Only relocations can move: nothing in the image points into them.
      const bool isRelocations = relocations.rva >= section.virtualAddress &&
                                 relocations.rva + relocations.size <= section.virtualAddress + section.virtualSize;
      if (!isRelocations) {
        throw PackError(name + ": section " + section.name + " follows the resource section and cannot be moved");
      }
    }
  }
  return resourceIndex;
}

RewritePlan PlanRewrite(const PeImage& image, std::size_t resourceIndex, std::uint32_t resourceSize) {
  const auto& sections = image.sections();
  RewritePlan plan;
  plan.sections = sections;
  Section& resourceSection = plan.sections[resourceIndex];
  resourceSection.rawOffset = AlignUp(sections[resourceIndex].rawOffset, std::max(kPageSize, image.fileAlignment()));
  resourceSection.virtualSize = resourceSize;
  resourceSection.rawSize = AlignUp(resourceSize, image.fileAlignment());
  for (std::size_t i = resourceIndex + 1; i < plan.sections.size(); ++i) {
    const Section& before = plan.sections[i - 1];
    plan.sections[i].virtualAddress =
        AlignUp(before.virtualAddress + std::max(before.virtualSize, 1u), image.sectionAlignment());
    plan.sections[i].rawOffset = before.rawOffset + before.rawSize;
  }
  const Section& last = plan.sections.back();
  plan.sizeOfImage =
      AlignUp(std::uint64_t{last.virtualAddress} + std::max(last.virtualSize, last.rawSize), image.sectionAlignment());

  plan.headers = image.ReadAt(0, image.sizeOfHeaders());
  std::vector<std::uint8_t>& headers = plan.headers;
  for (std::size_t i = resourceIndex; i < plan.sections.size(); ++i) {
    const std::uint64_t entry = image.sectionTableOffset() + 40 * i;
    Patch32(headers, entry + 8, plan.sections[i].virtualSize);
    Patch32(headers, entry + 12, plan.sections[i].virtualAddress);
    Patch32(headers, entry + 16, plan.sections[i].rawSize);
    Patch32(headers, entry + 20, plan.sections[i].rawOffset);
  }
  Patch32(headers, image.sizeOfImageOffset(), static_cast<std::uint32_t>(plan.sizeOfImage));
  Patch32(headers, image.directoryOffset(kDirectoryResource) + 4, resourceSize);
  const DataDirectory relocations = image.directory(kDirectoryBaseReloc);
  if (relocations.rva != 0 && resourceIndex + 1 < plan.sections.size()) {
    const std::uint32_t shift =
        plan.sections[resourceIndex + 1].virtualAddress - sections[resourceIndex + 1].virtualAddress;
    Patch32(headers, image.directoryOffset(kDirectoryBaseReloc), relocations.rva + shift);
  }
  if (image.directory(kDirectorySecurity).size != 0) {
    Patch32(headers, image.directoryOffset(kDirectorySecurity), 0);
    Patch32(headers, image.directoryOffset(kDirectorySecurity) + 4, 0);
  }
  Patch32(headers, image.checksumOffset(), 0);
  return plan;
}

void WriteWithResources(const PeImage& image, const TypeMap& resources, const std::filesystem::path& destination,
                        const RewriteOptions& options) {
  const std::string name = image.path().string();
  const std::size_t resourceIndex = RewritableResourceSection(image);
  const auto& sections = image.sections();
  const Section& stubResources = sections[resourceIndex];
  const std::uint64_t imageEnd = image.storedImageEnd();

  const DataDirectory security = image.directory(kDirectorySecurity);
  std::uint64_t overlayEnd = image.fileSize();
  if (security.size != 0) {
    if (!options.stripSignature) {
      throw PackError(name + ": is signed; packing would break the signature (give --strip-signature, sign afterwards)");
    }
    image.CheckCertificateTablePlace();
    overlayEnd = security.rva;
  }

  const ResourceSectionLayout layout = LayoutResourceSection(resources, stubResources.virtualAddress);
  const RewritePlan plan = PlanRewrite(image, resourceIndex, layout.size);
  const Section& resourceSection = plan.sections[resourceIndex];
  if (plan.sizeOfImage > 0x7FFFFFFFull) throw PackError("the payload is larger than a PE image may be");
  if (!image.is64() && plan.sizeOfImage > kMaxImage32) {
    throw PackError("the installer would be " + std::to_string(plan.sizeOfImage >> 20) +
                    " MB; a 32-bit installer maps its whole image into memory and cannot start above " +
                    std::to_string(kMaxImage32 >> 20) + " MB: use the x64 stub for a payload this large");
  }

  const Section& last = plan.sections.back();
  const std::uint64_t outputSize = std::uint64_t{last.rawOffset} + last.rawSize +
                                   (overlayEnd > imageEnd ? overlayEnd - imageEnd : 0) + options.trailer.size();
  if (!options.trailer.empty() && outputSize < payload::kInfoMinFileSize) {
    throw PackError(name + ": the installer would be too small for its information block to be found");
  }
  const std::vector<std::uint8_t>& headers = plan.headers;

  OutputFile output(destination);
  std::fstream& stream = output.stream();
  // The checksum is summed as the bytes go out: the file is written once.
  ChecksummedWriter checksummed(stream, image.checksumOffset());
  toolkit::ProgressCounter uncounted;
  toolkit::ProgressCounter& counter = options.progress ? *options.progress : uncounted;
  counter.Begin(outputSize);
  CountingSink out(checksummed, counter);
  out.Write(headers.data(), headers.size());
  // Everything before the resource section, byte for byte.
  CopyRange(image, headers.size(), stubResources.rawOffset - headers.size(), out);
  Pad(out, resourceSection.rawOffset - stubResources.rawOffset);
  WriteResourceSection(out, layout);
  Pad(out, resourceSection.rawSize - layout.size);
  for (std::size_t i = resourceIndex + 1; i < plan.sections.size(); ++i) {
    CopyRange(image, sections[i].rawOffset, sections[i].rawSize, out);
  }
  // Data behind the image (other than a certificate table) stays behind it.
  if (overlayEnd > imageEnd) CopyRange(image, imageEnd, overlayEnd - imageEnd, out);
  out.Write(options.trailer.data(), options.trailer.size());
  if (!stream) throw PackError(destination.string() + ": write error (disk full?)");

  std::uint8_t field[4];
  WriteU32(field, checksummed.Checksum());
  stream.seekp(static_cast<std::streamoff>(image.checksumOffset()));
  stream.write(reinterpret_cast<const char*>(field), 4);
  output.Commit();
}

}  // namespace varnox::pack
