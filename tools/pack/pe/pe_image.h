// The parts of a PE file the packer reads and rewrites: headers, section
// table, data directories. The file's bytes beyond the headers are read on
// demand, so large files are never loaded whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varnox::pack {

inline constexpr int kDirectoryResource = 2;
inline constexpr int kDirectorySecurity = 4;
inline constexpr int kDirectoryBaseReloc = 5;

struct DataDirectory {
  std::uint32_t rva = 0;  // a file offset for the security directory
  std::uint32_t size = 0;
};

struct Section {
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t characteristics = 0;
};

class PeImage {
 public:
  // Reads the headers of |path|; throws PackError naming the file when it is
  // missing, unreadable or not a PE image.
  explicit PeImage(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return m_path; }
  bool is64() const { return m_is64; }
  std::uint64_t fileSize() const { return m_fileSize; }
  std::uint32_t fileAlignment() const { return m_fileAlignment; }
  std::uint32_t sectionAlignment() const { return m_sectionAlignment; }
  std::uint32_t sizeOfHeaders() const { return m_sizeOfHeaders; }
  const std::vector<Section>& sections() const { return m_sections; }
  DataDirectory directory(int index) const;

  // Where the COFF file header and the optional header start in the file.
  std::uint64_t fileHeaderOffset() const { return m_optionalHeader - 20; }
  std::uint64_t optionalHeaderOffset() const { return m_optionalHeader; }
  // File offsets of header fields the writer patches.
  std::uint64_t checksumOffset() const { return m_optionalHeader + 64; }
  std::uint64_t sizeOfImageOffset() const { return m_optionalHeader + 56; }
  std::uint64_t directoryOffset(int index) const { return m_directoryTable + 8u * static_cast<unsigned>(index); }
  std::uint64_t sectionTableOffset() const { return m_sectionTable; }

  // Where the headers and the sections' stored data end in the file.
  std::uint64_t storedImageEnd() const;
  // Throws PackError unless the certificate table, when there is one, lies
  // after the image and ends the file: only there can it grow, or be cut
  // off, without touching the image's bytes.
  void CheckCertificateTablePlace() const;

  // The section holding |rva|, or null.
  const Section* SectionOf(std::uint32_t rva) const;
  // Reads |size| bytes at file offset |offset|; throws when the file is short.
  std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::size_t size) const;
  // The bytes of the section's raw data.
  std::vector<std::uint8_t> ReadSection(const Section& section) const;

 private:
  std::filesystem::path m_path;
  mutable std::ifstream m_file;
  std::uint64_t m_fileSize = 0;
  bool m_is64 = false;
  std::uint64_t m_optionalHeader = 0;
  std::uint64_t m_directoryTable = 0;
  std::uint64_t m_sectionTable = 0;
  std::uint32_t m_fileAlignment = 0;
  std::uint32_t m_sectionAlignment = 0;
  std::uint32_t m_sizeOfHeaders = 0;
  std::vector<DataDirectory> m_directories;
  std::vector<Section> m_sections;
};

}  // namespace varnox::pack
