/*
 * Builds small PE executables in memory and saves them to disk, and gives tests their scratch
 * folders and plain file reads and writes. WritePe gathers the sections first, since their number,
 * sizes and addresses decide header fields, then fills the headers, appends each section's raw
 * data and puts the certificate last. Resource bytes come from the packer's own layout code unless
 * the caller supplies them raw. A test takes its folder from TempDir before writing into it, as
 * WriteBytes creates no folders.
 */
#include "tests/unit/pe_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"

namespace varnox::testing {

namespace {

// Writes a |width|-byte field, growing |bytes| to hold it.
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int width) {
  // Growth fills any gap with zeros, so an entry can start as an empty vector. Every width but 2
  // writes four bytes, so callers pass 2 or 4.
  if (bytes.size() < offset + static_cast<std::size_t>(width)) bytes.resize(offset + static_cast<std::size_t>(width));
  if (width == 2) {
    pack::WriteU16(&bytes[offset], static_cast<std::uint16_t>(value));
  } else {
    pack::WriteU32(&bytes[offset], value);
  }
}

}  // namespace

void WriteWithChangedResources(const std::filesystem::path& installer, const std::filesystem::path& path,
                               const std::function<void(pack::TypeMap&)>& change) {
  const pack::PeImage image(installer);
  pack::TypeMap resources = pack::ReadResourceTree(image);
  // |change| edits the map in place, and the edited map is what gets written.
  change(resources);
  pack::WriteWithResources(image, resources, path, {});
}

std::vector<std::uint8_t> CodeBytes() {
  std::vector<std::uint8_t> code(0x200);
  // The values step by 7 modulo 256 (3, 10, 17, ...), so bytes moved by a few places no longer
  // match. The 0x200 bytes fill one file alignment unit, which puts the next section's raw data at
  // 0x600.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return code;
}

namespace {

// This process's own scratch folder, removed when the process ends, so that
// test runs side by side never share a file and none is left behind.
class ScratchRoot {
 public:
  ScratchRoot()
      : m_path(std::filesystem::temp_directory_path() / ("varnox-unit-" + std::to_string(::getpid()))) {}
  ~ScratchRoot() {
    // With an error_code, remove_all reports an ordinary failure instead of throwing out of the
    // destructor, which would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace

std::filesystem::path TempDir(const std::string& name) {
  // Built at the first call and destroyed at normal exit, so all calls share one root.
  static const ScratchRoot root;
  const auto dir = root.path() / name;
  // A second call with the same name empties the folder, so folders used together need different
  // names.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators keep whitespace bytes; a file that cannot be opened gives an empty
  // vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePe(const std::filesystem::path& path, const PeLayout& layout) {
  constexpr std::uint32_t kFileAlignment = 0x200;
  constexpr std::uint32_t kSectionAlignment = 0x1000;
  constexpr std::uint32_t kHeaders = 0x400;

  std::vector<std::uint8_t> resources;
  if (layout.rawResources) {
    resources = *layout.rawResources;
  } else if (layout.withResources) {
    // Resource data entries hold RVAs, not section offsets, so the layout must know where the
    // section will be loaded.
    const auto sectionLayout = pack::LayoutResourceSection(layout.resources, kResourceRva);
    std::ostringstream out;
    pack::StreamSink sink(out);
    pack::WriteResourceSection(sink, sectionLayout);
    const std::string text = out.str();
    resources.assign(text.begin(), text.end());
  }
  const std::vector<std::uint8_t> relocations = {0x00, 0x10, 0, 0, 0x0C, 0, 0, 0, 0x10, 0x30, 0x20, 0x30};

  struct Placed {
    const char* name;
    std::uint32_t rva;
    std::vector<std::uint8_t> data;
  };
  std::vector<Placed> sections = {{".text", kCodeRva, CodeBytes()}};
  std::uint32_t nextRva = kResourceRva;
  if (layout.withResources) {
    sections.push_back({".rsrc", nextRva, resources});
    // Counting at least one byte gives an empty section its own page: size 0 moves the next
    // address from 0x2000 to 0x3000, size 0x1001 to 0x4000.
    nextRva = pack::AlignUp(nextRva + static_cast<std::uint32_t>(std::max<std::size_t>(resources.size(), 1)),
                            kSectionAlignment);
  }
  std::uint32_t relocRva = 0;
  if (layout.withRelocations) {
    relocRva = nextRva;
    sections.push_back({".reloc", nextRva, relocations});
    nextRva += kSectionAlignment;
  }

  std::vector<std::uint8_t> image(kHeaders, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put(image, 0x3C, 0x40, 4);
  image[0x40] = 'P';
  image[0x41] = 'E';
  const std::size_t fileHeader = 0x44;
  Put(image, fileHeader, layout.is64 ? 0x8664 : 0x14C, 2);
  Put(image, fileHeader + 2, static_cast<std::uint32_t>(sections.size()), 2);
  // Both sizes include 16 directories of 8 bytes: 112 + 128 for PE32+, 96 + 128 for PE32. The
  // section table is found by adding this size, so the two must agree.
  const std::uint32_t optionalSize = layout.is64 ? 240 : 224;
  Put(image, fileHeader + 16, optionalSize, 2);
  Put(image, fileHeader + 18, 0x0102, 2);
  const std::size_t optional = fileHeader + 20;
  Put(image, optional, layout.is64 ? 0x20B : 0x10B, 2);
  Put(image, optional + 16, kCodeRva, 4);  // entry point
  Put(image, optional + 32, kSectionAlignment, 4);
  Put(image, optional + 36, kFileAlignment, 4);
  Put(image, optional + 56, nextRva, 4);  // size of image
  Put(image, optional + 60, kHeaders, 4);
  const std::size_t countField = optional + (layout.is64 ? 108 : 92);
  Put(image, countField, 16, 4);
  const std::size_t directories = countField + 4;
  if (layout.withResources) {
    Put(image, directories + 8 * 2, kResourceRva, 4);
    Put(image, directories + 8 * 2 + 4, static_cast<std::uint32_t>(resources.size()), 4);
  }
  if (layout.withRelocations) {
    Put(image, directories + 8 * 5, relocRva, 4);
    Put(image, directories + 8 * 5 + 4, static_cast<std::uint32_t>(relocations.size()), 4);
  }
  std::size_t table = optional + optionalSize;
  std::uint32_t rawOffset = kHeaders;
  for (const Placed& section : sections) {
    for (std::size_t i = 0; section.name[i]; ++i) image[table + i] = static_cast<std::uint8_t>(section.name[i]);
    const auto rawSize = pack::AlignUp(static_cast<std::uint32_t>(section.data.size()), kFileAlignment);
    Put(image, table + 8, static_cast<std::uint32_t>(section.data.size()), 4);
    Put(image, table + 12, section.rva, 4);
    Put(image, table + 16, rawSize, 4);
    Put(image, table + 20, rawOffset, 4);
    Put(image, table + 36, 0x40000040, 4);
    table += 40;
    std::vector<std::uint8_t> raw = section.data;
    raw.resize(rawSize, 0);
    image.insert(image.end(), raw.begin(), raw.end());
    // Stays equal to the image's length, so the next header points at the data appended next.
    rawOffset += rawSize;
  }
  if (!layout.certificate.empty()) {
    const std::uint32_t length = static_cast<std::uint32_t>(8 + layout.certificate.size());
    const std::uint32_t padded = pack::AlignUp(length, 8);
    // Unlike the other directories, this one holds a file offset, as certificates are not mapped
    // into memory.
    Put(image, directories + 8 * 4, static_cast<std::uint32_t>(image.size()), 4);
    Put(image, directories + 8 * 4 + 4, padded, 4);
    std::vector<std::uint8_t> entry;
    // The entry records its unpadded length, the directory the padded one: 5 content bytes give 13
    // and 16.
    Put(entry, 0, length, 4);
    Put(entry, 4, 0x0200, 2);
    Put(entry, 6, 0x0002, 2);
    entry.insert(entry.end(), layout.certificate.begin(), layout.certificate.end());
    entry.resize(padded, 0);
    image.insert(image.end(), entry.begin(), entry.end());
  }
  WriteBytes(path, image);
}

}  // namespace varnox::testing
