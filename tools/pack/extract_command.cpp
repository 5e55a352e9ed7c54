#include <fstream>
#include <optional>
#include <set>
#include <span>

#include "tools/pack/commands.h"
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

// Written beside its place and renamed into it only when complete, so that
// a full disk leaves no truncated file behind.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw PackError(path.string() + ": cannot be written (disk full?)");
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    throw PackError(path.string() + ": cannot be written");
  }
}

// Writes |bytes| as the payload file |id| after checking them against the
// index's CRC-32.
void WriteChecked(const payload::CResourceFile& record, const payload::FileRecord& packed,
                  std::span<const std::uint8_t> bytes, const std::filesystem::path& folder, const std::string& name) {
  if (toolkit::Crc32Of(bytes) != packed.crc32) {
    throw PackError(name + ": payload file \"" + WideToUtf8(record.m_strFileName) +
                    "\" does not match its CRC-32 (the installer would report a corrupt file)");
  }
  WriteFile(Target(folder, record.m_strFileName), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A block at a time, each decoded once, then the files stored as they are.
void ExtractCompressed(const PackedInstaller& installer, const payload::BlockIndex& index,
                       const std::filesystem::path& folder, const std::string& name) {
  for (std::size_t block = 0; block < index.blocks.size(); ++block) {
    std::optional<std::vector<std::uint8_t>> decoded;
    for (const auto& [id, record] : installer.records()) {
      const payload::FileRecord* packed = index.FindFile(id);
      if (!installer.ToolkitResource(id) || !packed || packed->method != payload::StorageMethod::kLzma ||
          packed->block != block) {
        continue;
      }
      if (!decoded) decoded = installer.DecodeBlock(block);
      WriteChecked(record, *packed,
                   std::span(*decoded).subspan(static_cast<std::size_t>(packed->offset),
                                               static_cast<std::size_t>(packed->length)),
                   folder, name);
    }
  }
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = index.FindFile(id);
    const ResourceData* resource = installer.ToolkitResource(id);
    if (resource && packed && packed->method == payload::StorageMethod::kStored) {
      WriteChecked(record, *packed, resource->Load(), folder, name);
    }
  }
}

}  // namespace

void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly) {
  const PackedInstaller installer(executable);
  const std::string name = executable.string();
  if (!installer.hasManifest()) throw PackError(name + ": has no payload manifest (resource TOOLKIT 101)");
  if (!installer.manifestValid()) throw PackError(name + ": its payload manifest ends after a file name");

  if (const wchar_t* problem = installer.blockIndexProblem()) {
    throw PackError(name + ": its block index is damaged: " + WideToUtf8(problem) +
                    " (the installer would report a corrupt file)");
  }
  const auto& index = installer.blockIndex();
  // Check everything before writing anything, as the installer would refuse.
  std::vector<std::wstring> names;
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
    const std::string file = name + ": payload file \"" + WideToUtf8(record.m_strFileName) + "\"";
    if (const auto problem = payload::PayloadNameProblem(record.m_strFileName)) {
      throw PackError(file + ": " + WideToUtf8(*problem));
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
      throw PackError(name + ": payload file \"" + WideToUtf8(record.m_strFileName) + "\" has " +
                      std::to_string(resource->size) + " bytes, the manifest says " + std::to_string(record.m_lSize) +
                      " (the installer would report a corrupt file)");
    }
  }
  // In the installer's order: the information block first, so that a payload
  // file of the same name wins; then the payload, highest id first.
  if (installer.infoBlock() && !payloadOnly) WriteFile(folder / "info.xml", *installer.infoBlock());
  if (index) {
    ExtractCompressed(installer, *index, folder, name);
    return;
  }
  for (auto record = installer.records().rbegin(); record != installer.records().rend(); ++record) {
    if (const ResourceData* resource = installer.ToolkitResource(record->first)) {
      WriteFile(Target(folder, record->second.m_strFileName), resource->Load());
    }
  }
}

}  // namespace varnox::pack
