#include "tools/pack/commands/partial_file.h"

#include <system_error>

#include "toolkit/ascii.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"

namespace varnox::pack {

void ReservedNames::Add(const std::filesystem::path& folder, const std::filesystem::path& target) {
  for (std::filesystem::path at = target; at != folder && at.has_relative_path(); at = at.parent_path()) {
    if (!m_names.insert(Fold(at)).second) break;  // its folders are in already
  }
}

bool ReservedNames::Has(const std::filesystem::path& path) const { return m_names.count(Fold(path)) != 0; }

ReservedNames::Folded ReservedNames::Fold(const std::filesystem::path& path) {
  return toolkit::ToAsciiLower<std::filesystem::path::value_type>(path.native());
}

PartialFile::~PartialFile() {
  Close();
  std::error_code ignored;
  if (m_opened && !m_kept && !m_partial.empty()) std::filesystem::remove(m_partial, ignored);
}

bool PartialFile::Write(std::span<const std::uint8_t> bytes) {
  if (!m_opened) Open();
  m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  m_failed = m_failed || !m_out;
  return !m_failed;
}

void PartialFile::Close() {
  if (m_out.is_open()) {
    m_out.flush();
    m_failed = m_failed || !m_out;
    m_out.close();
  }
  m_held.Release();
}

void PartialFile::Keep() {
  if (!m_opened) Open();
  Close();
  if (m_failed) {
    throw PackError(Shown() + ": cannot be written" + (m_partial.empty() ? m_why : " (disk full?)"),
                    ExitStatus::kCannotWrite);
  }
  std::error_code error;
  std::filesystem::rename(m_partial, m_path, error);
  if (error) throw PackError(Shown() + ": cannot be written (" + error.message() + ")", ExitStatus::kCannotWrite);
  m_kept = true;
}

void PartialFile::Open() {
  m_opened = true;
  std::error_code error;
  std::filesystem::create_directories(m_path.parent_path(), error);
  const std::error_code folderError = error;
  // ".partial", then ".partial1", ".partial2" and on.
  int tried = 0;
  auto nextSuffix = [&tried] { return ".partial" + (tried++ == 0 ? std::string() : std::to_string(tried - 1)); };
  std::filesystem::path openAs;
  try {
    m_partial = CreateTemporaryBeside(m_path, nextSuffix, [this](const std::filesystem::path& name) {
      return m_reserved.Has(name);
    }, m_held, openAs);
  } catch (const PackError&) {
    // Told when the file is kept: the block decoder writes through here
    // and knows nothing of this tool's errors.
    m_failed = true;
    m_why = TerminalSafe(WhyNotWritten(m_path, folderError ? folderError : m_held.failure()));
    return;
  }
  m_out.open(openAs, std::ios::binary | std::ios::trunc);
  m_failed = m_failed || !m_out.is_open();
}

std::string PartialFile::Shown() const { return TerminalSafe(m_path.string()); }

}  // namespace varnox::pack
