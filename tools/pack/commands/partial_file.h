// How extract writes a payload file: beside its place first, renamed into
// it only when complete, never over another file of the payload.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include "tools/pack/base/output_file.h"

namespace varnox::pack {

// The names a temporary file must not take: every payload file's and every
// folder of one, letter case aside as Windows sees them. A temporary file of
// such a name would be renamed over a payload file already written, or a
// payload file renamed over it.
class ReservedNames {
 public:
  // |target| and each of its folders below |folder|.
  void Add(const std::filesystem::path& folder, const std::filesystem::path& target);
  bool Has(const std::filesystem::path& path) const;

 private:
  using Folded = std::filesystem::path::string_type;
  static Folded Fold(const std::filesystem::path& path);
  std::set<Folded> m_names;
};

// A file written beside its place and renamed into it only when complete,
// so that a full disk or damaged bytes leave no truncated file behind; it is
// removed again unless kept. Its temporary file is made new, as build makes
// its output, under a name that neither is taken nor can be another payload
// file's, so that no file of the payload is ever written over. Opened at its
// first bytes and closed as soon as they are all there, so that a payload of
// many files never has many open.
class PartialFile {
 public:
  PartialFile(const std::filesystem::path& path, const ReservedNames& reserved) : m_path(path), m_reserved(reserved) {}
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // False once anything failed; Keep() then tells what.
  bool Write(std::span<const std::uint8_t> bytes);
  void Close();
  // Renames the complete file into its place; throws PackError when it
  // could not be written.
  void Keep();

 private:
  void Open();
  std::string Shown() const;

  std::filesystem::path m_path;
  const ReservedNames& m_reserved;
  std::filesystem::path m_partial;
  std::string m_why;  // why it could not be made, for Keep to tell
  ExclusiveFile m_held;
  std::ofstream m_out;
  bool m_opened = false;
  bool m_failed = false;
  bool m_kept = false;
};

}  // namespace varnox::pack
