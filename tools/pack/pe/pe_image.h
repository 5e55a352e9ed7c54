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

  const std::filesystem::path& path() const { return path_; }
  bool is64() const { return is64_; }
  std::uint64_t fileSize() const { return fileSize_; }
  std::uint32_t fileAlignment() const { return fileAlignment_; }
  std::uint32_t sectionAlignment() const { return sectionAlignment_; }
  std::uint32_t sizeOfHeaders() const { return sizeOfHeaders_; }
  const std::vector<Section>& sections() const { return sections_; }
  DataDirectory directory(int index) const;

  // Where the COFF file header and the optional header start in the file.
  std::uint64_t fileHeaderOffset() const { return optionalHeader_ - 20; }
  std::uint64_t optionalHeaderOffset() const { return optionalHeader_; }
  // File offsets of header fields the writer patches.
  std::uint64_t checksumOffset() const { return optionalHeader_ + 64; }
  std::uint64_t sizeOfImageOffset() const { return optionalHeader_ + 56; }
  std::uint64_t directoryOffset(int index) const { return directoryTable_ + 8u * static_cast<unsigned>(index); }
  std::uint64_t sectionTableOffset() const { return sectionTable_; }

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
  std::filesystem::path path_;
  mutable std::ifstream file_;
  std::uint64_t fileSize_ = 0;
  bool is64_ = false;
  std::uint64_t optionalHeader_ = 0;
  std::uint64_t directoryTable_ = 0;
  std::uint64_t sectionTable_ = 0;
  std::uint32_t fileAlignment_ = 0;
  std::uint32_t sectionAlignment_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;
  std::vector<DataDirectory> directories_;
  std::vector<Section> sections_;
};

}  // namespace varnox::pack
