#include "tools/pack/pe/pe_image.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/pe/binary_layout.h"

namespace varnox::pack {

namespace {

constexpr std::uint32_t kMaxFileAlignment = 0x10000;

}  // namespace

PeImage::PeImage(const std::filesystem::path& path) : m_path(path) {
  const std::string name = path.string();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw PackError(name + ": no such file", ExitStatus::kCannotRead);
  m_fileSize = std::filesystem::file_size(path, error);
  m_file.open(path, std::ios::binary);
  if (!m_file) {
    throw PackError(name + ": cannot be read" + WhyNotRead(std::error_code(errno, std::generic_category())),
                    ExitStatus::kCannotRead);
  }
  if (m_fileSize < 0x40) throw PackError(name + ": not a PE file (too short)");
  const auto dos = ReadAt(0, 0x40);
  if (dos[0] != 'M' || dos[1] != 'Z') throw PackError(name + ": not a PE file (no MZ header)");
  const std::uint32_t peOffset = ReadU32(&dos[0x3C]);
  if (peOffset > m_fileSize || m_fileSize - peOffset < 24) throw PackError(name + ": not a PE file (bad header offset)");
  const auto signature = ReadAt(peOffset, 24);
  if (signature[0] != 'P' || signature[1] != 'E' || signature[2] || signature[3]) {
    throw PackError(name + ": not a PE file (no PE signature)");
  }
  const std::uint64_t fileHeader = peOffset + 4;
  const std::uint16_t sectionCount = ReadU16(&signature[6]);
  const std::uint16_t optionalSize = ReadU16(&signature[20]);
  m_optionalHeader = fileHeader + 20;
  if (optionalSize < 96 || m_optionalHeader + optionalSize > m_fileSize) {
    throw PackError(name + ": not a PE file (bad optional header)");
  }
  const auto optional = ReadAt(m_optionalHeader, optionalSize);
  const std::uint16_t magic = ReadU16(&optional[0]);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) throw PackError(name + ": not a PE file (unknown optional header)");
  m_is64 = magic == kPe32PlusMagic;
  m_sectionAlignment = ReadU32(&optional[32]);
  m_fileAlignment = ReadU32(&optional[36]);
  m_sizeOfHeaders = ReadU32(&optional[60]);
  const std::size_t countField = m_is64 ? 108 : 92;
  m_directoryTable = m_optionalHeader + countField + 4;
  if (countField + 4 > optionalSize) throw PackError(name + ": not a PE file (no data directories)");
  const std::uint32_t directoryCount = ReadU32(&optional[countField]);
  if (directoryCount > 16 || countField + 4 + 8u * directoryCount > optionalSize) {
    throw PackError(name + ": not a PE file (bad data directories)");
  }
  for (std::uint32_t i = 0; i < directoryCount; ++i) {
    const std::uint8_t* entry = &optional[countField + 4 + 8 * i];
    m_directories.push_back({ReadU32(entry), ReadU32(entry + 4)});
  }
  auto isPowerOfTwo = [](std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; };
  if (!isPowerOfTwo(m_fileAlignment) || m_fileAlignment > kMaxFileAlignment) {
    throw PackError(name + ": bad header: FileAlignment " + std::to_string(m_fileAlignment) +
                    " is not a power of two up to 65536");
  }
  if (!isPowerOfTwo(m_sectionAlignment) || m_sectionAlignment < m_fileAlignment) {
    throw PackError(name + ": bad header: SectionAlignment " + std::to_string(m_sectionAlignment) +
                    " is not a power of two of at least FileAlignment");
  }
  m_sectionTable = m_optionalHeader + optionalSize;
  if (m_sizeOfHeaders < m_sectionTable + 40u * sectionCount || m_sizeOfHeaders > m_fileSize) {
    throw PackError(name + ": bad header: SizeOfHeaders " + std::to_string(m_sizeOfHeaders) +
                    " does not cover the headers or is beyond the end of the file");
  }
  const auto table = ReadAt(m_sectionTable, 40u * sectionCount);
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::uint8_t* header = &table[40u * i];
    Section section;
    section.name.assign(reinterpret_cast<const char*>(header), 8);
    section.name = section.name.c_str();
    section.virtualSize = ReadU32(header + 8);
    section.virtualAddress = ReadU32(header + 12);
    section.rawSize = ReadU32(header + 16);
    section.rawOffset = ReadU32(header + 20);
    section.characteristics = ReadU32(header + 36);
    if (section.rawSize != 0 && (section.rawOffset < m_sizeOfHeaders || section.rawOffset > m_fileSize ||
                                 m_fileSize - section.rawOffset < section.rawSize)) {
      throw PackError(name + ": bad section header: the raw data of section " + std::to_string(i) + " (\"" +
                      section.name + "\") lies outside the file or inside the headers");
    }
    if (!m_sections.empty()) {
      const Section& previous = m_sections.back();
      const std::uint64_t previousEnd =
          std::uint64_t{previous.virtualAddress} + std::max(previous.virtualSize, previous.rawSize);
      if (section.virtualAddress < previousEnd) {
        throw PackError(name + ": bad section header: section " + std::to_string(i) + " (\"" + section.name +
                        "\") starts below the end of the section before it");
      }
    }
    m_sections.push_back(section);
  }
}

DataDirectory PeImage::directory(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < m_directories.size() ? m_directories[static_cast<std::size_t>(index)]
                                                                              : DataDirectory{};
}

const Section* PeImage::SectionOf(std::uint32_t rva) const {
  for (const Section& section : m_sections) {
    const std::uint32_t extent = std::max(section.virtualSize, section.rawSize);
    if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) return &section;
  }
  return nullptr;
}

std::uint64_t PeImage::storedImageEnd() const {
  std::uint64_t end = m_sizeOfHeaders;
  for (const Section& section : m_sections) {
    if (section.rawSize) end = std::max<std::uint64_t>(end, std::uint64_t{section.rawOffset} + section.rawSize);
  }
  return end;
}

void PeImage::CheckCertificateTablePlace() const {
  const DataDirectory security = directory(kDirectorySecurity);
  if (security.size == 0) return;
  if (std::uint64_t{security.rva} + security.size != m_fileSize || security.rva < storedImageEnd()) {
    throw PackError(m_path.string() + ": its certificate table is not at the end of the file");
  }
}

std::vector<std::uint8_t> PeImage::ReadAt(std::uint64_t offset, std::size_t size) const {
  if (offset > m_fileSize || m_fileSize - offset < size) {
    throw PackError(m_path.string() + ": not a PE file (it ends inside a header or section)");
  }
  std::vector<std::uint8_t> bytes(size);
  m_file.clear();
  m_file.seekg(static_cast<std::streamoff>(offset));
  m_file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!m_file) throw PackError(m_path.string() + ": read error");
  return bytes;
}

std::vector<std::uint8_t> PeImage::ReadSection(const Section& section) const {
  return ReadAt(section.rawOffset, section.rawSize);
}

}  // namespace varnox::pack
