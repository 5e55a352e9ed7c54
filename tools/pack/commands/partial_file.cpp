#include "tools/pack/commands/partial_file.h"

#include <system_error>

#include "toolkit/ascii.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"

namespace varnox::pack {

void ReservedNames::Add(const std::filesystem::path& folder, const std::filesystem::path& target) {
  for (std::filesystem::path at = target; at != folder && at.has_relative_path(); at = at.parent_path()) {
    if (!names_.insert(Fold(at)).second) break;  // its folders are in already
  }
}

bool ReservedNames::Has(const std::filesystem::path& path) const { return names_.count(Fold(path)) != 0; }

ReservedNames::Folded ReservedNames::Fold(const std::filesystem::path& path) {
  return toolkit::ToAsciiLower<std::filesystem::path::value_type>(path.native());
}

PartialFile::~PartialFile() {
  Close();
  std::error_code ignored;
  if (opened_ && !kept_ && !partial_.empty()) std::filesystem::remove(partial_, ignored);
}

bool PartialFile::Write(std::span<const std::uint8_t> bytes) {
  if (!opened_) Open();
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  failed_ = failed_ || !out_;
  return !failed_;
}

void PartialFile::Close() {
  if (out_.is_open()) {
    out_.flush();
    failed_ = failed_ || !out_;
    out_.close();
  }
  held_.Release();
}

void PartialFile::Keep() {
  if (!opened_) Open();
  Close();
  if (failed_) {
    throw PackError(Shown() + (partial_.empty() ? ": cannot be written" : ": cannot be written (disk full?)"));
  }
  std::error_code error;
  std::filesystem::rename(partial_, path_, error);
  if (error) throw PackError(Shown() + ": cannot be written (" + error.message() + ")");
  kept_ = true;
}

void PartialFile::Open() {
  opened_ = true;
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  // ".partial", then ".partial1", ".partial2" and on.
  int tried = 0;
  auto nextSuffix = [&tried] { return ".partial" + (tried++ == 0 ? std::string() : std::to_string(tried - 1)); };
  std::filesystem::path openAs;
  try {
    partial_ = CreateTemporaryBeside(path_, nextSuffix, [this](const std::filesystem::path& name) {
      return reserved_.Has(name);
    }, held_, openAs);
  } catch (const PackError&) {
    // Told when the file is kept: the block decoder writes through here
    // and knows nothing of this tool's errors.
    failed_ = true;
    return;
  }
  out_.open(openAs, std::ios::binary | std::ios::trunc);
  failed_ = failed_ || !out_.is_open();
}

std::string PartialFile::Shown() const { return TerminalSafe(path_.string()); }

}  // namespace varnox::pack
