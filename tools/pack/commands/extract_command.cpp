#include <memory>
#include <optional>
#include <set>
#include <span>

#include <CLI/CLI.hpp>

#include "toolkit/progress_counter.h"
#include "toolkit/crc32.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/commands/partial_file.h"
#include "tools/pack/progress/progress_display.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/picture_export.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/resources/redistributable.h"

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

// What the block decoder writes one file through; closing it closes the
// file but keeps it for Keep().
class BlockFileWriter final : public platform::IOutputFile {
 public:
  explicit BlockFileWriter(PartialFile& file) : m_file(file) {}
  ~BlockFileWriter() override { m_file.Close(); }
  BlockFileWriter(const BlockFileWriter&) = delete;
  BlockFileWriter& operator=(const BlockFileWriter&) = delete;
  platform::SystemStatus Write(std::string_view bytes) override {
    if (m_file.Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) return {};
    return platform::SystemError{1};
  }

 private:
  PartialFile& m_file;
};

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, const ReservedNames& reserved) {
  PartialFile file(path, reserved);
  file.Write(bytes);
  file.Keep();
}

// "installer.exe: payload file "name"", as a terminal shows it without
// acting on it: |installer| is shown so already.
std::string PayloadFileText(const std::string& installer, const ManifestRecord& record) {
  return installer + ": payload file \"" + TerminalSafe(WideToUtf8(record.name)) + "\"";
}

std::string Damaged(const std::string& name, const ManifestRecord& record) {
  return PayloadFileText(name, record) + " does not match its CRC-32 (the installer would report a corrupt file)";
}

// Streams a stored payload file into place, checking it against the index's
// CRC-32 when there is one.
void WriteStored(const ResourceData& data, const ManifestRecord& record, const payload::FileRecord* packed,
                 const std::filesystem::path& folder, const ReservedNames& reserved, const std::string& name,
                 toolkit::ProgressCounter& progress) {
  PartialFile file(Target(folder, record.name), reserved);
  toolkit::Crc32 crc;
  data.ReadPieces([&](std::span<const std::uint8_t> piece) {
    crc.Update(piece);
    file.Write(piece);
    progress.Add(piece.size());
  });
  if (packed && crc.Value() != packed->crc32) throw PackError(Damaged(name, record));
  file.Keep();
}

// The blocks decoded as the installer decodes them, straight into the
// files, one block at a time so that one dictionary is ever in memory; then
// the files stored as they are.
void ExtractCompressed(const PackedInstaller& installer, const payload::BlockIndex& index,
                       const std::filesystem::path& folder, const ReservedNames& reserved, const std::string& name,
                       toolkit::ProgressCounter& progress) {
  std::vector<payload::BlockFileTarget> targets;
  std::vector<std::unique_ptr<PartialFile>> files;
  std::vector<const ManifestRecord*> records;
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = index.FindFile(id);
    if (!installer.ToolkitResource(id) || !packed || packed->method != payload::StorageMethod::kLzma) continue;
    files.push_back(std::make_unique<PartialFile>(Target(folder, record.name), reserved));
    records.push_back(&record);
    payload::BlockFileTarget& target = targets.emplace_back();
    target.record = *packed;
    target.file = std::make_unique<BlockFileWriter>(*files.back());
  }
  payload::DecodeBlocks(
      index, targets, [&installer](const payload::BlockRecord& block) { return installer.OpenBlock(block); },
      [](std::span<const std::function<void()>> tasks) {
        for (const auto& task : tasks) task();
      },
      &progress);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].outcome == payload::BlockFileTarget::Outcome::kCorrupt) throw PackError(Damaged(name, *records[i]));
    if (targets[i].outcome == payload::BlockFileTarget::Outcome::kOutOfMemory) {
      throw PackError(name + ": not enough memory to decode the block of payload file \"" +
                      TerminalSafe(WideToUtf8(records[i]->name)) + "\"");
    }
    files[i]->Keep();  // throws for a file that could not be written
  }
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = index.FindFile(id);
    const ResourceData* resource = installer.ToolkitResource(id);
    if (resource && packed && packed->method == payload::StorageMethod::kStored) {
      WriteStored(*resource, record, packed, folder, reserved, name, progress);
    }
  }
}

}  // namespace

void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly,
             Console* console) {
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
    if (installer.ToolkitResource(id)) names.push_back(record.name);
  }
  if (const std::set<std::wstring> clashes = FilesUsedAsFolders(names); !clashes.empty()) {
    throw PackError(name + ": payload file \"" + TerminalSafe(WideToUtf8(*clashes.begin())) +
                    "\" is also the folder of another payload file; the installer could not write both");
  }
  for (const auto& [id, record] : installer.records()) {
    const ResourceData* resource = installer.ToolkitResource(id);
    if (!resource) continue;  // a record without a resource is ignored
    const std::string file = PayloadFileText(name, record);
    if (const auto problem = payload::PayloadNameProblem(record.name)) {
      throw PackError(file + ": " + TerminalSafe(WideToUtf8(*problem)));
    }
    if (index) {
      const payload::FileRecord* packed = index->FindFile(id);
      const std::uint64_t own = packed && packed->method == payload::StorageMethod::kStored ? packed->length : 0;
      if (!packed || packed->length != static_cast<std::uint64_t>(record.size) || resource->size != own) {
        throw PackError(file + " does not match its block index (the installer would report a corrupt file)");
      }
      continue;
    }
    if (resource->size != static_cast<std::uint64_t>(record.size)) {
      throw PackError(file + " has " + CountOf(resource->size, "byte") + ", the manifest says " +
                      std::to_string(record.size) + " (the installer would report a corrupt file)");
    }
  }
  ReservedNames reserved;
  // The payload's bytes, as the installer's splash screen counts them.
  std::uint64_t payloadBytes = 0;
  for (const auto& [id, record] : installer.records()) {
    if (!installer.ToolkitResource(id)) continue;
    reserved.Add(folder, Target(folder, record.name));
    payloadBytes += static_cast<std::uint64_t>(record.size);
  }
  toolkit::ProgressCounter written;
  written.Begin(payloadBytes);
  const ProgressDisplay display(console, "extracting", written);
  // In the installer's order: the information block first, so that a payload
  // file of the same name wins; then the payload, highest id first.
  if (installer.infoBlock() && !payloadOnly) WriteFile(folder / "info.xml", *installer.infoBlock(), reserved);
  if (index) {
    ExtractCompressed(installer, *index, folder, reserved, name, written);
    return;
  }
  for (auto record = installer.records().rbegin(); record != installer.records().rend(); ++record) {
    if (const ResourceData* resource = installer.ToolkitResource(record->first)) {
      WriteStored(*resource, record->second, nullptr, folder, reserved, name, written);
    }
  }
}

void ExtractPictures(const std::filesystem::path& executable, const std::filesystem::path& folder) {
  const PackedInstaller installer(executable);
  const std::string name = TerminalSafe(executable.string());
  std::vector<std::pair<PictureFile, std::vector<std::uint8_t>>> pictures;
  try {
    pictures = ExportReplacedPictures(installer.resources());
  } catch (const PackError& error) {
    throw PackError(name + ": " + error.what());
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& [file, bytes] : pictures) {
    WriteWholeFile(folder / file.name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                   {executable});
  }
}

// The .NET Framework redistributable the installer carries, byte for byte,
// into |file|.
void ExtractRedistributable(const std::filesystem::path& executable, const std::filesystem::path& file) {
  const PackedInstaller installer(executable);
  const ResourceData* data = RedistributableFile(installer.resources());
  if (!data) throw PackError(TerminalSafe(executable.string()) + ": carries no .NET Framework redistributable");
  ReservedNames reserved;
  PartialFile written(file, reserved);
  data->ReadPieces([&written](std::span<const std::uint8_t> piece) { written.Write(piece); });
  written.Keep();
}

CommandRunner SetUpExtractCommand(CLI::App& command) {
  struct Flags {
    std::string installer, folder, pictures, redistributable;
    bool payloadOnly = false;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the installer")->type_name("FILE")->required();
  command.add_option("-o,--output", flags->folder, "the folder to write")->type_name("FOLDER")->required();
  command.add_flag("--payload-only", flags->payloadOnly,
                   "without the information block's info.xml: a payload folder to build the installer from again");
  command.add_option("--dotnet-redist", flags->redistributable,
                     "also write the .NET Framework redistributable it carries to FILE (as inspect --json's project "
                     "names it: " + std::string(kRedistributableFileName) + " beside the project file)")
      ->type_name("FILE");
  command.add_option("--pictures", flags->pictures,
                     "also write the pictures the build replaced into this folder, as inspect --json names them "
                     "(\"pictures\" beside the project file)")
      ->type_name("FOLDER");
  return [flags, &command](const CommandContext& context) {
    Extract(PathFromUtf8(flags->installer), PathFromUtf8(flags->folder), flags->payloadOnly, &context.console);
    if (command.count("--dotnet-redist")) {
      ExtractRedistributable(PathFromUtf8(flags->installer), PathFromUtf8(flags->redistributable));
    }
    if (!flags->pictures.empty()) ExtractPictures(PathFromUtf8(flags->installer), PathFromUtf8(flags->pictures));
    return 0;
  };
}

}  // namespace varnox::pack
