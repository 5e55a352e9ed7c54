#include <fstream>
#include <optional>
#include <set>
#include <span>

#include "toolkit/ascii.h"
#include "tools/pack/commands.h"
#include "tools/pack/output_file.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packed_installer.h"
#include "tools/pack/payload_plan.h"
#include "tools/pack/text.h"
#include "toolkit/crc32.h"

namespace varnox::pack {

namespace {

std::filesystem::path Target(const std::filesystem::path& folder, const std::wstring& name) {
  std::filesystem::path path = folder;
  std::wstring element;
  for (wchar_t c : name + L'\\') {
    if (c != L'\\') {
      element += c;
      continue;
    }
    path /= WideToUtf8(element);
    element.clear();
  }
  return path;
}

// The names a temporary file must not take: every payload file's and every
// folder of one, letter case aside as Windows sees them. A temporary file of
// such a name would be renamed over a payload file already written, or a
// payload file renamed over it.
class ReservedNames {
 public:
  void Add(const std::filesystem::path& folder, const std::filesystem::path& target) {
    for (std::filesystem::path at = target; at != folder && at.has_relative_path(); at = at.parent_path()) {
      if (!names_.insert(Fold(at)).second) break;  // its folders are in already
    }
  }
  bool Has(const std::filesystem::path& path) const { return names_.count(Fold(path)) != 0; }

 private:
  using Folded = std::filesystem::path::string_type;
  static Folded Fold(const std::filesystem::path& path) {
    return toolkit::ToAsciiLower<std::filesystem::path::value_type>(path.native());
  }
  std::set<Folded> names_;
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
  PartialFile(const std::filesystem::path& path, const ReservedNames& reserved) : path_(path), reserved_(reserved) {}
  ~PartialFile() {
    Close();
    std::error_code ignored;
    if (opened_ && !kept_ && !partial_.empty()) std::filesystem::remove(partial_, ignored);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool Write(std::span<const std::uint8_t> bytes) {
    if (!opened_) Open();
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    failed_ = failed_ || !out_;
    return !failed_;
  }
  void Close() {
    if (out_.is_open()) {
      out_.flush();
      failed_ = failed_ || !out_;
      out_.close();
    }
    held_.Release();
  }
  // Renames the complete file into its place.
  void Keep() {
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

 private:
  void Open() {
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
  std::string Shown() const { return TerminalSafe(path_.string()); }

  std::filesystem::path path_;
  const ReservedNames& reserved_;
  std::filesystem::path partial_;
  ExclusiveFile held_;
  std::ofstream out_;
  bool opened_ = false;
  bool failed_ = false;
  bool kept_ = false;
};

// What the block decoder writes one file through; closing it closes the
// file but keeps it for Keep().
class BlockFileWriter final : public platform::IOutputFile {
 public:
  explicit BlockFileWriter(PartialFile& file) : file_(file) {}
  ~BlockFileWriter() override { file_.Close(); }
  BlockFileWriter(const BlockFileWriter&) = delete;
  BlockFileWriter& operator=(const BlockFileWriter&) = delete;
  platform::SystemStatus Write(std::string_view bytes) override {
    if (file_.Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) return {};
    return platform::SystemError{1};
  }

 private:
  PartialFile& file_;
};

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, const ReservedNames& reserved) {
  PartialFile file(path, reserved);
  file.Write(bytes);
  file.Keep();
}

// "installer.exe: payload file "name"", as a terminal shows it without
// acting on it: |installer| is shown so already.
std::string PayloadFileText(const std::string& installer, const payload::CResourceFile& record) {
  return installer + ": payload file \"" + TerminalSafe(WideToUtf8(record.m_strFileName)) + "\"";
}

std::string Damaged(const std::string& name, const payload::CResourceFile& record) {
  return PayloadFileText(name, record) + " does not match its CRC-32 (the installer would report a corrupt file)";
}

// Streams a stored payload file into place, checking it against the index's
// CRC-32 when there is one.
void WriteStored(const ResourceData& data, const payload::CResourceFile& record, const payload::FileRecord* packed,
                 const std::filesystem::path& folder, const ReservedNames& reserved, const std::string& name) {
  PartialFile file(Target(folder, record.m_strFileName), reserved);
  toolkit::Crc32 crc;
  data.ReadPieces([&](std::span<const std::uint8_t> piece) {
    crc.Update(piece);
    file.Write(piece);
  });
  if (packed && crc.Value() != packed->crc32) throw PackError(Damaged(name, record));
  file.Keep();
}

// The blocks decoded as the installer decodes them, straight into the
// files, one block at a time so that one dictionary is ever in memory; then
// the files stored as they are.
void ExtractCompressed(const PackedInstaller& installer, const payload::BlockIndex& index,
                       const std::filesystem::path& folder, const ReservedNames& reserved, const std::string& name) {
  std::vector<payload::BlockFileTarget> targets;
  std::vector<std::unique_ptr<PartialFile>> files;
  std::vector<const payload::CResourceFile*> records;
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = index.FindFile(id);
    if (!installer.ToolkitResource(id) || !packed || packed->method != payload::StorageMethod::kLzma) continue;
    files.push_back(std::make_unique<PartialFile>(Target(folder, record.m_strFileName), reserved));
    records.push_back(&record);
    payload::BlockFileTarget& target = targets.emplace_back();
    target.record = *packed;
    target.file = std::make_unique<BlockFileWriter>(*files.back());
  }
  payload::DecodeBlocks(
      index, targets, [&installer](const payload::BlockRecord& block) { return installer.OpenBlock(block); },
      [](std::span<const std::function<void()>> tasks) {
        for (const auto& task : tasks) task();
      });
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].outcome == payload::BlockFileTarget::Outcome::kCorrupt) throw PackError(Damaged(name, *records[i]));
    if (targets[i].outcome == payload::BlockFileTarget::Outcome::kOutOfMemory) {
      throw PackError(name + ": not enough memory to decode the block of payload file \"" +
                      TerminalSafe(WideToUtf8(records[i]->m_strFileName)) + "\"");
    }
    files[i]->Keep();  // throws for a file that could not be written
  }
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = index.FindFile(id);
    const ResourceData* resource = installer.ToolkitResource(id);
    if (resource && packed && packed->method == payload::StorageMethod::kStored) {
      WriteStored(*resource, record, packed, folder, reserved, name);
    }
  }
}

}  // namespace

void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly) {
  const PackedInstaller installer(executable);
  // Every text of the installer, and its own name, is shown as a terminal
  // shows it without acting on it.
  const std::string name = TerminalSafe(executable.string());
  if (!installer.hasManifest()) throw PackError(name + ": has no payload manifest (resource TOOLKIT 101)");
  if (!installer.manifestValid()) throw PackError(name + ": its payload manifest ends after a file name");

  if (const wchar_t* problem = installer.blockIndexProblem()) {
    throw PackError(name + ": its block index is damaged: " + TerminalSafe(WideToUtf8(problem)) +
                    " (the installer would report a corrupt file)");
  }
  const auto& index = installer.blockIndex();
  // Check everything before writing anything, as the installer would refuse.
  std::vector<std::wstring_view> names;
  for (const auto& [id, record] : installer.records()) {
    if (installer.ToolkitResource(id)) names.push_back(record.m_strFileName);
  }
  if (const std::set<std::wstring> clashes = FilesUsedAsFolders(names); !clashes.empty()) {
    throw PackError(name + ": payload file \"" + TerminalSafe(WideToUtf8(*clashes.begin())) +
                    "\" is also the folder of another payload file; the installer could not write both");
  }
  for (const auto& [id, record] : installer.records()) {
    const ResourceData* resource = installer.ToolkitResource(id);
    if (!resource) continue;  // a record without a resource is ignored
    const std::string file = PayloadFileText(name, record);
    if (const auto problem = payload::PayloadNameProblem(record.m_strFileName)) {
      throw PackError(file + ": " + TerminalSafe(WideToUtf8(*problem)));
    }
    if (index) {
      const payload::FileRecord* packed = index->FindFile(id);
      const std::uint64_t own = packed && packed->method == payload::StorageMethod::kStored ? packed->length : 0;
      if (!packed || packed->length != static_cast<std::uint64_t>(record.m_lSize) || resource->size != own) {
        throw PackError(file + " does not match its block index (the installer would report a corrupt file)");
      }
      continue;
    }
    if (resource->size != static_cast<std::uint64_t>(record.m_lSize)) {
      throw PackError(file + " has " + std::to_string(resource->size) + " bytes, the manifest says " +
                      std::to_string(record.m_lSize) + " (the installer would report a corrupt file)");
    }
  }
  ReservedNames reserved;
  for (const auto& [id, record] : installer.records()) {
    if (installer.ToolkitResource(id)) reserved.Add(folder, Target(folder, record.m_strFileName));
  }
  // In the installer's order: the information block first, so that a payload
  // file of the same name wins; then the payload, highest id first.
  if (installer.infoBlock() && !payloadOnly) WriteFile(folder / "info.xml", *installer.infoBlock(), reserved);
  if (index) {
    ExtractCompressed(installer, *index, folder, reserved, name);
    return;
  }
  for (auto record = installer.records().rbegin(); record != installer.records().rend(); ++record) {
    if (const ResourceData* resource = installer.ToolkitResource(record->first)) {
      WriteStored(*resource, record->second, nullptr, folder, reserved, name);
    }
  }
}

}  // namespace varnox::pack
